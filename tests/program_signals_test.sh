#!/bin/bash
# Both programs ignore SIGXFSZ themselves, so that a write past the file size
# limit fails with "Disk full" (whole records kept) instead of the system
# ending the process mid-record. Each program is started with the signal at
# its default, as a login shell hands it over, and its ignored signals are
# read from /proc while it runs. (The import itself under a file size limit
# is tried in cli_fault_test.sh.)
# usage: program_signals_test.sh SPOTLANE_CLI [SPOTLANE_WINDOW]
set -u
. "$(dirname "$0")/support/check.sh"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

xfsz=$(kill -l XFSZ)
# Whether process $1 ignores SIGXFSZ, polled for up to 20 s while it starts.
ignores_xfsz() {
    local mask
    for _ in $(seq 200); do
        mask=$(awk '/^SigIgn:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || break
        [ -n "$mask" ] && (((16#$mask >> (xfsz - 1)) & 1)) && {
            echo ignored
            return
        }
        sleep 0.1
    done
    echo "not ignored"
}

# The command line, kept running by an import that reads a pipe.
mkfifo "$work/pipe"
env --default-signal=XFSZ "$1" -C "$work" import - <"$work/pipe" &
pids+=($!)
exec 3>"$work/pipe"
check "spotlane-cli ignores SIGXFSZ" ignored "$(ignores_xfsz "${pids[0]}")"
exec 3>&-

if [ $# -ge 2 ]; then
    (cd "$work" && exec env --default-signal=XFSZ QT_QPA_PLATFORM=offscreen "$2") &
    pids+=($!)
    check "spotlane ignores SIGXFSZ" ignored "$(ignores_xfsz "${pids[1]}")"
fi
finish
