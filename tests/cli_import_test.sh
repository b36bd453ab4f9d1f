#!/bin/sh
# End to end: archive lines through "spotlane-cli import" into the record
# file, and through "spotlane-cli scan" into the report.
# Usage: cli_import_test.sh SPOTLANE_CLI DATA_DIR
set -u

cli=$1
data=$2/import
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The import's exit status, stderr in $work/err.
import() {
    "$cli" -C "$1" import "$2" 2>"$work/err"
}

mkdir "$work/file" "$work/pipe" "$work/bad"

# One record per line, 19 bytes each, from a file and from standard input.
import "$work/file" "$data/path_month.csv" || fail "import of a file: $(cat "$work/err")"
"$cli" -C "$work/pipe" import - <"$data/path_month.csv" 2>"$work/err" ||
    fail "import of standard input: $(cat "$work/err")"
cmp -s "$work/file/spotlane.dat" "$work/pipe/spotlane.dat" ||
    fail "standard input and file give different records"
# A named pipe, as a shell's <(zcat month.csv.gz) gives one: its data must end.
mkfifo "$work/fifo"
cat "$data/path_month.csv" >"$work/fifo" &
timeout 20 "$cli" -C "$work/pipe" import "$work/fifo" 2>"$work/err" ||
    fail "import of a named pipe: $(cat "$work/err")"
wait
cmp -s "$work/file/spotlane.dat" "$work/pipe/spotlane.dat" ||
    fail "named pipe and file give different records"
size=$(wc -c <"$work/file/spotlane.dat")
[ "$size" -eq $((12 * 19)) ] || fail "record file of $size bytes for 12 lines"

# First record: 13 h, day 5, EM87bd, -20 dB, JO11em, 37 dBm, band 14.
first=$(od -An -tx1 -N19 "$work/file/spotlane.dat" | tr -s ' \n' ' ')
expected=" 0d 05 06 45 4d 38 37 62 64 ec 06 4a 4f 31 31 65 6d 25 0e "
[ "$first" = "$expected" ] || fail "first record:$first"
# Line 5, a 4-character receiver after EM87bd keeps its tail: 4 J O 1 1 b d.
fifth=$(od -An -tx1 -j $((4 * 19 + 2)) -N7 "$work/file/spotlane.dat" | tr -s ' \n' ' ')
[ "$fifth" = " 04 4a 4f 31 31 62 64 " ] || fail "fifth record's receiver:$fifth"

# The whole road to the report.
"$cli" -C "$work/file" scan --stdout >"$work/report" 2>"$work/err" ||
    fail "scan: $(cat "$work/err")"
cmp -s "$work/report" "$data/path_month_report.txt" || fail "report differs from the expected one"

# A missing CSV leaves the record file alone.
cp "$work/file/spotlane.dat" "$work/before.dat"
import "$work/file" "$work/missing.csv"
status=$?
[ "$status" -eq 1 ] || fail "missing CSV: exit status $status"
[ "$(cat "$work/err")" = "spotlane-cli: File not found." ] || fail "missing CSV: $(cat "$work/err")"
cmp -s "$work/file/spotlane.dat" "$work/before.dat" || fail "missing CSV changed spotlane.dat"

# A bad integer ends the import; the lines before it stay.
head -n 3 "$data/path_month.csv" >"$work/bad.csv"
echo "1004,1583416799,W8AC,EM87bd,abc,14.097104,F1AB,JO11em,37,0,6815,49,14,2.2.2,0" >>"$work/bad.csv"
tail -n 2 "$data/path_month.csv" >>"$work/bad.csv"
import "$work/bad" "$work/bad.csv"
status=$?
[ "$status" -eq 1 ] || fail "bad integer: exit status $status"
[ "$(cat "$work/err")" = "spotlane-cli: 'abc' is not a valid integer value." ] ||
    fail "bad integer: $(cat "$work/err")"
head -c $((3 * 19)) "$work/file/spotlane.dat" | cmp -s - "$work/bad/spotlane.dat" ||
    fail "bad integer: the records of the three lines before it are not all there"

# Nothing on standard input: an empty record file.
"$cli" -C "$work/file" import - </dev/null 2>"$work/err" || fail "empty input: $(cat "$work/err")"
[ -f "$work/file/spotlane.dat" ] && [ ! -s "$work/file/spotlane.dat" ] ||
    fail "empty input does not leave an empty spotlane.dat"

# On a terminal the progress line is redrawn now and then, not for every
# 1000th record, and ends with the last count.
if command -v script >/dev/null; then
    yes "$(head -n 1 "$data/path_month.csv")" | head -n 200000 >"$work/big.csv"
    script -qec "\"$cli\" -C \"$work/file\" import \"$work/big.csv\"" /dev/null </dev/null |
        tr '\r' '\n' >"$work/tty"
    draws=$(grep -c '^importing ' "$work/tty")
    [ "$draws" -ge 1 ] && [ "$draws" -lt 100 ] || fail "terminal progress drawn $draws times"
    grep '^importing ' "$work/tty" | tail -n 1 | grep -q '^importing 200k ' ||
        fail "terminal progress ends with: $(grep '^importing ' "$work/tty" | tail -n 1)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "all import checks passed"
