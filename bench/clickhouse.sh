# Part of bench/run, sourced after its own targets: the month on a ClickHouse
# server started here (when one can be: scripts/install-deps --tests brings
# it). Uses bench/run's timed, median, pairedRatio, check, $cli, $work,
# $month, $gzMonth and the local scan's median $scan.
#
# - load of the .csv.gz month against clickhouse-client inserting the
#   decompressed CSV into a table with frequency Float64 (target: no slower);
# - scan --clickhouse of the month against the plain SQL of the path: both
#   locators of every row decoded with substring, upper and reinterpretAsUInt8,
#   the two flat-earth distances tested, grouped by hour and band (target: 3
#   times faster, moonshot 5), beside the local scan;
# - the same month in a table of the public copy's schema (wspr.rx, as the
#   tests' stand-in for it makes it), scanned through the stand-in's
#   GET-only front as a read-only user (no pause between requests, no cache
#   kept from the run before), against the same scan straight to the server
#   as a user of one's own (no front, no pacing, no cache) and the same plain
#   SQL on that table (target:
#   GET 2 times faster than the SQL); the repeat with the cache beside it.
# Each side's CPU time is shown too, the server's apart: on a machine of two
# cores the server and the client compete for them. The front's own CPU
# time counts in neither.
# Environment: BENCH_CH_RUNS (3; the median counts).
. "$root/tests/support/clickhouse/public_copy.sh"
if ! ch_available; then
    printf '\nClickHouse: no server installed (scripts/install-deps --tests); skipped\n'
    return 0
fi
chRuns=${BENCH_CH_RUNS:-3}
chDir=$(mktemp -d "$work/clickhouse.XXXXXX")
trap 'public_copy_stop; rm -rf "$chDir"' EXIT
# The public copy's anonymous user as its users report it: read-only, and at
# most 100,000 rows an answer (the tests' users are capped far lower, so that
# the cap bites on a small month). The server adds users.d to the tests'
# users.
mkdir -p "$chDir/server0/users.d"
cat >"$chDir/server0/users.d/public_bench.xml" <<'EOF'
<?xml version="1.0"?>
<yandex>
    <profiles>
        <public_bench>
            <max_memory_usage>4000000000</max_memory_usage>
            <max_threads>2</max_threads>
            <readonly>1</readonly>
            <max_result_rows>100000</max_result_rows>
            <result_overflow_mode>throw</result_overflow_mode>
        </public_bench>
    </profiles>
    <users>
        <public_bench>
            <password></password>
            <networks>
                <ip>127.0.0.1</ip>
                <ip>::1</ip>
            </networks>
            <profile>public_bench</profile>
            <quota>default</quota>
        </public_bench>
    </users>
</yandex>
EOF
public_copy_start "$chDir"
chUrl=$(ch_url 0)
chMonth=$(date -u -d "@$(head -1 "$month" | cut -d, -f2)" +%Y-%m)
ch_client 0 --query "CREATE DATABASE IF NOT EXISTS wspr"
ch_client 0 --query "CREATE TABLE wspr.csv (id UInt64, time DateTime, rx_sign String,
    rx_loc String, snr Int8, frequency Float64, tx_sign String, tx_loc String, power Int8,
    drift Int8, distance UInt16, azimuth UInt16, band Int16, version String, code Int8)
    ENGINE = MergeTree PARTITION BY toYYYYMM(time, 'UTC') ORDER BY (band, time)"

# The path row by row in SQL: default settings (EM89bt and JN18eu, 300 km).
lat() { echo "((reinterpretAsUInt8(substring(upper($1), 2, 1)) - 65) * 10 +
    (reinterpretAsUInt8(substring($1, 4, 1)) - 48) + if(length($1) >= 6,
    (reinterpretAsUInt8(substring(upper($1), 6, 1)) - 65) / 24, 0.5) - 89.9791667)"; }
lon() { echo "((reinterpretAsUInt8(substring(upper($1), 1, 1)) - 65) * 20 +
    (reinterpretAsUInt8(substring($1, 3, 1)) - 48) * 2 + if(length($1) >= 6,
    (reinterpretAsUInt8(substring(upper($1), 5, 1)) - 65) / 12, 1) - 179.9583333)"; }
km() { echo "sqrt(pow(($1 - $3) * 111, 2) + pow(($2 - $4) * 111 * cos(($1 + $3) * pi() / 360), 2))"; }
# baseline TABLE: the statement on TABLE.
baseline() {
    echo "WITH $(lat rx_loc) AS latR, $(lon rx_loc) AS lonR, $(lat tx_loc) AS latT,
    $(lon tx_loc) AS lonT
    SELECT toHour(time, 'UTC') AS h, band, count(), sum(snr - power) FROM $1
    WHERE ($(km 39.8124999667 -83.8749999667 latR lonR) <= 300 AND
           $(km 48.8541666333 2.3750000333 latT lonT) <= 300) OR
          ($(km 39.8124999667 -83.8749999667 latT lonT) <= 300 AND
           $(km 48.8541666333 2.3750000333 latR lonR) <= 300)
    GROUP BY h, band FORMAT Null"
}

# chTimed NAME CMD...: timed, and the server's CPU seconds meanwhile appended
# to $work/NAME.server.
chTicks=$(getconf CLK_TCK)
chCpu() { awk -v t="$chTicks" '{ printf "%.2f\n", ($14 + $15) / t }' "/proc/${ch_pids[0]}/stat"; }
chTimed() {
    local name=$1 before
    before=$(chCpu)
    timed "$@"
    echo "$(chCpu) - $before" | bc -l >>"$work/$name.server"
}
# The merges that follow an insert run on the server's cores for a while:
# the scans are timed once they have ended (at most 5 minutes later).
chSettle() {
    local tries
    for ((tries = 0; tries < 300; tries++)); do
        [ "$(ch_client 0 --query "SELECT count() FROM system.merges")" = 0 ] && return 0
        sleep 1
    done
}
serverMedian() { sort -n "$work/$1.server" | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'; }

# The same month in the public copy's table, filled once.
public_copy_fill "$month"
chSettle
chCache=$chDir/cache
mkdir -p "$chDir/get" "$chDir/post"

rm -f "$work"/ch*.times "$work"/ch*.server
for ((run = 1; run <= chRuns; run++)); do
    echo "ClickHouse run $run of $chRuns"
    chTimed chload "$cli" load --clickhouse "$chUrl" --table wspr.bench "$gzMonth"
    ch_client 0 --query "TRUNCATE TABLE wspr.csv"
    chTimed chclient bash -c 'clickhouse-client --host 127.0.0.1 --port "$1" --user "$2" \
        --password "$3" --query "INSERT INTO wspr.csv FORMAT CSV" <"$4"' - \
        "${ch_tcp[0]}" "$ch_user" "$ch_password" "$month"
    chSettle
    chTimed chscan "$cli" -C "$chDir" scan --clickhouse "$chUrl" --table wspr.bench \
        --from "$chMonth" --to "$chMonth"
    chTimed chbaseline clickhouse-client --host 127.0.0.1 --port "${ch_tcp[0]}" --user "$ch_user" \
        --password "$ch_password" --query "$(baseline wspr.csv)"
    # The public copy's table: through the front, from an empty cache, then
    # again from the cache; straight to the server; the plain SQL.
    public_front_start public_bench
    rm -rf "$chCache"
    chTimed chget env XDG_CACHE_HOME="$chCache" "$cli" -C "$chDir/get" scan \
        --clickhouse "$front_url" --request-interval 0 --from "$chMonth" --to "$chMonth"
    # The requests and those answered with 200 (the front's log, one line
    # a request, the status in its third field).
    chGetRequests=$(wc -l <"$front_log")
    chGetAnswered=$(cut -f3 "$front_log" | grep -c '^200$' || :)
    chTimed chgetagain env XDG_CACHE_HOME="$chCache" "$cli" -C "$chDir/get" scan \
        --clickhouse "$front_url" --request-interval 0 --from "$chMonth" --to "$chMonth"
    chAgainRequests=$(($(wc -l <"$front_log") - chGetRequests))
    chAgainAnswered=$(($(cut -f3 "$front_log" | grep -c '^200$' || :) - chGetAnswered))
    chPosts=$(cut -f2 "$front_log" | grep -vc GET || :)
    public_front_stop
    chTimed chpost "$cli" -C "$chDir/post" scan --clickhouse "$chUrl" \
        --from "$chMonth" --to "$chMonth"
    chTimed chrxbaseline clickhouse-client --host 127.0.0.1 --port "${ch_tcp[0]}" \
        --user "$ch_user" --password "$ch_password" --query "$(baseline wspr.rx)"
    # Both ways give the same report, but for the line that names the server.
    if ! cmp -s <(grep -v "$front_url" "$chDir/get/spotlane.txt") \
        <(grep -v "127.0.0.1" "$chDir/post/spotlane.txt"); then
        echo "bench: the scans through the front and straight to the server differ" >&2
        exit 1
    fi
done
chRxRows=$(ch_client 0 --query "SELECT count() FROM wspr.rx")
public_copy_stop

printf '\nClickHouse %s, month %s, medians of %d runs:\n' \
    "$(clickhouse-client --version 2>/dev/null | grep -o '[0-9][0-9.]*[0-9]' | head -1)" "$chMonth" "$chRuns"
cpuOf() { printf '(CPU %6.2f s, server %6.2f s)' "$(cpuMedian "$1")" "$(serverMedian "$1")"; }
printf '  load .csv.gz           %7.3f s %s\n' "$(median chload)" "$(cpuOf chload)"
printf '  clickhouse-client CSV  %7.3f s %s\n' "$(median chclient)" "$(cpuOf chclient)"
printf '  scan --clickhouse      %7.3f s %s\n' "$(median chscan)" "$(cpuOf chscan)"
printf '  row-by-row SQL         %7.3f s %s\n' "$(median chbaseline)" "$(cpuOf chbaseline)"
printf '  local scan             %7.3f s\n' "$scan"
printf '  the public copy'"'"'s table (wspr.rx, %s rows):\n' "$chRxRows"
printf '  GET through the front  %7.3f s %s  %d requests, %d answered, %d POST\n' \
    "$(median chget)" "$(cpuOf chget)" "$chGetRequests" "$chGetAnswered" "$chPosts"
printf '  the same, cached       %7.3f s %s  %d requests, %d answered\n' "$(median chgetagain)" \
    "$(cpuOf chgetagain)" "$chAgainRequests" "$chAgainAnswered"
printf '  straight to the server %7.3f s %s\n' "$(median chpost)" "$(cpuOf chpost)"
printf '  row-by-row SQL         %7.3f s %s\n' "$(median chrxbaseline)" "$(cpuOf chrxbaseline)"
check "7. load .csv.gz / clickhouse-client CSV, same round" "$(pairedRatio chload chclient)" "<=" 1.0
check "7. row-by-row SQL / scan --clickhouse, same round" \
    "$(pairedRatio chbaseline chscan)" ">=" 3
printf '     (moonshot: 5)\n'
check "7. row-by-row SQL / GET through the front, same round" \
    "$(pairedRatio chrxbaseline chget)" ">=" 2
printf '     (straight to the server / through the front, same round: %.2f)\n' \
    "$(pairedRatio chpost chget)"
