#!/bin/bash
# End to end: archive lines through "spotlane-cli import" into the record
# file, and through "spotlane-cli scan" into the report.
# Usage: cli_import_test.sh SPOTLANE_CLI DATA_DIR
set -u
. "$(dirname "$0")/../support/check.sh"

cli=$1
data=$2/import
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

same() { cmp -s "$1" "$2" && echo same || echo differ; }

# The import's exit status, stderr in $work/err.
import() {
    "$cli" -C "$1" import "$2" 2>"$work/err"
}

mkdir "$work/file" "$work/pipe" "$work/bad" "$work/header"

# One record per line, 19 bytes each, from a file and from standard input.
import "$work/file" "$data/path_month.csv"
check "import of a file" "0 " "$? $(messages "$work/err")"
check "import's summary: spots, month, days, time" \
    "spotlane-cli: 12 spots of 2020-03, days 5 to 6, imported in T s" \
    "$(sed -E 's/in [0-9]+\.[0-9] s$/in T s/' "$work/err")"
"$cli" -C "$work/pipe" import - <"$data/path_month.csv" 2>"$work/err"
check "import of standard input" "0 " "$? $(messages "$work/err")"
check "standard input and file give the same records" same \
    "$(same "$work/file/spotlane.dat" "$work/pipe/spotlane.dat")"
# A named pipe, as a shell's <(zcat month.csv.gz) gives one: its data must end.
mkfifo "$work/fifo"
cat "$data/path_month.csv" >"$work/fifo" &
timeout 20 "$cli" -C "$work/pipe" import "$work/fifo" 2>"$work/err"
check "import of a named pipe" "0 " "$? $(messages "$work/err")"
wait
check "named pipe and file give the same records" same \
    "$(same "$work/file/spotlane.dat" "$work/pipe/spotlane.dat")"
check "one 19-byte record per line" $((12 * 19)) "$(wc -c <"$work/file/spotlane.dat")"

# First record: 13 h, day 5, EM87bd, -20 dB, JO11em, 37 dBm, band 14.
check "first record" " 0d 05 06 45 4d 38 37 62 64 ec 06 4a 4f 31 31 65 6d 25 0e " \
    "$(od -An -tx1 -N19 "$work/file/spotlane.dat" | tr -s ' \n' ' ')"
# Line 5, a 4-character receiver after EM87bd keeps its tail: 4 J O 1 1 b d.
check "fifth record's receiver" " 04 4a 4f 31 31 62 64 " \
    "$(od -An -tx1 -j $((4 * 19 + 2)) -N7 "$work/file/spotlane.dat" | tr -s ' \n' ' ')"

# The whole road to the report.
"$cli" -C "$work/file" scan --stdout >"$work/report" 2>"$work/err"
check "scan, and its summary" \
    "0 spotlane-cli: Best: 40 m 03 UTC (+9 dB over 5 spots); 20 m 13 UTC. Closed: 10 m, 12 m, 15 m, 17 m, 30 m, 80 m, 160 m. 10 spots found between the regions (1 on other bands) of 12 read" \
    "$? $(cat "$work/err")"
check "report" same "$(same "$work/report" "$data/path_month_report.txt")"

# A missing CSV leaves the record file alone.
cp "$work/file/spotlane.dat" "$work/before.dat"
import "$work/file" "$work/missing.csv"
check "missing CSV: exit status" 1 "$?"
check "missing CSV: message" "spotlane-cli: $work/missing.csv: File not found." "$(cat "$work/err")"
check "missing CSV: spotlane.dat untouched" same \
    "$(same "$work/file/spotlane.dat" "$work/before.dat")"

# A bad integer ends the import; the lines before it stay.
head -n 3 "$data/path_month.csv" >"$work/bad.csv"
echo "1004,1583416799,W8AC,EM87bd,abc,14.097104,F1AB,JO11em,37,0,6815,49,14,2.2.2,0" >>"$work/bad.csv"
tail -n 2 "$data/path_month.csv" >>"$work/bad.csv"
import "$work/bad" "$work/bad.csv"
check "bad integer: exit status" 1 "$?"
check "bad integer: message names the input and the line" \
    "spotlane-cli: $work/bad.csv, line 4: 'abc' is not a valid integer value." "$(cat "$work/err")"
head -c $((3 * 19)) "$work/file/spotlane.dat" >"$work/first3.dat"
check "bad integer: the records of the three lines before it" same \
    "$(same "$work/first3.dat" "$work/bad/spotlane.dat")"

# A header line, through standard input and as a .csv.gz: refused with a
# hint, before the record file is touched.
{ echo "id,time,reporter,grid,snr,freq,call,txgrid,power,drift,km,az,band,ver,code" &&
    cat "$data/path_month.csv"; } >"$work/header.csv"
gzip -c "$work/header.csv" >"$work/header.csv.gz"
cp "$work/file/spotlane.dat" "$work/header/"
"$cli" -C "$work/header" import - <"$work/header.csv" 2>"$work/err"
check "header line on standard input" \
    "1 spotlane-cli: standard input is not a WSPR spot archive: its first line is a header of column names ('id,time,reporter,grid,snr,freq,call,txgr...'); remove it." \
    "$? $(cat "$work/err")"
(cd "$work" && "$cli" -C header import ../header.csv.gz 2>"$work/err")
check "header line in a .csv.gz" \
    "1 spotlane-cli: header.csv.gz is not a WSPR spot archive: its first line is a header of column names ('id,time,reporter,grid,snr,freq,call,txgr...'); remove it." \
    "$? $(cat "$work/err")"
check "header line: spotlane.dat untouched" same \
    "$(same "$work/file/spotlane.dat" "$work/header/spotlane.dat")"

# Nothing on standard input: an empty record file.
"$cli" -C "$work/file" import - </dev/null 2>"$work/err"
check "empty input" "0 spotlane-cli: 0 spots, imported in T s" \
    "$? $(sed -E 's/in [0-9]+\.[0-9] s$/in T s/' "$work/err")"
check "empty input leaves an empty spotlane.dat" "0" "$(wc -c <"$work/file/spotlane.dat")"

# On a terminal the progress line is redrawn now and then, not for every
# 1000th record, and ends with the last count.
if command -v script >/dev/null; then
    yes "$(head -n 1 "$data/path_month.csv")" | head -n 200000 >"$work/big.csv"
    script -qec "\"$cli\" -C \"$work/file\" import \"$work/big.csv\"" /dev/null </dev/null |
        tr '\r' '\n' >"$work/tty"
    draws=$(grep -c '^importing ' "$work/tty")
    check "terminal progress drawn now and then" yes \
        "$([ "$draws" -ge 1 ] && [ "$draws" -lt 100 ] && echo yes || echo "$draws times")"
    check "terminal progress shows the share of the file read and the time left" yes \
        "$(grep -qE '^importing [0-9]+k +[0-9]+ +[0-9]+%, [0-9]+:[0-9]{2} left' "$work/tty" &&
            echo yes || echo no)"
    check "terminal progress ends with the last count" "importing 200k" \
        "$(grep '^importing ' "$work/tty" | tail -n 1 | cut -c 1-14)"
else
    skip "terminal progress" "no script command"
fi

finish
