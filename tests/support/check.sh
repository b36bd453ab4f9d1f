# Shared by the command-line test scripts: the counters, check, skip and the
# closing "N passed, N failed" line. Source it after `set -u`.
passed=0
failed=0
skipped=0

check() { # check NAME EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    fi
}

run() { # run ARGS...: runs "$cli", keeping its output in "$work"; sets status, out, err
    "$cli" "$@" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

skip() { # skip NAME REASON
    skipped=$((skipped + 1))
    echo "SKIP $1: $2"
}

# The closing line; the status is that of the whole script.
finish() {
    if [ "$skipped" -gt 0 ]; then
        echo "$passed passed, $failed failed, $skipped skipped"
    else
        echo "$passed passed, $failed failed"
    fi
    [ "$failed" -eq 0 ]
}

# The messages in FILE (a command's standard error) without the summary
# line that closes a successful import or scan (after --stdout, the open
# hours first).
messages() { # messages FILE
    grep -v -e '^spotlane-cli: [0-9]* spots.*, imported in [0-9.]* s$' \
        -e '^spotlane-cli: \(.* \)\{0,1\}[0-9]* spots found between the regions ([0-9]* on other bands) of [0-9]* read\(; the range lacks .*\)\{0,1\}$' \
        "$1"
}
