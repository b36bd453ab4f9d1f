# Real ClickHouse servers for the tests, as ordinary processes: loopback
# ports found free at run time, data in a temporary folder, the time zone of
# config.xml. Source it after check.sh; call ch_start, and ch_stop from the
# script's EXIT trap so that the servers stop on failure too. Safe under
# set -e.
#
# After `ch_start DIR N` (N = 1 or 2 servers) server i (0-based) answers HTTP
# on ${ch_http[i]} and the native protocol on ${ch_tcp[i]}; the user "ham"
# has the password in $ch_password. Both configs name the same cluster
# "two_shards" of servers 0 and 1.
ch_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ch_server=$(command -v clickhouse-server || echo /usr/sbin/clickhouse-server)
ch_user=ham
ch_password='73 de test'
ch_pids=()
ch_http=()
ch_tcp=()

# A port that nothing listens on right now, on loopback.
ch_free_port() {
    python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

ch_available() { [ -x "$ch_server" ] && command -v clickhouse-client >/dev/null; }

# A test (with check.sh) that needs a server ends here, skipped, where none
# is installed.
ch_skip_unless_available() {
    ch_available && return 0
    skip "ClickHouse" "clickhouse-server or clickhouse-client is not installed (scripts/install-deps --tests)"
    finish
    exit
}

ch_start() { # ch_start DIR N
    local dir=$1 n=$2 i inter
    local -a inters=()
    for ((i = 0; i < n; i++)); do
        ch_http[i]=$(ch_free_port)
        ch_tcp[i]=$(ch_free_port)
        inters[i]=$(ch_free_port)
    done
    for ((i = 0; i < n; i++)); do
        local d="$dir/server$i"
        mkdir -p "$d/data" "$d/tmp" "$d/user_files" "$d/format_schemas"
        cp "$ch_here/users.xml" "$d/users.xml"
        sed -e "s#@DIR@#$d#g" -e "s#@USERS@#$d/users.xml#" \
            -e "s#@HTTP_PORT@#${ch_http[i]}#" -e "s#@TCP_PORT@#${ch_tcp[i]}#" \
            -e "s#@INTERSERVER_PORT@#${inters[i]}#" \
            -e "s#@SHARD1_TCP_PORT@#${ch_tcp[0]}#" \
            -e "s#@SHARD2_TCP_PORT@#${ch_tcp[$((n > 1 ? 1 : 0))]}#" \
            "$ch_here/config.xml" >"$d/config.xml"
        (cd "$d" && exec "$ch_server" --config-file="$d/config.xml" >"$d/stdout.log" 2>&1) &
        ch_pids[i]=$!
    done
    for ((i = 0; i < n; i++)); do
        ch_wait_ready "$i" || {
            echo "ClickHouse server $i did not start:" >&2
            tail -n 20 "$dir/server$i/server.err.log" "$dir/server$i/stdout.log" >&2
            return 1
        }
    done
}

ch_wait_ready() { # ch_wait_ready I: up to 60 s for the server's /ping
    local tries
    for ((tries = 0; tries < 600; tries++)); do
        [ "$(curl -s --max-time 1 "http://127.0.0.1:${ch_http[$1]}/ping" 2>/dev/null)" = "Ok." ] &&
            return 0
        kill -0 "${ch_pids[$1]}" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

ch_kill() { # ch_kill I: server I dies at once, as a crash would end it
    kill -KILL "${ch_pids[$1]}" 2>/dev/null || :
    wait "${ch_pids[$1]}" 2>/dev/null || :
    ch_pids[$1]=""
}

ch_stop() {
    local pid
    for pid in "${ch_pids[@]}"; do
        [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || :
    done
    for pid in "${ch_pids[@]}"; do
        [ -n "$pid" ] || continue
        local waited
        for ((waited = 0; waited < 100; waited++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || :
        wait "$pid" 2>/dev/null || :
    done
    ch_pids=()
}

ch_client() { # ch_client I ARGS...: clickhouse-client on server I as "ham"
    local i=$1
    shift
    clickhouse-client --host 127.0.0.1 --port "${ch_tcp[i]}" --user "$ch_user" \
        --password "$ch_password" "$@"
}

# The URL of server I with the user and password in it.
ch_url() { printf 'http://%s:%s@127.0.0.1:%s/' "$ch_user" "${ch_password// /%20}" "${ch_http[$1]}"; }
