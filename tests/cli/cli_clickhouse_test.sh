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
. "$(dirname "$0")/../support/check.sh"
. "$(dirname "$0")/../support/clickhouse/server.sh"
. "$(dirname "$0")/../support/range_compare.sh"
cli=$1
gen=$2
pictures=$3
work=$(mktemp -d)
trap 'ch_stop; rm -rf "$work"' EXIT INT TERM

ch_skip_unless_available
ch_start "$work" 2 || exit 1
url0=$(ch_url 0)
url1=$(ch_url 1)
sql() { ch_client "$@"; }

range_months
gzip -k "$work/jan.csv"
(cd "$work" && zip -q mar.zip mar.csv)

# The table as load fills it, from .csv.gz, .zip and standard input.
run -C "$work" load --clickhouse "$url0" jan.csv.gz mar.zip - <"$work/may.csv"
check "load exits 0" 0 "$status"
check "load summary" "2020-01        60000 spots loaded into wspr.rx
2020-03        60000 spots loaded into wspr.rx
2020-05        60000 spots loaded into wspr.rx" "$out"
# Loaded again: each month replaced, not doubled; in one call too, where the
# later input says so.
run -C "$work" load --clickhouse "$url0" mar.csv
check "rows after loading a month again" 180000 "$(sql 0 --query 'SELECT count() FROM wspr.rx')"
run -C "$work" load --clickhouse "$url0" --table wspr.twice mar.csv mar.zip
check "one month in two inputs of one call" "2020-03        60000 spots loaded into wspr.twice (replaces mar.csv)
60000" "$out
$(sql 0 --query 'SELECT count() FROM wspr.twice')"

# The same months straight from the archive text with the server's own CSV
# reader; the archive writes MHz, so frequency is Float64 here. Its time is
# in the server's zone, as in the public copy: hours and days must still be
# UTC.
columns="id UInt64, time DateTime, rx_sign String, rx_loc String, snr Int8,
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

# Every output of the library's scan and of the server's, compared.
compare() { # compare NAME TABLE SCAN-OPTIONS...
    local name=$1 table=$2
    shift 2
    range_compare "$name on $table" --clickhouse "$url0" --table "$table" -- "$@"
}
for table in wspr.rx wspr.csv wspr.cluster; do
    for c in "${range_cases[@]}"; do
        read -r -a options <<<"${c#*|}"
        compare "${c%%|*}" "$table" "${options[@]}"
    done
done
# A cap on the result's rows that cuts answers short silently, on a server
# of one's own: no answer is taken unless whole, with the same outputs.
url0="$url0?max_result_rows=1000&result_overflow_mode=break" \
    compare "a result cut at 1000 rows" wspr.rx --from 2020-01 --to 2020-05
check "the report names the table and the server" \
    "180k spots were read from the ClickHouse table wspr.rx at http://127.0.0.1:${ch_http[0]}/ from which" \
    "$("$cli" -C "$work/b" scan --clickhouse "$url0" --from 2020-01 --to 2020-05 --stdout |
        sed -n 7p | sed 's/ from which .*/ from which/')"

# Credentials from the environment; none of them in any message below.
noauth="http://127.0.0.1:${ch_http[0]}/"
SPOTLANE_CLICKHOUSE_USER=$ch_user SPOTLANE_CLICKHOUSE_PASSWORD=$ch_password \
    run -C "$work/b" scan --clickhouse "$noauth" --from 2020-03 --to 2020-03
check "credentials from the environment" 0 "$status"
# From a credentials file, and from the URL's query, which the server reads
# too: no query string is ever shown, the rest of it is sent.
# (The server's default user needs no password: a wrong one shows whose
# credentials were used.)
mkdir -p "$work/config/spotlane"
printf '# the test server\nuser=%s\npassword=wrong\n' "$ch_user" >"$work/config/spotlane/clickhouse"
XDG_CONFIG_HOME=$work/config run -C "$work/b" scan --clickhouse "$noauth" --from 2020-03 --to 2020-03
check "credentials from the credentials file" \
    "1 spotlane-cli: The ClickHouse server at $noauth refused the user name or password." "$status $err"
XDG_CONFIG_HOME=$work/config SPOTLANE_CLICKHOUSE_PASSWORD=$ch_password \
    run -C "$work/b" scan --clickhouse "$noauth" --from 2020-03 --to 2020-03
check "the environment before the credentials file" 0 "$status"
query="?user=$ch_user&password=${ch_password// /%20}"
run -C "$work/b" scan --clickhouse "$noauth$query" --from 2020-03 --to 2020-03 --json scan.json
check "credentials in the query: never shown" "0 http://127.0.0.1:${ch_http[0]}/ from which
  \"source\": \"the ClickHouse table wspr.rx at http://127.0.0.1:${ch_http[0]}/\"," \
    "$status $(sed -n 7p "$work/b/spotlane.txt" | sed 's/.* at //; s/ from which.*/ from which/')
$(grep '^  "source"' "$work/b/scan.json")"
run -C "$work" load --clickhouse "$noauth$query&readonly=1" --table wspr.readonly mar.csv
check "the rest of the query is sent" "1 readonly" "$status $(grep -o readonly <<<"$err" | head -1)"

sql 0 --multiquery --query "
    CREATE TABLE wspr.nosnr (time DateTime, band Int16, rx_loc String, tx_loc String,
        power Int8) $engine;
    CREATE TABLE wspr.wide (time DateTime, band Int16, rx_loc String, tx_loc String,
        snr Int16, power Int8) $engine;
    SET allow_experimental_low_cardinality_type = 1;
    CREATE TABLE wspr.nullable (time DateTime, band Nullable(Int16), rx_loc Nullable(String),
        tx_loc LowCardinality(String), snr Nullable(Int8), power Int8)
        ENGINE = MergeTree ORDER BY time;
    INSERT INTO wspr.nullable SELECT time, band, rx_loc, tx_loc, snr, power FROM wspr.rx;
    CREATE VIEW wspr.slow AS SELECT * FROM wspr.rx WHERE sleep(3) = 0;
    CREATE VIEW wspr.view AS SELECT * FROM wspr.rx"
free=$(ch_free_port)
faults=(
    "a wrong password|http://ham:wrong@127.0.0.1:${ch_http[0]}/|wspr.rx|The ClickHouse server at http://127.0.0.1:${ch_http[0]}/ refused the user name or password."
    "a wrong password in the query|http://127.0.0.1:${ch_http[0]}/?user=ham&password=wrong|wspr.rx|The ClickHouse server at http://127.0.0.1:${ch_http[0]}/ refused the user name or password."
    "nothing listening|http://ham:secret@127.0.0.1:$free/|wspr.rx|Cannot reach the ClickHouse server at http://127.0.0.1:$free/ (Couldn't connect to server)"
    "a missing table|$url0|wspr.none|Table wspr.none does not exist on the ClickHouse server."
    "a missing column|$url0|wspr.nosnr|Table wspr.nosnr has no column snr."
    "a column of another type|$url0|wspr.wide|Column snr of wspr.wide is Int16, not Int8."
    "a range the table does not hold|$url0|wspr.rx|The ClickHouse table wspr.rx holds no spot from 2021-01 to 2021-02."
)
for f in "${faults[@]}"; do
    IFS='|' read -r name url table message <<<"$f"
    range=(--from 2020-01 --to 2020-05)
    [[ $name == "a range"* ]] && range=(--from 2021-01 --to 2021-02)
    rm -rf "$work/b" && mkdir "$work/b"
    run -C "$work/b" scan --clickhouse "$url" --table "$table" "${range[@]}" --grid-csv grid.csv
    check "$name: exit status" 1 "$status"
    check "$name: message" "spotlane-cli: $message" "$err"
    check "$name: nothing written" "" "$(ls "$work/b")"
    printf '%s\n' "$err" >>"$work/faults.err"
done
check "no message shows a password" "" "$(grep -e wrong -e secret -e '73 de' -e '?' "$work/faults.err")"

# Nullable and LowCardinality columns read as the plain ones (18.x servers
# make LowCardinality only when asked to).
compare "Nullable and LowCardinality columns" wspr.nullable --from 2020-01 --to 2020-05
# A view reads no column before the others: the plain conditions.
compare "a day range" wspr.view --from 2020-01 --to 2020-05 --daylo 5 --dayhi 12

run -C "$work/b" scan --clickhouse "$url0" --table wspr.slow --from 2020-03 --to 2020-03 --timeout 1
check "a time-out" "1 spotlane-cli: The ClickHouse server at http://127.0.0.1:${ch_http[0]}/ did not answer within 1 second." \
    "$status $err"

# A slow link: the time-out bounds silence, not a load's whole upload, which
# takes some 4 s here; a link that goes silent still fails.
link() { # link RATE [STALL_AFTER]: a slow link to server 0; sets link_pid and link_url
    rm -f "$work/link.port"
    python3 "$(dirname "$0")/../support/clickhouse/slow_link.py" "$work/link.port" "${ch_http[0]}" "$@" &
    link_pid=$!
    for ((tries = 0; tries < 100; tries++)); do
        [ -s "$work/link.port" ] && break
        sleep 0.1
    done
    link_url="http://127.0.0.1:$(cat "$work/link.port")/"
}
head -20000 "$work/mar.csv" >"$work/part.csv"
link 400000
SPOTLANE_CLICKHOUSE_USER=$ch_user SPOTLANE_CLICKHOUSE_PASSWORD=$ch_password \
    run -C "$work" load --clickhouse "$link_url" --table wspr.slowlink --timeout 1 part.csv
check "a load slower than the time-out" "0 2020-03        20000 spots loaded into wspr.slowlink" \
    "$status $out$err"
kill "$link_pid" && wait "$link_pid" 2>/dev/null
link 400000 100000
SPOTLANE_CLICKHOUSE_USER=$ch_user SPOTLANE_CLICKHOUSE_PASSWORD=$ch_password \
    run -C "$work" load --clickhouse "$link_url" --table wspr.slowlink --timeout 1 mar.csv
check "a link gone silent" "1 spotlane-cli: The ClickHouse server at $link_url did not answer within 1 second." \
    "$status $err"
kill "$link_pid" && wait "$link_pid" 2>/dev/null

for options in "--table wspr.rx;DROP --from 2020-01 --to 2020-01" "--from 2020-01" "--to 2020-01" \
    "--table wspr.rx --from 2020-01 --to 2020-01 --timeout 0" \
    "--from 2020-01 --to 2020-01 --request-interval -1"; do
    read -r -a o <<<"$options"
    run -C "$work/b" scan --clickhouse "$url0" "${o[@]}"
    check "usage error: $options" 2 "$status"
done
run -C "$work/b" scan --table wspr.rx --from 2020-01 --to 2020-01
check "--table without --clickhouse is a usage error" "2 spotlane-cli: --table needs --clickhouse" \
    "$status $err"

# Load: a line the import rejects, and a field that does not fit its
# column, fail with the line's number; the month in the table stays as it was.
before=$(sql 0 --query "SELECT count(), sum(snr) FROM wspr.rx")
for c in "5|abc|Line 3: 'abc' is not a valid integer value." \
    "11|70000|Line 3: the distance '70000' does not fit UInt16." \
    "6|14.09x|Line 3: the frequency '14.09x' does not fit UInt64." \
    "10|-129|Line 3: the drift '-129' does not fit Int8."; do
    IFS='|' read -r field value message <<<"$c"
    head -5 "$work/mar.csv" | awk -F, -v OFS=, -v f="$field" -v v="$value" 'NR == 3 { $f = v } { print }' \
        >"$work/bad.csv"
    run -C "$work" load --clickhouse "$url0" bad.csv
    check "load of a bad field $field: message" "1 spotlane-cli: $message" "$status $err"
done
# A web page saved in place of the archive is refused by its first line.
printf '<!DOCTYPE html>\n<html>\n<body>404 Not Found</body>\n</html>\n' >"$work/page.csv.gz"
run -C "$work" load --clickhouse "$url0" page.csv.gz
check "load of a web page: refused" \
    "1 spotlane-cli: page.csv.gz is not a WSPR spot archive: its first line is '<!DOCTYPE html>'" \
    "$status $err"
check "a failed load changes no month" "$before" "$(sql 0 --query "SELECT count(), sum(snr) FROM wspr.rx")"
check "a failed load leaves no table behind" "" \
    "$(sql 0 --query "SELECT name FROM system.tables WHERE name LIKE 'spotlane_load%'")"
run -C "$work" load --clickhouse "$url0" --table wspr.from_page page.csv.gz
check "a web page makes no new table" "1 " \
    "$status $(sql 0 --query "SELECT name FROM system.tables WHERE name = 'from_page'")"

# Strays: an input writes only the months that hold at least 1% of all its
# lines, undated ones too, and dates its lines as add does: an empty time, one
# before 1970 and one beyond 2105 are undated. Of 2000 lines, May's 20 are
# stored, March's 19 are not; the table and the library get the same months.
{
    head -1861 "$work/jan.csv"
    sed -n 1862,1961p "$work/jan.csv" | awk -F, -v OFS=, '{
        $2 = NR % 3 == 0 ? "" : NR % 3 == 1 ? -100 : 99999999999; print }'
    head -20 "$work/may.csv"
    head -19 "$work/mar.csv"
} >"$work/strays.csv"
run -C "$work" load --clickhouse "$url0" --table wspr.strays strays.csv
check "strays are not loaded" "2020-01         1861 spots loaded into wspr.strays
2020-05           20 spots loaded into wspr.strays
2020-03           19 spots not loaded: under 1% of their archive's spots
100 lines not loaded: no time from 1970 to 2105" "$out"
mkdir "$work/strays"
"$cli" -C "$work/strays" add ../strays.csv >/dev/null
check "add stores the months load stores" "202001 202005
spotlane-2020-01.dat spotlane-2020-05.dat" \
    "$(sql 0 --query 'SELECT DISTINCT toYYYYMM(time, '"'UTC'"') AS m FROM wspr.strays ORDER BY m' | xargs)
$(cd "$work/strays" && echo spotlane-*.dat)"

# A table partitioned by the month of the server's zone (UTC+5:30 here) is
# refused: its months are not the UTC months load replaces.
sql 0 --query "CREATE TABLE wspr.local (${columns/Float64/UInt64}) ENGINE = MergeTree PARTITION BY toYYYYMM(time) ORDER BY time"
sql 0 --query "INSERT INTO wspr.local SELECT * FROM wspr.rx WHERE time = (SELECT max(time) FROM wspr.rx WHERE toYYYYMM(time, 'UTC') = 202001)"
before=$(sql 0 --query "SELECT count() FROM wspr.local")
run -C "$work" load --clickhouse "$url0" --table wspr.local jan.csv
check "a table partitioned otherwise" "1 spotlane-cli: Table wspr.local is partitioned by toYYYYMM(time); load needs the partitions of toYYYYMM(time, 'UTC'), one per UTC month." \
    "$status $err"
check "the table partitioned otherwise stays as it was" "$before" "$(sql 0 --query "SELECT count() FROM wspr.local")"

# Fields as the import reads them: longer than 127 bytes (a two-byte length
# in the block), and carriage returns inside, which the import drops.
long_sign=$(printf 'K%.0s' {1..130})
long_version=$(printf 'v%.0s' {1..300})
printf '7,15830\r24400,%s,FN42ab,-2\r1,14.0971,K1\rAB,JO62,37,0,6000,300,14,%s,0\r\n' \
    "$long_sign" "$long_version" >"$work/long.csv"
run -C "$work" load --clickhouse "$url0" --table wspr.long long.csv
check "long fields and carriage returns" "0 1583024400	$long_sign	-21	K1AB	$long_version	0" \
    "$status $(sql 0 --query "SELECT toUInt32(time), rx_sign, snr, tx_sign, version, code FROM wspr.long")"

# Damaged compressed data behind a bad line: the damage is the failure, as
# the import finds it by reading the data to its end (what the import says
# it kept aside).
head -5 "$work/mar.csv" | awk -F, -v OFS=, 'NR == 3 { $5 = "abc" } { print }' | gzip >"$work/damaged.csv.gz"
python3 -c 'import sys
d = bytearray(open(sys.argv[1], "rb").read()); d[-6] ^= 0xFF; open(sys.argv[1], "wb").write(d)' \
    "$work/damaged.csv.gz"
"$cli" -C "$work/b" import ../damaged.csv.gz 2>"$work/import.err"
run -C "$work" load --clickhouse "$url0" --table wspr.damaged damaged.csv.gz
check "damaged data behind a bad line" \
    "1 $(sed -e 's/^spotlane-cli: [^:]*: //' -e 's/[.;] .*//' -e 's/\.$//' "$work/import.err")" \
    "$status $(sed -e 's/^spotlane-cli: //' -e 's/\.$//' <<<"$err")"

# A December, the last second of a year, and spots at midnight on either
# edge of a day range: the server's months and days are the library's.
"$gen" --month 2019-12 --lines 20000 --seed 14 --out - | awk -F, -v OFS=, '{
    if (NR % 10 == 0) $2 = 1576195200  # 2019-12-13 00:00:00, the day after --dayhi 12
    if (NR % 10 == 1) $2 = 1575504000  # 2019-12-05 00:00:00, the first of --daylo 5
    if (NR % 10 == 2) $2 = 1577836799  # 2019-12-31 23:59:59
    print }' >"$work/dec.csv"
mkdir "$work/declib"
"$cli" -C "$work/declib" add ../dec.csv >/dev/null
"$cli" -C "$work" load --clickhouse "$url0" --table wspr.dec dec.csv >/dev/null
for c in "--from 2019-12 --to 2019-12" "--from 2019-11 --to 2020-01 --daylo 5 --dayhi 12" \
    "--from 2019-12 --to 2019-12 --daylo 13 --dayhi 31"; do
    read -r -a options <<<"$c"
    library=$work/declib compare "December: $c" wspr.dec "${options[@]}"
done

# A comparison of the server's December (A) with the library's (B): the same
# spots, so the same cells and no difference anywhere.
run -C "$work/declib" compare --clickhouse "$url0" --table wspr.dec --from 2019-12 --to 2019-12 \
    --b-library --grid-csv c.csv
check "compare: the server's range against the library's" \
    "0 A from the server, B from the library, cells alike, differences 0" \
    "$status $(grep -c '^   2019-12, days 1 to 31, from the ClickHouse table wspr.dec at ' <<<"$out" |
        sed 's/^1$/A from the server/'), $(grep -c '^   2019-12, days 1 to 31, from the library of months$' <<<"$out" |
        sed 's/^1$/B from the library/'), $(awk -F, 'NR > 1 && ($3 != $5 || $4 != $6 || ($7 != "" && $7 != "0")) { n++ }
        END { print n ? n " cells differ" : "cells alike, differences 0" }' "$work/declib/c.csv")"

# The server killed while it answers: the one that holds May, mid-scan.
sql 1 --query "CREATE VIEW wspr.slow AS SELECT * FROM wspr.shard WHERE sleep(3) = 0"
rm -rf "$work/b" && mkdir "$work/b"
"$cli" -C "$work/b" scan --clickhouse "$url1" --table wspr.slow --from 2020-05 --to 2020-05 \
    >"$work/out" 2>"$work/err" &
scan=$!
sleep 1.5
ch_kill 1
wait "$scan"
check "a server killed mid-query" "1 spotlane-cli: The ClickHouse server at http://127.0.0.1:${ch_http[1]}/ closed the connection (Server returned nothing (no headers, no data))" \
    "$? $(cat "$work/err")"
check "nothing written after the server died" "" "$(ls "$work/b")"
finish
