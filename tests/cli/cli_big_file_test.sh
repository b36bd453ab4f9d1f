#!/bin/bash
# A record file past 4 GiB is read to its end: 226,099,996 records of day 0
# (a sparse file of zero bytes, no disk space; outside the default days, so
# cheap to scan) and then the four spots of four_spots.dat, 3 of which lie on
# the default path. 226,100,000 records, 4,295,900,000 bytes.
# usage: cli_big_file_test.sh SPOTLANE_CLI TEST_DATA_DIR
set -u
. "$(dirname "$0")/../support/check.sh"
cli=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

truncate -s $((226099996 * 19)) "$work/spotlane.dat" &&
    cat "$data/four_spots.dat" >>"$work/spotlane.dat" || exit 1
check "file past 4 GiB" 4295900000 "$(stat -c %s "$work/spotlane.dat")"

"$cli" -C "$work" scan 2>"$work/err"
check "scan exits 0" "0 " "$? $(messages "$work/err")"
check "every record read, the last ones matched" \
    "226100k spots were read from spotlane.dat from which 3 were found between the two regions." \
    "$(sed -n 7p "$work/spotlane.txt" | tr -d '\r')"
check "report has 37 lines" 37 "$(wc -l <"$work/spotlane.txt")"

finish
