#!/bin/bash
# The library of months (spotlane-cli add, months, scan --from/--to) on
# generated months: every month of a range answers exactly what the plain
# scan of its own archive answers, the range is the sum of its months, and an
# input is added whole or not at all.
# usage: cli_months_test.sh SPOTLANE_CLI SPOTLANE_GEN_MONTH PICTURES(ON|OFF)
set -u
. "$(dirname "$0")/../support/check.sh"
cli=$(realpath "$1")
gen=$2
pictures=${3:-OFF}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arch=$work/archives
mkdir "$arch"

for month in 2024-01:1 2024-02:2 2024-03:3 2024-05:5; do
    "$gen" --month "${month%:*}" --lines 40000 --seed "${month#*:}" --out "$arch/${month%:*}.csv"
done
"$gen" --month 2024-01 --lines 30000 --seed 11 --out "$arch/2024-01b.csv"
# Far too few spots to reach the path.
"$gen" --month 2024-04 --lines 3 --seed 4 --out "$arch/2024-04.csv"
# March with a few February spots at its start (strays, under 1%) and an
# undated line; its March spots alone are the month.
{ head -n 20 "$arch/2024-02.csv"; echo "1,,x"; cat "$arch/2024-03.csv"; } >"$arch/2024-03s.csv"
gzip -c "$arch/2024-03s.csv" >"$arch/2024-03s.csv.gz"
gzip -c "$arch/2024-03.csv" >"$arch/2024-03.csv.gz"
cat "$arch/2024-01.csv" "$arch/2024-02.csv" >"$arch/jan-feb.csv"
tac "$arch/2024-01.csv" >"$arch/jan-reversed.csv"
head -n 15000 "$arch/2024-05.csv" >"$arch/may-1.csv"
tail -n +15001 "$arch/2024-05.csv" >"$arch/may-2.csv"

# The plain scan of an archive, in a folder of its own: its grid lines and
# match count, as a range scan of that month alone must give them.
plain() { # plain ARCHIVE SCAN-OPTIONS...
    local ref=$work/ref
    rm -rf "$ref" && mkdir "$ref"
    "$cli" -C "$ref" import "$1" && "$cli" -C "$ref" scan "${@:2}" || return
    answer "$ref/spotlane.txt"
}
answer() { # answer REPORT: the match count and lines 8 to 37
    sed -n '7s/.* from which \([0-9]*\) were .*/\1/p' "$1"
    sed -n '8,37p' "$1"
}
# The range's JSON: the summed grid is the sum of its months' cells, and every
# mean comes from the summed counts and sums.
sums_agree() { # sums_agree JSON
    python3 - "$1" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
ok = True
for i, cell in enumerate(d["grid"]):
    spots = sum(m["grid"][i]["spots"] for m in d["months"])
    total = sum(m["grid"][i]["margin_db_sum"] for m in d["months"])
    mean = total / spots if spots else None
    ok &= (cell["spots"], cell["margin_db_sum"], cell["margin_db_mean"]) == (spots, total, mean)
ok &= d["totals"]["matched"] == sum(m["matched"] for m in d["months"])
print("agree" if ok else "differ")
PY
}

# Each case: a library built by its add calls, the months to check against
# their own archives, and the scan's settings.
#   name | add calls (';' between calls) | month=archive ... | range | missing | settings
cases=(
    "cat-joined and strays|jan-feb.csv 2024-03s.csv.gz|2024-01=2024-01.csv 2024-02=2024-02.csv 2024-03=2024-03.csv|2024-01 2024-03||"
    "re-added month|2024-01.csv;2024-01b.csv|2024-01=2024-01b.csv|2024-01 2024-01||"
    "strays never replace a month|2024-02.csv;2024-03s.csv.gz|2024-02=2024-02.csv 2024-03=2024-03.csv|2024-02 2024-03||"
    "hole|2024-01.csv 2024-03.csv|2024-01=2024-01.csv 2024-03=2024-03.csv|2023-12 2024-04|2023-12, 2024-02, 2024-04|"
    "day range|jan-feb.csv 2024-03.csv|2024-01=2024-01.csv 2024-02=2024-02.csv 2024-03=2024-03.csv|2024-01 2024-03||--daylo 5 --dayhi 12"
    "records out of order|jan-reversed.csv|2024-01=2024-01.csv|2024-01 2024-01||--daylo 5 --dayhi 12"
    "no spots on the path|2024-04.csv 2024-05.csv|2024-04=2024-04.csv 2024-05=2024-05.csv|2024-04 2024-05||"
    "one call, two inputs of a month: the later one|may-1.csv may-2.csv|2024-05=may-2.csv|2024-05 2024-05||--km1 800 --km2 800"
    "one call, a month in two files|2024-03.csv 2024-03.csv.gz|2024-03=2024-03.csv|2024-03 2024-03||"
    "one call, a month twice beside another|2024-03.csv jan-feb.csv 2024-03.csv.gz|2024-01=2024-01.csv 2024-02=2024-02.csv 2024-03=2024-03.csv|2024-01 2024-03||"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name calls checks range missing settings <<<"$case"
    lib=$work/lib
    rm -rf "$lib" && mkdir "$lib"
    IFS=';' read -ra adds <<<"$calls"
    for call in "${adds[@]}"; do
        inputs=()
        for input in $call; do inputs+=("$arch/$input"); done
        "$cli" -C "$lib" add "${inputs[@]}" >/dev/null || check "$name: add $call" 0 1
    done
    read -r from to <<<"$range"
    for pair in $checks; do
        month=${pair%=*}
        # shellcheck disable=SC2086
        expected=$(plain "$arch/${pair#*=}" $settings)
        # shellcheck disable=SC2086
        "$cli" -C "$lib" scan --from "$month" --to "$month" $settings
        check "$name: $month answers as its archive" "$expected" "$(answer "$lib/spotlane.txt")"
    done
    # shellcheck disable=SC2086
    "$cli" -C "$lib" scan --from "$from" --to "$to" $settings --json range.json
    check "$name: the range is the sum of its months" agree "$(sums_agree "$lib/range.json")"
    title="Summary of wspr reports for $from to $to${missing:+ (missing: $missing)}"
    [ "$from" == "$to" ] && title="Summary of wspr reports for $from"
    check "$name: the report names the range" "$title" "$(sed -n '1s/\r$//p' "$lib/spotlane.txt")"
done
check "a month without path spots is one" \
    "$(printf '0\n%s' "$(plain "$arch/2024-04.csv" | tail -n +2)")" "$(plain "$arch/2024-04.csv")"

# The listing, and what the summary says of strays and undated lines.
lib=$work/lib
rm -rf "$lib" && mkdir "$lib"
run -C "$lib" add "$arch/2024-03s.csv.gz" "$arch/2024-01.csv"
check "add summary" \
    "$arch/2024-03s.csv.gz: 2024-03 40000 spots; not stored: 20 spots of months under 1% of the input, 1 undated
$arch/2024-01.csv: 2024-01 40000 spots" "$out"
run -C "$lib" months
check "months lists each month" \
    "2024-01      40000 spots  days 1-31        760000 bytes  $arch/2024-01.csv
2024-03      40000 spots  days 1-31        760000 bytes  $arch/2024-03s.csv.gz" "$out"
# A month is replaced by each input that holds it, within one call too, and
# its sources name the input stored; the last day listed is the latest, in
# whatever order the records come; undated lines are told without strays.
lib2=$work/lib2
mkdir "$lib2"
{ head -n 1 "$arch/2024-01.csv"; echo "1,,x"; tail -n +2 "$arch/2024-01.csv"; } >"$arch/jan-undated.csv"
run -C "$lib2" add "$arch/2024-03.csv" "$arch/2024-03.csv.gz" "$arch/jan-reversed.csv" \
    "$arch/jan-undated.csv"
check "add summary of replaced months" \
    "$arch/2024-03.csv: 2024-03 40000 spots
$arch/2024-03.csv.gz: 2024-03 40000 spots (replaces $arch/2024-03.csv)
$arch/jan-reversed.csv: 2024-01 40000 spots
$arch/jan-undated.csv: 2024-01 40000 spots (replaces $arch/jan-reversed.csv); not stored: 0 spots of months under 1% of the input, 1 undated" \
    "$out"
run -C "$lib2" add "$arch/jan-reversed.csv"
run -C "$lib2" months
check "months lists the inputs stored" \
    "2024-01      40000 spots  days 1-31        760000 bytes  $arch/jan-reversed.csv
2024-03      40000 spots  days 1-31        760000 bytes  $arch/2024-03.csv.gz" "$out"
check "only the files of the months stored are left" \
    "spotlane-2024-01.dat spotlane-2024-03.b.dat spotlane-months.txt" "$(ls "$lib2" | xargs)"

# A library written before the manifest named the months' files opens, and
# takes new months beside the old.
old=$work/old
mkdir "$old"
cp "$lib2/spotlane-2024-03.b.dat" "$old/spotlane-2024-03.dat"
printf '# spotlane library of months: month, records, first day, last day, added (UTC), sources
2024-03\t40000\t1\t31\t2024-04-01T10:00:00Z\tmarch.csv\n' >"$old/spotlane-months.txt"
"$cli" -C "$old" add "$arch/2024-01.csv" "$arch/may-2.csv" >/dev/null
run -C "$old" months
check "an old library opens and grows" \
    "2024-01      40000 spots  days 1-31        760000 bytes  $arch/2024-01.csv
2024-03      40000 spots  days 1-31        760000 bytes  march.csv
2024-05      25000 spots  days 12-31       475000 bytes  $arch/may-2.csv" "$out"
"$cli" -C "$old" add "$arch/2024-03s.csv.gz" >/dev/null
check "its month replaced" "spotlane-2024-01.dat spotlane-2024-03.b.dat spotlane-2024-05.dat spotlane-months.txt" \
    "$(ls "$old" | xargs)"

check "a month file is a record file" yes \
    "$(cmp -s "$lib/spotlane-2024-01.dat" <("$cli" -C "$work/ref" import "$arch/2024-01.csv" &&
        cat "$work/ref/spotlane.dat") && echo yes)"

# An input that fails leaves the library as it was before it; the inputs
# before it stay.
{ head -n 100 "$arch/2024-03.csv"; echo "1,1711929600,X,JN18,bad,1,Y,EM89,3,0,0,0,14"; } \
    >"$arch/bad.csv"
before=$(md5sum "$lib"/spotlane-2024-03.dat)
run -C "$lib" add "$arch/2024-05.csv" "$arch/bad.csv"
check "failed input exits 1" 1 "$status"
check "failed input message" \
    "spotlane-cli: $arch/bad.csv, line 101: 'bad' is not a valid integer value. Nothing of it was stored; the input before it is in the library." \
    "$err"
check "failed input changed no month" "$before" "$(md5sum "$lib"/spotlane-2024-03.dat)"
check "the input before it is added" yes \
    "$(grep -q '^2024-05' "$lib/spotlane-months.txt" && echo yes)"
check "nothing of the failed input is left" "" "$(ls "$lib" | grep -E 'tmp|new')"

# A web page saved in place of the archive is refused by its first line; the
# library stays as it was.
printf '<!DOCTYPE html>\n<html>\n<body>404 Not Found</body>\n</html>\n' >"$arch/page.csv.gz"
library=$(cat "$lib"/spotlane-months.txt "$lib"/spotlane-*.dat | md5sum)
run -C "$lib" add "$arch/page.csv.gz"
check "web page: refused" \
    "1 spotlane-cli: page.csv.gz is not a WSPR spot archive: its first line is '<!DOCTYPE html>'. Nothing of it was stored." \
    "$status $err"
check "web page: the library unchanged" "$library" \
    "$(cat "$lib"/spotlane-months.txt "$lib"/spotlane-*.dat | md5sum)"

# Errors of the range and its outputs.
errors=(
    "1|--from 2023-01 --to 2023-12|spotlane-cli: The library holds no month from 2023-01 to 2023-12."
    "2|--from 2024-13 --to 2024-12|spotlane-cli: --from '2024-13' is no month: write it as YYYY-MM (2024-03)"
    "2|--from 24-01 --to 2024-12|spotlane-cli: --from '24-01' is no month: write it as YYYY-MM (2024-03)"
    "2|--from 2024-03 --to 2024-01|spotlane-cli: --from 2024-03 lies after --to 2024-01"
    "2|--from 2024-03|spotlane-cli: a range of months needs both --from and --to"
    "2|--by-month m.csv|spotlane-cli: --by-month needs a range of months (--from and --to)"
    "1|--from 2024-01 --to 2024-05 --grid-csv spotlane-2024-03.dat|spotlane-cli: An output must not replace spotlane-2024-03.dat: 'spotlane-2024-03.dat'"
    "1|--from 2024-01 --to 2024-05 --json spotlane.txt|spotlane-cli: An output must not replace spotlane.txt: 'spotlane.txt'"
)
for e in "${errors[@]}"; do
    IFS='|' read -r code args message <<<"$e"
    # shellcheck disable=SC2086
    run -C "$lib" scan $args
    check "scan $args: status" "$code" "$status"
    check "scan $args: message" "$message" "$err"
done
check "a refused name is left alone" "$before" "$(md5sum "$lib"/spotlane-2024-03.dat)"

# The same outputs with a folder given as a relative one, and the name a
# replaced month's file has.
manifest=$(md5sum "$lib2/spotlane-months.txt")
for args in "--json spotlane-months.txt" "--grid-csv spotlane-2024-01.dat" \
    "--season-map spotlane-months.txt" "--by-month ./spotlane-2024-03.b.dat"; do
    # shellcheck disable=SC2086
    (cd "$work" && "$cli" -C lib2 scan --from 2024-01 --to 2024-03 $args >/dev/null 2>"$work/err")
    check "-C lib2 scan $args: refused" "1 spotlane-cli: An output must not replace ${args##*[ /]}" \
        "$? $(sed "s/: '.*//" "$work/err")"
done
check "refused outputs left the library alone" "$manifest" "$(md5sum "$lib2/spotlane-months.txt")"

# Each month file must hold the records the manifest tells: one more whole
# record is a damaged library for the listing and the scan; a partial last
# record fails the scan as it fails the plain scan.
cp -r "$lib2" "$work/damaged"
printf '%019d' 0 >>"$work/damaged/spotlane-2024-03.b.dat"
for command in months "scan --from 2024-01 --to 2024-03"; do
    # shellcheck disable=SC2086
    run -C "$work/damaged" $command
    check "$command on a month with a record too many" \
        "1 spotlane-cli: The library is damaged: $work/damaged/spotlane-2024-03.b.dat holds 40001 records where the list of months says 40000." \
        "$status $err"
done
truncate -s -1 "$work/damaged/spotlane-2024-03.b.dat"
run -C "$work/damaged" scan --from 2024-01 --to 2024-03
check "scan of a month with a partial last record" \
    "1 spotlane-cli: Read beyond end of file." "$status $err"

# The per-month CSV: 216 rows per held month, the grid CSV's rows.
run -C "$lib" scan --from 2024-01 --to 2024-05 --by-month - --stdout
check "by-month on standard output is a usage error with --stdout" 2 "$status"
"$cli" -C "$lib" scan --from 2024-01 --to 2024-05 --by-month bm.csv --grid-csv g5.csv
"$cli" -C "$lib" scan --from 2024-03 --to 2024-03 --grid-csv g.csv
# Each held month lists the bands of the range's grid.
check "by-month rows" "month,band_m,hour_utc,spots,margin_db_mean,margin_db_sd,margin_db_se,path,period,source $((3 * ($(wc -l <"$lib/g5.csv") - 1)))" \
    "$(head -n 1 "$lib/bm.csv") $(($(wc -l <"$lib/bm.csv") - 1))"
# The grid's own columns; the scope columns name each file's own range.
check "by-month rows of a month are its grid's" "$(tail -n +2 "$lib/g.csv" | cut -d, -f1-4)" \
    "$(grep '^2024-03,' "$lib/bm.csv" | cut -d, -f2-5)"

# A range's summary line: the spots between the regions as the report counts
# them, those on no band of the grid, every record of the three months held,
# and the months the library lacks.
run -C "$lib" scan --from 2024-01 --to 2024-05 --grid-csv g5.csv
found=$(sed -n 's/.* from which \([0-9]*\) were found .*/\1/p' "$lib/spotlane.txt")
on_grid=$(tail -n +2 "$lib/g5.csv" | head -n 216 | awk -F, '{ s += $3 } END { print s }')
check "range summary" \
    "spotlane-cli: $found spots found between the regions ($((found - on_grid)) on other bands) of 120000 read; the range lacks 2024-02, 2024-04" \
    "$err"

# The seasonal picture: a panel per band, a grey row for a missing month.
if [ "$pictures" == ON ]; then
    run -C "$lib" scan --from 2024-01 --to 2024-05 --season-map season.png --heatmap maps.svg
    check "pictures of a range exit 0" "0" "$status$(messages "$work/err")"
    check "season map is a PNG" "$(printf '\x89PNG')" "$(head -c 4 "$lib/season.png")"
    run -C "$lib" scan --from 2024-01 --to 2024-05 --map map.svg
    check "a range's map" "0 yes" "$status $(grep -q '<desc>Short path ' "$lib/map.svg" &&
        echo yes || echo no)"
    "$cli" -C "$lib" scan --from 2024-01 --to 2024-05 --season-map season.svg
    check "missing months are marked, one row a panel" 20 \
        "$(grep -o '>missing<' "$lib/season.svg" | wc -l)"
    run -C "$lib" scan --from 2024-01 --to 2024-05 --season-map season-bands.svg --bands 6,all
    check "all is no band of a list" 2 "$status"
    "$cli" -C "$lib" scan --from 2024-01 --to 2024-05 --season-map season-bands.svg --bands 6,2,630
    check "the seasonal picture takes the bands" "630 m 6 m 2 m 6" \
        "$(grep -oE '>[0-9]+ m<' "$lib/season-bands.svg" | tr -d '<>' | tr '\n' ' ')$(grep -o '>missing<' "$lib/season-bands.svg" | wc -l)"
    # --margin-scale colours a range's heat maps as it does a month's, and
    # its seasonal picture alike.
    "$cli" -C "$lib" scan --from 2024-01 --to 2024-05 --heatmap scale.svg --margin-scale -5:+10 \
        --season-map season-scale.svg 2>/dev/null
    legend_ends() { grep -oE '>(≤|≥)[-+][0-9]+<' "$1" | tr -d '<>' | tr '\n' ' '; }
    check "a range's heat maps take the margin scale" "≤-5 ≥+10 " "$(legend_ends "$lib/scale.svg")"
    check "the seasonal picture takes the margin scale" "≤-5 ≥+10 " \
        "$(legend_ends "$lib/season-scale.svg")"
    check "the seasonal picture's default scale" "≤-20 ≥+20 " "$(legend_ends "$lib/season.svg")"
else
    skip "season map" "no pictures in this build"
fi

# The library is locked as the record file is.
if command -v flock >/dev/null; then
    flock -s "$lib" -c "\"$cli\" -C \"$lib\" add \"$arch/2024-01.csv\" >\"$work/out\" 2>\"$work/err\""
    check "add while a scan reads" "spotlane-cli: File is in use by another command." \
        "$(cat "$work/err")"
    flock -x "$lib" -c "\"$cli\" -C \"$lib\" scan --from 2024-01 --to 2024-01 2>\"$work/err\""
    check "scan while an add writes" "spotlane-cli: File is in use by another command." \
        "$(cat "$work/err")"
else
    skip "locks" "no flock(1)"
fi
finish
