#!/bin/bash
# spotlane-cli scan --heatmap, --map, --grid-csv and --json on a generated month: a
# PNG and an SVG that readers open, a CSV and JSON that agree with the
# report's grids, standard output, and the failures.
# usage: cli_outputs_test.sh SPOTLANE_CLI SPOTLANE_GEN_MONTH PICTURES(ON|OFF)
set -u
. "$(dirname "$0")/../support/check.sh"
cli=$1
pictures=$3
reader="python3 $(dirname "$0")/../support/read_outputs.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$2" --lines 300000 --seed 1 --out "$work/month.csv"
"$cli" -C "$work" import month.csv
# Three days: many cells with fewer than 4 spots, many with more.
days=(--dayhi 3)

run -C "$work" scan "${days[@]}" --grid-csv out.csv --json out.json
check "grid outputs exit 0" 0 "$status"
check "grid outputs say nothing but the summary" "" "$out$(messages "$work/err")"
# The summary: the spots between the regions as the report counts them, those
# of them on no band of the grid, and the records read (up to day 3 only).
found=$(sed -n 's/.* from which \([0-9]*\) were found .*/\1/p' "$work/spotlane.txt")
on_grid=$(tail -n +2 "$work/out.csv" | head -n 216 | awk -F, '{ s += $3 } END { print s }')
check "summary: found, on other bands, thousands read" \
    "$found $((found - on_grid)) $(sed -n 's/^\([0-9]*\)k spots.*/\1/p' "$work/spotlane.txt")" \
    "$(sed -n 's/^spotlane-cli: \([0-9]*\) spots found between the regions (\([0-9]*\) on other bands) of \([0-9]*\) read$/\1 \2 \3/p' "$work/err" |
        awk '{ print $1, $2, int($3 / 1000) }')"
check "CSV and JSON agree with the report" agree \
    "$($reader grid "$work/spotlane.txt" "$work/out.csv" "$work/out.json")"
check "some cells without data" yes \
    "$(grep -q '^ 160|.*   -' "$work/spotlane.txt" && echo yes || echo no)"
check "JSON settings and totals" "JN18eu -13 3 $(sed -n 's/^\([0-9]*\)k spots.*/\1/p' "$work/spotlane.txt")" \
    "$(python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
s, t = d["settings"], d["totals"]
print(s["loc2"], s["thresh_db"], s["dayhi"], t["thousands_read"])' "$work/out.json")"
check "JSON matched count is the report's" \
    "$(sed -n 7p "$work/spotlane.txt" | sed 's/.* from which \([0-9]*\) were .*/\1/')" \
    "$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["totals"]["matched"])' \
        "$work/out.json")"

run -C "$work" scan "${days[@]}" --grid-csv -
check "CSV on standard output" "$(cat "$work/out.csv")" "$out"

run -C "$work" scan --stdout --json -
check "two outputs on standard output is a usage error" 2 "$status"
check "two outputs message" "spotlane-cli: only one output can go to standard output" "$err"

# An output never replaces the record file or the report, by whatever name.
cp "$work/spotlane.dat" "$work/records.before"
cp "$work/spotlane.txt" "$work/before.txt"
ln "$work/spotlane.dat" "$work/hard-link.dat"
mkdir "$work/sub"
for output in "--grid-csv spotlane.dat" "--json ./sub/../spotlane.dat" "--json $work/spotlane.dat" \
    "--grid-csv hard-link.dat" "--json spotlane.txt"; do
    read -r option name <<<"$output"
    run -C "$work" scan "$option" "$name"
    file=spotlane.dat
    [[ $name == *.txt ]] && file=spotlane.txt
    check "$output: refused" "1 spotlane-cli: An output must not replace $file: '$name'" \
        "$status $err"
    check "$output: files untouched" "" \
        "$(cmp "$work/records.before" "$work/spotlane.dat"; cmp "$work/before.txt" "$work/spotlane.txt")"
done
rm "$work/hard-link.dat" "$work/records.before"
# Nor the note of the record file's month.
run -C "$work" scan --grid-csv spotlane.dat.month
check "the month note: refused" \
    "1 spotlane-cli: An output must not replace spotlane.dat.month: 'spotlane.dat.month'" \
    "$status $err"

run -C "$work" scan --grid-csv missing/out.csv
check "CSV into a missing folder fails" 1 "$status"
check "missing folder message" "spotlane-cli: $work/missing: Invalid filename." "$err"
mkdir "$work/folder.json"
run -C "$work" scan --json folder.json
check "output that cannot be written is named" "spotlane-cli: $work/folder.json: File access denied." "$err"

if [ "$pictures" != ON ]; then
    run -C "$work" scan --heatmap out.png
    check "no pictures without Qt" \
        "spotlane-cli: This spotlane-cli was built without Qt and draws no pictures." "$err"
    finish
    exit
fi

run -C "$work" scan "${days[@]}" --heatmap out.png
check "PNG exits 0" 0 "$status"
check "PNG says nothing but the summary" "" "$(messages "$work/err")"
size=$($reader png "$work/out.png")
check "PNG opens" yes "$([[ $size =~ ^[0-9]{3}x[0-9]{3}$ ]] && echo yes || echo "$size")"

# Without a display, whatever the environment says about one.
DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=xcb run -C "$work" scan "${days[@]}" --heatmap OUT.SVG
check "SVG exits 0" 0 "$status"
check "SVG opens, the PNG's size" "$size" "$($reader svg "$work/OUT.SVG")"
check "SVG names the path" yes \
    "$(grep -q '<title>spotlane: EM89bt (39.8125, -83.8750) within 300 km' "$work/OUT.SVG" &&
        echo yes || echo no)"

run -C "$work" scan "${days[@]}" --heatmap -
check "SVG on standard output" "$size" "$($reader svg "$work/out")"

# The margin colours span a fixed scale, clipped at its ends, unless told.
legend_ends() { grep -oE '>(≤|≥)[-+][0-9]+<' "$1" | tr -d '<>' | tr '\n' ' '; }
check "default margin scale" "≤-20 ≥+20 " "$(legend_ends "$work/OUT.SVG")"
run -C "$work" scan "${days[@]}" --margin-scale -10:+30 --heatmap scale.svg
check "margin scale given" "0 ≤-10 ≥+30 " "$status $(legend_ends "$work/scale.svg")"
cp "$work/spotlane.txt" "$work/before.txt"
run -C "$work" scan --dayhi 9 --margin-scale 5:10 --heatmap scale.svg
check "margin scale not across 0 dB" "2 spotlane-cli: The margin scale must be LO:HI in whole dB, LO below 0 and HI above 0: '5:10'" "$status $err"
check "no scan for a bad margin scale" "" "$(cmp "$work/before.txt" "$work/spotlane.txt")"

# The map of the path: zoomed to the path, or the whole world (lower).
run -C "$work" scan "${days[@]}" --map map.png
check "map PNG opens" "0 1000x800" "$status $($reader png "$work/map.png")"
run -C "$work" scan "${days[@]}" --map world.svg --map-world
check "world map SVG opens" "0 1000x596" "$status $($reader svg "$work/world.svg")"
check "map names the path and its length" yes \
    "$(grep -q '<title>spotlane: EM89bt within 300 km &lt;-&gt; JN18eu within 300 km, 2020-03, days 1 to 3, from spotlane.dat</title>' "$work/world.svg" &&
        grep -q '<desc>Short path 6,559 km, bearing 50° from EM89bt, 297° from JN18eu</desc>' \
            "$work/world.svg" && echo yes || echo no)"
run -C "$work" scan --map-world
check "--map-world alone is a usage error" "2 spotlane-cli: --map-world requires --map" \
    "$status $(head -n 1 "$work/err")"
cp "$work/spotlane.txt" "$work/before.txt"
run -C "$work" scan --dayhi 9 --map map.jpg
check "map's picture ending refused before the scan" \
    "1 spotlane-cli: A picture's file name must end in .png or .svg: 'map.jpg'" "$status $err"
check "no scan for a bad map name" "" "$(cmp "$work/before.txt" "$work/spotlane.txt")"
# The bands shown: the nine HF bands and 60 m in its place, or exactly the
# bands --bands lists, longest wavelength first.
band_labels() { grep -oE '>([0-9]+ m|other)<' "$1" | tr -d '<>' | sort -u -n -r | tr '\n' ','; }
check "default bands" "160 m,80 m,60 m,40 m,30 m,20 m,17 m,15 m,12 m,10 m," \
    "$(band_labels "$work/OUT.SVG")"
run -C "$work" scan "${days[@]}" --bands 2,60,other,6 --heatmap bands.svg
check "bands given" "0 60 m,6 m,2 m,other," "$status $(band_labels "$work/bands.svg")"
cp "$work/spotlane.txt" "$work/before.txt"
run -C "$work" scan --dayhi 9 --bands 60,5 --heatmap bands.svg
check "no such band" "2 spotlane-cli: --bands: '5' is no band: give wavelengths in metres (2200, 630, 160, 80, 60, 40, 30, 20, 17, 15, 12, 10, 6, 4, 2), other, or all" "$status $err"
check "no scan for a bad band list" "" "$(cmp "$work/before.txt" "$work/spotlane.txt")"

cp "$work/spotlane.txt" "$work/before.txt"
run -C "$work" scan --dayhi 9 --heatmap out.gif
check "other picture ending exits 1" 1 "$status"
check "picture ending message" \
    "spotlane-cli: A picture's file name must end in .png or .svg: 'out.gif'" "$err"
check "no scan for a bad picture name" "" "$(cmp "$work/before.txt" "$work/spotlane.txt")"

finish
