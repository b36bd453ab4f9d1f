#!/bin/bash
# Peak memory of imports whose line does not end for a long time: 300 MB of
# commas and digits without any line feed, and a 300 MB line between two
# ordinary ones. Both come through a pipe, so nothing big lands on disk; the
# importer keeps only a block and the start of each line, so its peak
# resident memory stays under 64 MiB whatever the line's length. Then the
# other extreme: an archive's line and 5 MB of empty lines, a record for
# every byte.
# usage: cli_memory_test.sh SPOTLANE_CLI
set -u
. "$(dirname "$0")/../support/check.sh"
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit_kib=65536
size=300000000
line='1,1583024400,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,2.2.2,0'

endless() { yes '1234,5678,' | tr -d '\n' | head -c "$size"; }

# The import of standard input under /usr/bin/time; its peak in KiB goes to
# $work/peak.
import_measured() {
    /usr/bin/time -f %M -o "$work/peak" "$cli" -C "$work" import - 2>"$work/err"
}

endless | import_measured
check "no line feed: import exits 0" "0 " "$? $(messages "$work/err")"
check "no line feed: one record" 19 "$(stat -c %s "$work/spotlane.dat")"
peak=$(cat "$work/peak")
echo "no line feed, $size bytes: peak $peak KiB"
check "no line feed: peak under $limit_kib KiB" yes "$([ "$peak" -lt $limit_kib ] && echo yes)"

{
    echo "$line"
    endless
    echo
    echo "$line"
} | import_measured
check "long line: import exits 0" "0 " "$? $(messages "$work/err")"
check "long line: three records" 57 "$(stat -c %s "$work/spotlane.dat")"
check "long line: the line after it reads as the one before" \
    "$(od -An -tx1 -N19 "$work/spotlane.dat")" "$(od -An -tx1 -j38 -N19 "$work/spotlane.dat")"
peak=$(cat "$work/peak")
echo "one line of $size bytes: peak $peak KiB"
check "long line: peak under $limit_kib KiB" yes "$([ "$peak" -lt $limit_kib ] && echo yes)"

{
    echo "$line"
    head -c 5000000 /dev/zero | tr '\0' '\n'
} | import_measured
check "empty lines: import exits 0" "0 " "$? $(messages "$work/err")"
check "empty lines: a record each" 95000019 "$(stat -c %s "$work/spotlane.dat")"
peak=$(cat "$work/peak")
echo "5000000 empty lines: peak $peak KiB"
check "empty lines: peak under $limit_kib KiB" yes "$([ "$peak" -lt $limit_kib ] && echo yes)"

finish
