# Shared by the tests of scan --clickhouse: the months they scan, the table
# of settings, and the comparison of a scan's outputs with the library's.
# Source it after check.sh; it uses $cli, $gen, $work and $pictures.

# Three months, 2020-01, -03 and -05, from the generator's March, in
# $work/jan.csv, mar.csv and may.csv, and the library $work/lib of them: a
# range from January to May misses February and April. Some locators are
# spelt as the archive has them too: lower case, longer than 6, empty,
# invalid.
range_months() {
    local month seed shift name
    mkdir -p "$work/lib"
    for month in "11 -60 jan" "12 0 mar" "13 61 may"; do
        read -r seed shift name <<<"$month"
        "$gen" --lines 60000 --seed "$seed" --out - |
            awk -F, -v OFS=, -v shift="$((shift * 86400))" '{
                $2 = $2 + shift
                if (NR % 97 == 0) $4 = "em89BT12"
                if (NR % 89 == 0) $8 = ""
                if (NR % 83 == 0) $8 = "JN18"
                if (NR % 79 == 0) $4 = "ZZ99zz"
                print }' >"$work/$name.csv"
    done
    "$cli" -C "$work/lib" add ../jan.csv ../mar.csv ../may.csv >/dev/null ||
        echo "FAIL the library add"
}

# The settings every server must answer as the library does: NAME|OPTIONS.
range_cases=(
    "default path|--from 2020-01 --to 2020-05"
    "one month|--from 2020-03 --to 2020-03"
    "across the 180th meridian|--from 2020-01 --to 2020-05 --loc1 RL90xm --km1 1000 --loc2 AL00am --km2 1000"
    "4-character locators|--from 2020-01 --to 2020-05 --loc1 EM89 --loc2 JN18 --km1 500 --km2 500"
    "a day range|--from 2020-01 --to 2020-05 --daylo 5 --dayhi 12"
    "the last days of the months|--from 2020-01 --to 2020-05 --daylo 30 --dayhi 31"
    "a path without spots|--from 2020-01 --to 2020-05 --loc1 AA00aa --loc2 AA00ab --km1 1 --km2 1"
    "invalid station locators|--from 2020-01 --to 2020-05 --loc1 SM89bt --loc2 ZZ"
    "power and threshold|--from 2019-12 --to 2020-06 --power 5 --thresh -20"
)

# range_compare NAME SERVER-OPTIONS... -- SCAN-OPTIONS...: the library's
# scan (of $library, else $work/lib) in $work/a and the server's in
# $work/b; every output (the pictures too where they are built) compared, the line naming the source and JSON's
# "source" aside, and the source's name where the CSV and the picture say what they show.
range_compare() {
    local name=$1 f differ=""
    local -a server=() outputs=(--grid-csv grid.csv --by-month months.csv --json scan.json)
    [ "$pictures" = ON ] && outputs+=(--heatmap maps.svg)
    shift
    while [ "$1" != -- ]; do
        server+=("$1")
        shift
    done
    shift
    rm -rf "$work/a" "$work/b"
    mkdir -p "$work/a" "$work/b"
    cp -r "${library:-$work/lib}/." "$work/a/"
    "$cli" -C "$work/a" scan "$@" "${outputs[@]}" 2>/dev/null
    run -C "$work/b" scan "${server[@]}" "$@" "${outputs[@]}"
    check "$name exits 0" "0 " "$status $(messages "$work/err" | grep -v warning)"
    sed -i 7d "$work/a/spotlane.txt" "$work/b/spotlane.txt"
    sed -i '/"source":/d' "$work/a/scan.json" "$work/b/scan.json"
    for f in grid.csv months.csv maps.svg; do
        [ -f "$work/a/$f" ] || continue
        sed -i -e 's/the library of months/SOURCE/g' -e 's/the ClickHouse table [^,<";]*/SOURCE/g' \
            "$work/a/$f" "$work/b/$f"
    done
    for f in spotlane.txt "${outputs[@]}"; do
        [[ $f == --* ]] && continue
        cmp -s "$work/a/$f" "$work/b/$f" || differ+=" $f"
    done
    check "$name: outputs as the library's" "" "$differ"
}
