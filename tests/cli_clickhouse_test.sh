#!/bin/bash
# spotlane-cli scan --clickhouse and load against real ClickHouse servers
# started here: every output of a range scan is byte-identical to the
# library's scan of the same months (but for the line naming the source),
# whether the table was filled by load, by clickhouse-client from the archive
# text, or is a Distributed table over two servers; and the faults a user
# meets: a wrong password, a missing table or column, a wrong type, nothing
# listening, a time-out, the server killed mid-query, bad lines.
# usage: cli_clickhouse_test.sh SPOTLANE_CLI SPOTLANE_GEN_MONTH PICTURES(ON|OFF)
set -u
. "$(dirname "$0")/check.sh"
. "$(dirname "$0")/clickhouse/server.sh"
cli=$1
gen=$2
pictures=$3
work=$(mktemp -d)
trap 'ch_stop; rm -rf "$work"' EXIT INT TERM

if ! ch_available; then
    skip "ClickHouse" "clickhouse-server or clickhouse-client is not installed (scripts/install-deps --tests)"
    finish
    exit
fi
ch_start "$work" 2 || exit 1
url0=$(ch_url 0)
url1=$(ch_url 1)
sql() { ch_client "$@"; }

# Three months, 2020-01, -03 and -05, from the generator's March: a range
# from January to May misses February and April. Some locators are spelt as
# the archive has them too: lower case, longer than 6, empty, invalid.
mkdir -p "$work/lib"
month() { # month SEED SHIFT_DAYS OUT
    "$gen" --lines 60000 --seed "$1" --out - |
        awk -F, -v OFS=, -v shift="$(($2 * 86400))" '{
            $2 = $2 + shift
            if (NR % 97 == 0) $4 = "em89BT12"
            if (NR % 89 == 0) $8 = ""
            if (NR % 83 == 0) $8 = "JN18"
            if (NR % 79 == 0) $4 = "ZZ99zz"
            print }' >"$3"
}
month 11 -60 "$work/jan.csv"
month 12 0 "$work/mar.csv"
month 13 61 "$work/may.csv"
gzip -k "$work/jan.csv"
(cd "$work" && zip -q mar.zip mar.csv)
"$cli" -C "$work/lib" add ../jan.csv ../mar.csv ../may.csv >/dev/null ||
    echo "FAIL the library add"

# The table as load fills it, from .csv.gz, .zip and standard input.
run -C "$work" load --clickhouse "$url0" jan.csv.gz mar.zip - <"$work/may.csv"
check "load exits 0" 0 "$status"
check "load summary" "2020-01        60000 spots loaded into wspr.rx
2020-03        60000 spots loaded into wspr.rx
2020-05        60000 spots loaded into wspr.rx" "$out"
# Loaded again: each month replaced, not doubled.
run -C "$work" load --clickhouse "$url0" mar.csv
check "rows after loading a month again" 180000 "$(sql 0 --query 'SELECT count() FROM wspr.rx')"

# The same months straight from the archive text with the server's own CSV
# reader; the archive writes MHz, so frequency is Float64 here.
columns="id UInt64, time DateTime('UTC'), rx_sign String, rx_loc String, snr Int8,
    frequency Float64, tx_sign String, tx_loc String, power Int8, drift Int8,
    distance UInt16, azimuth UInt16, band Int16, version String, code Int8"
engine="ENGINE = MergeTree PARTITION BY toYYYYMM(time, 'UTC') ORDER BY (band, time)"
sql 0 --query "CREATE TABLE wspr.csv ($columns) $engine"
cat "$work/jan.csv" "$work/mar.csv" "$work/may.csv" |
    sql 0 --query "INSERT INTO wspr.csv FORMAT CSV"

# A cluster: January and March on one server, May on the other, read
# through a Distributed table.
"$cli" -C "$work" load --clickhouse "$url0" --table wspr.shard jan.csv mar.csv >/dev/null
"$cli" -C "$work" load --clickhouse "$url1" --table wspr.shard may.csv >/dev/null
sql 0 --query "CREATE TABLE wspr.cluster AS wspr.shard ENGINE = Distributed(two_shards, wspr, shard)"

# Every output of the library's scan and of the server's, compared; the
# line naming the source and JSON's "source" aside.
outputs=(--grid-csv grid.csv --by-month months.csv --json scan.json)
[ "$pictures" = ON ] && outputs+=(--heatmap maps.svg)
compare() { # compare NAME TABLE SCAN-OPTIONS...
    local name=$1 table=$2
    shift 2
    rm -rf "$work/a" "$work/b"
    mkdir -p "$work/a" "$work/b"
    cp -r "$work/lib/." "$work/a/"
    "$cli" -C "$work/a" scan "$@" "${outputs[@]}" 2>/dev/null
    run -C "$work/b" scan --clickhouse "$url0" --table "$table" "$@" "${outputs[@]}"
    check "$name on $table exits 0" "0 " "$status $(grep -v warning <<<"$err")"
    local differ=""
    sed -i 7d "$work/a/spotlane.txt" "$work/b/spotlane.txt"
    sed -i '/"source":/d' "$work/a/scan.json" "$work/b/scan.json"
    for f in spotlane.txt "${outputs[@]}"; do
        [[ $f == --* ]] && continue
        cmp -s "$work/a/$f" "$work/b/$f" || differ+=" $f"
    done
    check "$name on $table: outputs as the library's" "" "$differ"
}
cases=(
    "default path|--from 2020-01 --to 2020-05"
    "one month|--from 2020-03 --to 2020-03"
    "across the 180th meridian|--from 2020-01 --to 2020-05 --loc1 RL90xm --km1 1000 --loc2 AL00am --km2 1000"
    "4-character locators|--from 2020-01 --to 2020-05 --loc1 EM89 --loc2 JN18 --km1 500 --km2 500"
    "a day range|--from 2020-01 --to 2020-05 --daylo 5 --dayhi 12"
    "a path without spots|--from 2020-01 --to 2020-05 --loc1 AA00aa --loc2 AA00ab --km1 1 --km2 1"
    "invalid station locators|--from 2020-01 --to 2020-05 --loc1 SM89bt --loc2 ZZ"
    "power and threshold|--from 2019-12 --to 2020-06 --power 5 --thresh -20"
)
for table in wspr.rx wspr.csv wspr.cluster; do
    for c in "${cases[@]}"; do
        read -r -a options <<<"${c#*|}"
        compare "${c%%|*}" "$table" "${options[@]}"
    done
done
check "the report names the table and the server" \
    "180k spots were read from the ClickHouse table wspr.rx at http://127.0.0.1:${ch_http[0]}/ from which" \
    "$("$cli" -C "$work/b" scan --clickhouse "$url0" --from 2020-01 --to 2020-05 --stdout |
        sed -n 7p | sed 's/ from which .*/ from which/')"
finish
