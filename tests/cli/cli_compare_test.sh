#!/bin/bash
# spotlane-cli compare: both sides set up as their own scans would be, the
# difference of every cell against those plain scans, what each --b- option
# changes, the usage errors and the failures, each naming its side.
# usage: cli_compare_test.sh SPOTLANE_CLI SPOTLANE_GEN_MONTH PICTURES(ON|OFF)
set -u
. "$(dirname "$0")/../support/check.sh"
cli=$(realpath "$1")
gen=$2
pictures=${3:-OFF}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lib" "$work/dat" "$work/empty"

"$gen" --month 2023-01 --lines 40000 --seed 1 --out "$work/2023-01.csv"
"$gen" --month 2024-01 --lines 40000 --seed 2 --out "$work/2024-01.csv"
"$cli" -C "$work/lib" add "$work/2023-01.csv" "$work/2024-01.csv" >/dev/null
"$cli" -C "$work/dat" import "$work/2024-01.csv" 2>/dev/null

# The comparison's CSV against the plain scans' grids of each side: the
# same spots and means, the difference B - A where both have 4 spots, and
# the report's whole dB and mark for that difference.
agrees() { # agrees COMPARE.csv A.csv B.csv REPORT
    python3 - "$@" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
# Each side's cells by band and hour; a band only the other side has spots
# on is not in a side's own grid: no spots there.
def cells(name):
    return {(r["band_m"], r["hour_utc"]): r for r in csv.DictReader(open(name))}
a, b = cells(sys.argv[2]), cells(sys.argv[3])
none = {"spots": "0", "margin_db_mean": ""}
report = open(sys.argv[4]).read().split("\n")
grid = {}
for line in report:
    if len(line) > 5 and line[4] == "|":
        band = int(line[:4])
        cells = line[6:]
        grid[band] = [cells[5 * h:5 * h + 5] for h in range(24)]
problems = []
marked = 0
if len(rows) != 24 * len({k[0] for k in list(a) + list(b)}):
    problems.append("the bands of the sides' grids")
for row in rows:
    key = (row["band_m"], row["hour_utc"])
    ra, rb = a.get(key, none), b.get(key, none)
    if (row["a_spots"], row["a_margin_db_mean"]) != (ra["spots"], ra["margin_db_mean"]) or \
       (row["b_spots"], row["b_margin_db_mean"]) != (rb["spots"], rb["margin_db_mean"]):
        problems.append("side cells %s" % (key,))
    both = int(ra["spots"]) >= 4 and int(rb["spots"]) >= 4
    # The text report has the report's nine bands.
    shown = grid.get(int(row["band_m"]), [None] * 24)[int(row["hour_utc"])]
    shown = shown.rstrip() if shown is not None else None
    if not both:
        if row["diff_db"] or row["diff_db_se"] or (shown is not None and shown.strip() != "-"):
            problems.append("a difference without 4 spots a side %s" % (key,))
        continue
    diff = float(rb["margin_db_mean"]) - float(ra["margin_db_mean"])
    se = float(row["diff_db_se"])
    if abs(float(row["diff_db"]) - diff) > 1e-9:
        problems.append("difference %s" % (key,))
    whole = int(abs(diff) + 0.5) * (1 if diff >= 0 else -1)
    text = ("+%d" % whole if whole > 0 else "%d" % whole).rjust(4)
    mark = "*" if diff != 0 and abs(diff) >= 2 * se else " "
    marked += mark == "*"
    if shown is not None and shown != (text + mark).rstrip():
        problems.append("report cell %s: %r, not %r" % (key, shown, text + mark))
print(" ".join(problems[:3]) if problems else "agree %s" % ("with marks" if marked else "no marks"))
PY
}

# The three examples, each against its sides' plain scans.
cd "$work/lib" || exit 1
"$cli" scan --from 2023-01 --to 2023-01 --grid-csv a.csv 2>/dev/null
"$cli" scan --from 2024-01 --to 2024-01 --grid-csv b.csv 2>/dev/null
run compare --from 2023-01 --to 2023-01 --b-from 2024-01 --b-to 2024-01 --grid-csv c.csv \
    --json c.json
check "two years: exit 0" "0 " "$status $err"
echo "$out" >report.txt
check "two years: cells against the plain scans" "agree with marks" \
    "$(agrees c.csv a.csv b.csv report.txt)"
check "two years: each side's period" \
    "2023-01, days 1 to 31, from the library of months|2024-01, days 1 to 31, from the library of months" \
    "$(sed -n 's/^   \(.*from.*\)/\1/p' report.txt | paste -sd'|')"
check "two years: the JSON's sides and differences, a cell for each of the CSV's" \
    "$(($(wc -l <c.csv) - 1)) 2023-01 2024-01" \
    "$(python3 -c 'import json,sys; d=json.load(open("c.json")); print(len(d["difference"]), d["a"]["scope"]["period"][:7], d["b"]["scope"]["period"][:7])')"

cd "$work/dat" || exit 1
"$cli" scan --daylo 1 --dayhi 14 --grid-csv a.csv 2>/dev/null
"$cli" scan --daylo 15 --dayhi 31 --grid-csv b.csv 2>/dev/null
run compare --daylo 1 --dayhi 14 --b-daylo 15 --b-dayhi 31 --grid-csv c.csv --report r.txt
check "two halves of a month: exit 0, the report in its file" "0  " "$status $out $err"
check "two halves of a month: cells against the plain scans" "agree no marks" \
    "$(agrees c.csv a.csv b.csv r.txt)"

"$cli" scan --loc2 JN18 --grid-csv a.csv 2>/dev/null
"$cli" scan --loc2 PM95 --grid-csv b.csv 2>/dev/null
run compare --loc2 JN18 --b-loc2 PM95 --grid-csv c.csv --report r.txt
check "two paths: exit 0" "0 " "$status $err"
check "two paths: cells against the plain scans" "agree no marks" \
    "$(agrees c.csv a.csv b.csv r.txt)"

# What each --b- option changes: B's lines of the report; A's stay the
# start-up settings' of spotlane.dat.
a_lines="A: EM89bt within 300 km <-> JN18eu within 300 km|   2024-01, days 1 to 31, from spotlane.dat"
cases=(
    "--b-loc1 FN42|B: FN42 within 300 km <-> JN18eu within 300 km"
    "--b-loc2 PM95|B: EM89bt within 300 km <-> PM95 within 300 km"
    "--b-km1 800|B: EM89bt within 800 km <-> JN18eu within 300 km"
    "--b-km2 900|B: EM89bt within 300 km <-> JN18eu within 900 km"
    "--b-daylo 3|   2024-01, days 3 to 31, from spotlane.dat"
    "--b-dayhi 20|   2024-01, days 1 to 20, from spotlane.dat"
    "--b-power 5|   power 5 W, S/N threshold -13 dB:"
    "--b-thresh -20|   power 50 W, S/N threshold -20 dB:"
)
for case in "${cases[@]}"; do
    IFS='|' read -r options expected <<<"$case"
    # shellcheck disable=SC2086
    run compare $options
    check "$options: A as it was" "$a_lines" "$(sed -n 3,4p <<<"$out" | paste -sd'|')"
    check "$options: B's line" 1 "$(grep -cF -- "$expected" <<<"$out")"
done
run compare --a-loc2 PM95 --b-loc2 JN18eu
check "--a-: A's own option" "A: EM89bt within 300 km <-> PM95 within 300 km|B: EM89bt within 300 km <-> JN18eu within 300 km" \
    "$(grep '^[AB]: ' <<<"$out" | paste -sd'|')"
run compare --b-power 5
check "B's own power: its margins' offset said" 1 \
    "$(grep -c "^B's power and threshold are its own, and so are its margins: each is 10 dB below" <<<"$out")"
run compare --b-thresh -13
check "the same threshold: no offset" 0 "$(grep -c "its own" <<<"$out")"
cp "$work/lib/spotlane-"*.dat "$work/lib/spotlane-months.txt" "$work/dat/"
run compare --from 2024-01 --to 2024-01 --b-dat
check "--b-dat: B from spotlane.dat" \
    "   2024-01, days 1 to 31, from the library of months|   2024-01, days 1 to 31, from spotlane.dat" \
    "$(grep '^   2024' <<<"$out" | paste -sd'|')"

# Usage errors, before anything is read, naming the side.
cases=(
    "--b-from 2024-13 --b-to 2024-12|side B: --b-from '2024-13' is no month: write it as YYYY-MM (2024-03)"
    "--b-from 2024-01|side B: a range of months needs both --b-from and --b-to"
    "--from 2024-02 --to 2024-01|side A: --from 2024-02 lies after --to 2024-01"
    "--from 2024-01 --to 2024-02 --b-to 2023-01|side B: --b-from 2024-01 lies after --b-to 2023-01"
    "--b-dat --b-from 2024-01 --b-to 2024-01|side B: --b-dat scans spotlane.dat, so it takes no --b-from, --b-to, --b-clickhouse or --b-library"
    "--b-library|side B: --b-library needs a range of months (--from and --to, or --b-from and --b-to)"
    "--b-table wspr.rx|side B: --table needs --clickhouse"
    "--json -|only one output can go to standard output: the report goes there unless --report names a file"
)
for case in "${cases[@]}"; do
    IFS='|' read -r options expected <<<"$case"
    # shellcheck disable=SC2086
    run -C "$work/empty" compare $options
    check "usage: $options" "2 spotlane-cli: $expected" "$status $err"
done

# Failures name the side that failed; a bad locator's warning too.
run -C "$work/empty" compare
check "side A's missing record file" \
    "1 spotlane-cli: side A: $work/empty/spotlane.dat: File not found. Import a monthly archive first." \
    "$status $err"
run -C "$work/dat" compare --b-from 2022-01 --b-to 2022-01
check "side B's missing months" "1 spotlane-cli: side B: The library holds no month from 2022-01." \
    "$status $err"
run -C "$work/dat" compare --b-loc1 ZZ99
check "side B's locator warning" \
    "0 spotlane-cli: warning: side B: 'ZZ99' is not a valid locator; the scan uses the coordinates it left" \
    "$status $err"

if [ "$pictures" = ON ]; then
    run -C "$work/dat" compare --b-daylo 15 --heatmap maps.png
    check "the three maps" "0 PNG" "$status $(head -c 4 "$work/dat/maps.png" | tail -c 3)"
fi
finish
