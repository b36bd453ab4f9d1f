# A stand-in for the community's public copy of the archive: a real test
# server (server.sh) holding wspr.rx with the public table's schema exactly,
# reached through public_front.py as its anonymous read-only user. Source it
# after check.sh (it sources server.sh); call public_copy_stop from the
# script's EXIT trap so that the front and the server stop on failure too.
#
#   public_copy_start DIR        one server (data in DIR), wspr.rx made empty
#   public_copy_fill FILE...     archive lines (.csv text, - for standard
#                                input) added to wspr.rx
#   public_front_start USER [OPTION...]
#                                the front as USER (public_break: answers
#                                over 1000 rows cut short silently;
#                                public_throw: refused, Code 396), with
#                                public_front.py's options (--interval,
#                                --cut-rows, --fault, --fault-after); sets
#                                $front_url (http://127.0.0.1:PORT/),
#                                $front_log (one line per request) and
#                                $front_control (a file the test may write,
#                                "FAULT [AFTER]", read at each request)
#   public_front_stop            the front ends (also when it ended itself)
#   public_copy_stop             front and server stop
#
# The table is the public copy's: time is a DateTime in the server's time
# zone (Asia/Kolkata) and partitioned by its month there, not by the UTC
# month; the locators are LowCardinality; frequency is in Hz. A fresh
# public_front_start starts a fresh log, so a test counts one scan's
# requests with `wc -l <"$front_log"` and finds POSTs with
# `cut -f2 "$front_log" | grep -c POST`.
. "$(dirname "${BASH_SOURCE[0]}")/server.sh"
front_pid=""
front_url=""
front_log=""
front_control=""
public_copy_dir=""

public_copy_start() { # public_copy_start DIR
    public_copy_dir=$1
    ch_start "$public_copy_dir" 1 || return 1
    ch_client 0 --query "CREATE DATABASE IF NOT EXISTS wspr" &&
        ch_client 0 --allow_experimental_low_cardinality_type=1 --query "CREATE TABLE wspr.rx (
            id UInt64, time DateTime, band Int16,
            rx_sign LowCardinality(String), rx_lat Float32, rx_lon Float32,
            rx_loc LowCardinality(String),
            tx_sign LowCardinality(String), tx_lat Float32, tx_lon Float32,
            tx_loc LowCardinality(String),
            distance UInt16, azimuth UInt16, rx_azimuth UInt16, frequency UInt64,
            power Int8, snr Int8, drift Int8, version LowCardinality(String), code Int8)
            ENGINE = ReplacingMergeTree PARTITION BY toYYYYMM(time) ORDER BY (band, time, id)"
}

# A locator's latitude or longitude, as the public copy derives them: the
# centre of its 6- or 4-character square, 0 where it is none. (The public
# copy's own derivation is not documented; only a scan that trusted these
# columns over the locator text would notice.)
public_copy_degrees() { # public_copy_degrees COLUMN lat|lon
    local c="upper($1)" first second minutes field square sub half offset
    if [ "$2" = lon ]; then # fields of 20 degrees, squares of 2, sub-squares of 5'
        first=1 second=3 minutes=5 field=20 square=2 sub=5 offset=180
    else # fields of 10 degrees, squares of 1, sub-squares of 2.5'
        first=2 second=4 minutes=6 field=10 square=1 sub=2.5 offset=90
    fi
    local code="reinterpretAsUInt8(substring($c, %s, 1))"
    local letter digit subletter
    letter=$(printf "$code - 65" "$first")
    digit=$(printf "$code - 48" "$second")
    subletter=$(printf "$code - 65" "$minutes")
    printf "toFloat32(if(match(%s, '^[A-R]{2}[0-9]{2}'), (%s) * %s + (%s) * %s - %s + if(match(%s, '^.{4}[A-X]{2}'), ((%s) + 0.5) * %s / 60, %s / 2), 0))" \
        "$c" "$letter" "$field" "$digit" "$square" "$offset" "$c" "$subletter" "$sub" "$square"
}

public_copy_fill() { # public_copy_fill FILE...
    local f
    ch_client 0 --query "CREATE TABLE IF NOT EXISTS wspr.archive_lines (
        id UInt64, time DateTime, rx_sign String, rx_loc String, snr Int8,
        frequency Float64, tx_sign String, tx_loc String, power Int8, drift Int8,
        distance UInt16, azimuth UInt16, band Int16, version String, code Int8)
        ENGINE = Memory" || return 1
    for f in "$@"; do
        if [ "$f" = - ]; then
            ch_client 0 --query "INSERT INTO wspr.archive_lines FORMAT CSV" || return 1
        else
            ch_client 0 --query "INSERT INTO wspr.archive_lines FORMAT CSV" <"$f" || return 1
        fi
    done
    # The archive writes MHz with up to 6 decimals: whole Hz, exactly.
    ch_client 0 --query "INSERT INTO wspr.rx SELECT id, time, band,
        rx_sign, $(public_copy_degrees rx_loc lat), $(public_copy_degrees rx_loc lon), rx_loc,
        tx_sign, $(public_copy_degrees tx_loc lat), $(public_copy_degrees tx_loc lon), tx_loc,
        distance, azimuth, 0, toUInt64(round(frequency * 1000000)),
        power, snr, drift, version, code FROM wspr.archive_lines" &&
        ch_client 0 --query "DROP TABLE wspr.archive_lines"
}

public_front_start() { # public_front_start USER [OPTION...]
    local user=$1 tries
    shift
    public_front_stop
    front_log=$public_copy_dir/front.log
    front_control=$public_copy_dir/front.control
    rm -f "$front_log" "$front_control" "$public_copy_dir/front.port"
    python3 "$ch_here/public_front.py" --target-port "${ch_http[0]}" --user "$user" \
        --port-file "$public_copy_dir/front.port" --log "$front_log" \
        --control "$front_control" "$@" &
    front_pid=$!
    for ((tries = 0; tries < 100; tries++)); do
        if [ -s "$public_copy_dir/front.port" ]; then
            front_url="http://127.0.0.1:$(cat "$public_copy_dir/front.port")/"
            return 0
        fi
        kill -0 "$front_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "The public front did not start" >&2
    return 1
}

public_front_stop() {
    [ -n "$front_pid" ] || return 0
    kill -TERM "$front_pid" 2>/dev/null || :
    wait "$front_pid" 2>/dev/null || :
    front_pid=""
}

public_copy_stop() {
    public_front_stop
    ch_stop
}
