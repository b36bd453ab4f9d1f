#!/bin/bash
# The stand-in for the public copy that the ClickHouse scan is tested
# against, checked on its own so that a scan's failure there is the scan's:
# the front refuses what the public endpoint refuses, hides what it hides,
# paces and logs requests, and its faults happen; the users behind it cap
# answers both ways; the table has the public copy's schema and the archive
# lines' values.
# usage: cli_public_front_test.sh SPOTLANE_GEN_MONTH
set -u
. "$(dirname "$0")/../support/check.sh"
. "$(dirname "$0")/../support/clickhouse/public_copy.sh"
gen=$1
work=$(mktemp -d)
trap 'public_copy_stop; rm -rf "$work"' EXIT INT TERM

ch_skip_unless_available
public_copy_start "$work" || exit 1
"$gen" --lines 3000 --seed 7 --out "$work/month.csv"
public_copy_fill "$work/month.csv" || echo "FAIL filling wspr.rx"

get() { # get SQL [CURL-OPTIONS...]: sets body, code (the status) and rc (curl's)
    local sql=$1
    shift
    code=$(curl -s -o "$work/body" -D "$work/headers" -w '%{http_code}' "$@" \
        --get --data-urlencode "query=$sql" "$front_url")
    rc=$?
    body=$(cat "$work/body" 2>/dev/null)
    rm -f "$work/body"
}
header() { grep -i "^$1:" "$work/headers" | tr -d '\r' | sed 's/^[^:]*: *//'; }

# The archive lines as the public table holds them: every line, its fields
# in their columns, frequency in Hz, the locator's square centre.
public_front_start public_throw
get "SELECT count(), uniqExact(id) FROM wspr.rx FORMAT TSV"
lines=$body
get "SELECT id, time, band, rx_sign, rx_loc, frequency, snr, tx_sign, tx_loc, power,
        drift, distance, azimuth, version, code, round(rx_lat, 4), round(rx_lon, 4)
        FROM wspr.rx ORDER BY id LIMIT 1 FORMAT TSV"
check "the table's lines and values" "3000	3000
2500000000	2020-03-01 05:30:00	7	G4QCK	IN72ni	7040119	-27	WA1KUM	DL57	20	0	9105	300	1.9.1	0	42.3542	-4.875" \
    "$lines
$body"
get "SHOW CREATE TABLE wspr.rx FORMAT TSVRaw"
check "the public copy's schema" "200 CREATE TABLE wspr.rx ( id UInt64,  time DateTime,  band Int16,  rx_sign LowCardinality(String),  rx_lat Float32,  rx_lon Float32,  rx_loc LowCardinality(String),  tx_sign LowCardinality(String),  tx_lat Float32,  tx_lon Float32,  tx_loc LowCardinality(String),  distance UInt16,  azimuth UInt16,  rx_azimuth UInt16,  frequency UInt64,  power Int8,  snr Int8,  drift Int8,  version LowCardinality(String),  code Int8) ENGINE = ReplacingMergeTree PARTITION BY toYYYYMM(time) ORDER BY (band, time, id) SETTINGS index_granularity = 8192" \
    "$code $body"

# What the public endpoint refuses or hides. The user the client names is
# replaced; a setting is refused by the read-only user.
cases=(
    "a wrong password|200|1|--user ham:wrong"
    "a user in the query|200|1|--data-urlencode user=default --data-urlencode password=x"
    "a user in the headers|200|1|-H X-ClickHouse-User:ham -H X-ClickHouse-Key:wrong"
    "a setting|500|Code: 164|--data-urlencode max_result_rows=100000"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name status expected options <<<"$c"
    read -r -a options <<<"$options"
    get "SELECT 1" "${options[@]}"
    check "$name" "$status $expected" "$code ${body:0:9}"
done
# A POST gets its 403 also when the front does not want its body.
check "a POST" "403" "$(curl -s -o /dev/null -w '%{http_code}' --data-binary "@$work/month.csv" "$front_url")"
get "SELECT name FROM system.tables WHERE database = 'wspr' FORMAT JSON"
tables=$(sed -n 's/.*"rows": \([0-9]*\).*/\1/p' <<<"$body")
get "SELECT count() FROM system.columns"
columns=$body
get "SHOW TABLES FROM wspr FORMAT TSVWithNames"
check "system tables empty, in the format asked" "0 0 name" "$tables $columns $body"
get "DESCRIBE TABLE wspr.rx"
check "DESCRIBE TABLE passes" "200 20 frequency	UInt64" \
    "$code $(wc -l <<<"$body") $(grep -o '^frequency	UInt64' <<<"$body")"

# The cap: refused by one user, cut at a block's end by the other; the
# front's own cut ends the answer well-formed at its line.
numbers="SELECT number FROM system.numbers LIMIT 5000"
get "$numbers"
check "throw refuses a long answer" "500 Code: 396" "$code ${body:0:9}"
public_front_start public_break
get "$numbers"
check "break cuts a long answer short" "0 200 1250 1249" "$rc $code $(wc -l <<<"$body") ${body##*$'\n'}"
public_front_start public_break --cut-rows 10
get "$numbers"
check "the front's cut" "0 200 10 9" "$rc $code $(wc -l <<<"$body") ${body##*$'\n'}"

# Pacing: a request within the interval after the last answer gets 429 and
# the seconds left; after the wait, it passes. Over 8 KiB, 414.
public_front_start public_throw --interval 2
get "SELECT 1"
get "SELECT 2"
check "429 within the interval" "429 2" "$code $(header Retry-After)"
sleep 2
get "SELECT 2"
check "after the interval" "200 2" "$code $body"
public_front_start public_throw
get "SELECT 1 -- $(printf '%8200s' '')"
check "414 over 8 KiB" "414" "$code"
get "SELECT 1 -- $(printf '%7000s' '')"
check "up to 8 KiB passes" "200" "$code"
curl -s -o /dev/null -X POST --data 'SELECT 1' "$front_url"
check "the log: one line a request" "GET	414	8220	SELECT 1 --
GET	200	7020	SELECT 1 --
POST	403	1	-" "$(cut -f2-4,6 "$front_log")"
check "the log's time and duration" "" \
    "$(cut -f1,5 "$front_log" | grep -v -E '^20[0-9-]{8}T[0-9:.]{12}Z	[0-9]+\.[0-9]{3}$')"

# The faults, from a given request on: 429 for ever, an answer cut
# mid-way (curl sees the missing closing chunk), the front gone; and the
# server behind it gone.
public_front_start public_throw --fault 429 --fault-after 1
statuses=""
for i in 1 2 3; do
    get "SELECT 1"
    statuses+="$code "
done
check "a fault after the first request" "200 429 429 1" "$statuses$(header Retry-After)"
echo "cut" >"$front_control"
get "SELECT number FROM system.numbers LIMIT 900"
check "cut mid-answer" "18 200" "$rc $code"
echo "stop" >"$front_control"
get "SELECT 1"
check "the server gone" "52 000" "$rc $code"
sleep 0.3
get "SELECT 1"
check "nothing listens after it" "7" "$rc"
public_front_start public_throw
ch_kill 0
get "SELECT 1"
check "the server behind gone" "502" "$code"
finish
