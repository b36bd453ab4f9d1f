#!/bin/bash
# spotlane-cli scan --clickhouse through the stand-in for the public copy
# (tests/support/clickhouse/public_copy.sh): GET only, a read-only user whose
# answers are capped, system tables empty, pacing, a request log. Every
# output of the table of settings is byte-identical to the library's scan;
# no POST; few requests, fewer on a repeat; and the faults: a server busy
# until the retries run out, answers cut short, the server gone, a 414.
# usage: cli_public_test.sh SPOTLANE_CLI SPOTLANE_GEN_MONTH PICTURES(ON|OFF)
set -u
. "$(dirname "$0")/../support/check.sh"
. "$(dirname "$0")/../support/clickhouse/public_copy.sh"
. "$(dirname "$0")/../support/range_compare.sh"
cli=$1
gen=$2
pictures=$3
work=$(mktemp -d)
trap 'public_copy_stop; rm -rf "$work"' EXIT INT TERM
export XDG_CACHE_HOME=$work/cache

ch_skip_unless_available
public_copy_start "$work" || exit 1

range_months
public_copy_fill "$work/jan.csv" "$work/mar.csv" "$work/may.csv" || echo "FAIL filling wspr.rx"

requests() { wc -l <"$front_log"; }
posts() { cut -f2 "$front_log" | grep -vc GET; }
longest_url() { cut -f4 "$front_log" | sort -n | tail -1; }

# compare NAME OPTIONS...: the scan through the front ($front_url) against
# the library's; sets scan_requests to the requests the front answered.
compare() {
    local name=$1
    shift
    : >"$front_log"
    range_compare "$name" --clickhouse "$front_url" --request-interval 0 -- "$@"
    scan_requests=$(requests)
}
cases=(
    "${range_cases[@]}"
    "twenty years, wide regions|--from 2005-01 --to 2024-12 --loc1 FN42 --km1 1000 --loc2 JO62 --km2 1000 --daylo 2 --dayhi 30"
)
for user in public_break public_throw; do
    public_front_start "$user"
    for c in "${cases[@]}"; do
        read -r -a options <<<"${c#*|}"
        compare "$user: ${c%%|*}" "${options[@]}"
        check "$user: ${c%%|*}: no POST, at most 8 requests, URLs under 8 KiB" "0 yes yes" \
            "$(posts) $([ "$scan_requests" -le 8 ] && echo yes) $([ "$(longest_url)" -lt 8192 ] && echo yes)"
        # The same scan again over past months: the cache's months.
        compare "$user: ${c%%|*} again" "${options[@]}"
        check "$user: ${c%%|*} again: at most 3 requests" "0 yes" \
            "$(posts) $([ "$scan_requests" -le 3 ] && echo yes || echo "$scan_requests")"
    done
done
check "the report names the table and the server" \
    "180k spots were read from the ClickHouse table wspr.rx at $front_url from which" \
    "$("$cli" -C "$work/b" scan --clickhouse "$front_url" --request-interval 0 --from 2020-01 --to 2020-05 --stdout |
        sed -n 7p | sed 's/ from which .*/ from which/')"

# A month whose rows changed since it was cached is asked again.
"$cli" -C "$work/b" scan --clickhouse "$front_url" --request-interval 0 --from 2020-01 --to 2020-05 >/dev/null 2>&1
head -100 "$work/mar.csv" | sed 's/^25/35/' >"$work/more.csv"
public_copy_fill "$work/more.csv"
cat "$work/mar.csv" "$work/more.csv" >"$work/mar2.csv"
mkdir -p "$work/lib2"
"$cli" -C "$work/lib2" add ../jan.csv ../mar2.csv ../may.csv >/dev/null
library=$work/lib2 compare "a cached month grown since" --from 2020-01 --to 2020-05
ch_client 0 --query "ALTER TABLE wspr.rx DELETE WHERE id >= 3500000000"

# The current UTC month still grows: it is asked again on a repeat, never
# taken from the cache (the columns, the months' rows, its cells).
now=$(date -u +%Y-%m)
"$gen" --month "$now" --lines 3000 --seed 21 --out "$work/now.csv"
mkdir -p "$work/lib3"
"$cli" -C "$work/lib3" add ../now.csv >/dev/null
public_copy_fill "$work/now.csv"
library=$work/lib3 compare "the current month" --from "$now" --to "$now"
library=$work/lib3 compare "the current month again" --from "$now" --to "$now"
check "the current month again: asked again" "3 yes" \
    "$scan_requests $(tail -1 "$front_log" | grep -q "sl_sure" && echo yes)"
# A month where no locator may be within either region: none to look up.
library=$work/lib3 compare "the current month, a path without spots" --from "$now" --to "$now" \
    --loc1 AA00aa --loc2 AA00ab --km1 1 --km2 1
ch_client 0 --query "ALTER TABLE wspr.rx DELETE WHERE toYYYYMM(time, 'UTC') = ${now/-/}"
sleep 1

# Answers longer than the cap, over 1100 months of one spot each: refused
# by the server's cap of 1000 rows (Code 396), or cut by the front after
# 500 rows, silently, as the daily throttle cuts them; asked again in
# halves until whole. (The other user's cap, with break, cuts at a block's
# end, and these aggregates come as one block: whole, as the server says.)
awk -F, -v OFS=, 'NR <= 1100 {
        $1 = sprintf("%.0f", 3000000000 + NR); $2 = sprintf("%.0f", (NR - 1) * 2629800 + 86400); print }' \
    "$work/jan.csv" >"$work/sparse.csv"
public_copy_fill "$work/sparse.csv"
for front in public_break public_throw "public_break --cut-rows 500"; do
    read -r -a options <<<"$front"
    public_front_start "${options[@]}"
    rm -rf "$XDG_CACHE_HOME"
    run -C "$work/b" scan --clickhouse "$front_url" --request-interval 0 --from 1970-01 --to 2061-08 \
        --json scan.json
    check "$front: 1100 months: every month once, one spot each (but the three of 2020)" "0 1097 1100" \
        "$status $(grep -c '"records_read": 1,' "$work/b/scan.json") $(grep -c '"month":' "$work/b/scan.json")"
    [ "$front" = public_break ] ||
        check "$front: 1100 months: asked in parts" "yes" "$([ "$(requests)" -gt 3 ] && echo yes)"
done
ch_client 0 --query "ALTER TABLE wspr.rx DELETE WHERE id > 3000000000 AND id <= 3000001100"

# Pacing: the front's interval of 1 s is kept with --request-interval 1, and
# its 429 is waited for as Retry-After says where the scan asks sooner.
public_front_start public_throw --interval 1
rm -rf "$XDG_CACHE_HOME"
run -C "$work/b" scan --clickhouse "$front_url" --request-interval 1 --from 2020-03 --to 2020-03
check "an interval kept: no 429" "0 0" "$status $(cut -f3 "$front_log" | grep -c 429)"
rm -rf "$XDG_CACHE_HOME"
: >"$front_log"
compare "429 while too soon: waited for"  --from 2020-03 --to 2020-03
check "429 while too soon: seen" "yes" "$([ "$(cut -f3 "$front_log" | grep -c 429)" -gt 0 ] && echo yes)"

# Faults. The message names the server, never a password.
faults=(
    "429 again and again|--fault 429|The ClickHouse server at \$front_url is busy: it answered HTTP 429 4 times."
    "503 again and again|--fault 503 --fault-after 1|The ClickHouse server at \$front_url is busy: it answered HTTP 503 4 times."
    "an answer broken off|--fault cut --fault-after 2|The ClickHouse server at \$front_url closed the connection (Transferred a partial file)"
    "the server gone mid-scan|--fault stop --fault-after 2|The ClickHouse server at \$front_url closed the connection (Server returned nothing (no headers, no data))"
)
for f in "${faults[@]}"; do
    IFS='|' read -r name options message <<<"$f"
    read -r -a options <<<"$options"
    public_front_start public_throw "${options[@]}"
    rm -rf "$XDG_CACHE_HOME" "$work/b" && mkdir "$work/b"
    run -C "$work/b" scan --clickhouse "http://ham:secret@${front_url#http://}" --request-interval 0 \
        --from 2020-01 --to 2020-05 --grid-csv grid.csv
    check "$name" "1 spotlane-cli: $(eval echo "\"$message\"")" "$status $err"
    check "$name: nothing written" "" "$(ls "$work/b")"
done
public_front_start public_throw
long=$(printf 'x%.0s' {1..9000})
run -C "$work/b" scan --clickhouse "$front_url" --request-interval 0 --table "wspr.$long" \
    --from 2020-01 --to 2020-05
check "a 414" "1 spotlane-cli: The ClickHouse server at $front_url refused a request as too long (HTTP 414)" \
    "$status $err"
check "the whole public table is the default, its system tables empty" \
    "1 spotlane-cli: Table wspr.none does not exist on the ClickHouse server." \
    "$(run -C "$work/b" scan --clickhouse "$front_url" --request-interval 0 --table wspr.none \
        --from 2020-01 --to 2020-05; echo "$status $err")"
check "no POST at all" "0" "$(posts)"

# The word public names the community's copy; here a proxy on loopback that
# does not listen stands between, so nothing leaves the machine.
free=$(ch_free_port)
https_proxy=http://127.0.0.1:$free HTTPS_PROXY=http://127.0.0.1:$free ALL_PROXY=http://127.0.0.1:$free \
    NO_PROXY= no_proxy= run -C "$work/b" scan --clickhouse public --timeout 1 --from 2020-01 --to 2020-05
check "public names https://db1.wspr.live/" "1 Cannot reach the ClickHouse server at https://db1.wspr.live/" \
    "$status $(sed -e 's/^spotlane-cli: //' -e 's/ (.*//' <<<"$err")"
finish
