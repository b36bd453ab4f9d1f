#!/bin/bash
# End-to-end checks of spotlane-cli: exit status, messages, report.
# usage: cli_test.sh SPOTLANE_CLI TEST_DATA_DIR
set -u
. "$(dirname "$0")/../support/check.sh"
cli=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

line() { sed -n "${1}p" "$2" | tr -d '\r'; }

mkdir "$work/month"
cp "$data/four_spots.dat" "$work/month/spotlane.dat"

run -C "$work/month" scan --stdout
check "scan exits 0" 0 "$status"
check "stdout is the report" "$(cat "$work/month/spotlane.txt")" "$out"
check "report has 37 lines" 37 "$(wc -l <"$work/month/spotlane.txt")"
check "matches counted" \
    "0k spots were read from spotlane.dat from which 3 were found between the two regions." \
    "$(line 7 "$work/month/spotlane.txt")"
check "the summary on stderr" \
    "spotlane-cli: Too few spots to tell when the path was open. 3 spots found between the regions (0 on other bands) of 4 read" "$err"

run -C "$work/month" scan --loc1 EM89 --km1 1e3 --power 100 --thresh -20 --daylo 6 --dayhi '$1F'
check "options exit 0" 0 "$status"
check "no stdout without --stdout" "" "$out"
check "loc1 and km1 committed" "       EM89 ( 39.5208,  -82.9583) within radius 1000 km." \
    "$(line 3 "$work/month/spotlane.txt")"
check "power and thresh committed" \
    "Power out is 100 watts and S/N threshold is -20 db in 2500 Hz." \
    "$(line 5 "$work/month/spotlane.txt")"
check "days committed" "Spots were included within the days of the month from 6 to 31." \
    "$(line 6 "$work/month/spotlane.txt")"
check "only day 6 matches" \
    "0k spots were read from spotlane.dat from which 1 were found between the two regions." \
    "$(line 7 "$work/month/spotlane.txt")"

run -C "$work/month" scan --loc2 SM89bt
check "bad locator still scans" 0 "$status"
check "bad locator warns" \
    "spotlane-cli: warning: 'SM89bt' is not a valid locator; the scan uses the coordinates it left" \
    "$(messages "$work/err")"
check "bad locator coordinates" "     SM89bt ( 39.8125,  999.0000) within radius 300 km." \
    "$(line 4 "$work/month/spotlane.txt")"

run -C "$work/month" scan --km1 abc
check "bad radius exits 1" 1 "$status"
check "bad radius message" "spotlane-cli: 'abc' is not a valid floating point value." "$err"

run -C "$work/month" scan --power 0
check "zero power exits 1" 1 "$status"
check "zero power message" "spotlane-cli: Floating point division by zero." "$err"

# Input quoted in a message reaches the terminal as text, never as a control
# sequence, and a long one is cut short.
mkdir "$work/escape"
{
    echo '1,1583024400,C,EM87bd,-20,f,C,JO11em,37,0,0,0,14,'
    printf '1,1583024400,C,EM87bd,\033[2J,f\n'
} >"$work/escape/escape.csv"
printf '\033]0;x\a,\033[2J\n' >"$work/escape/title.csv"
long=$(printf '%0250d' 7 | tr 0 x)
escape_case() { # escape_case NAME EXPECTED_STDERR ARGS...
    local name=$1 expected=$2
    shift 2
    run "$@"
    check "$name" "$expected" "$(messages "$work/err")"
}
escape_case "clear screen in an option" \
    "spotlane-cli: '\\x1B[2J' is not a valid integer value." \
    -C "$work/month" scan --thresh $'\e[2J'
escape_case "title sequence in a locator" \
    "spotlane-cli: warning: '\\x1B]0;x\\x07' is not a valid locator; the scan uses the coordinates it left" \
    -C "$work/month" scan --loc2 $'\e]0;x\a'
escape_case "clear screen in a CSV field" \
    "spotlane-cli: escape.csv, line 2: '\\x1B[2J' is not a valid integer value." \
    -C "$work/escape" import escape.csv
escape_case "control sequences in a first line that is no archive's" \
    "spotlane-cli: title.csv is not a WSPR spot archive: its first line is '\\x1B]0;x\\x07,\\x1B[2J'" \
    -C "$work/escape" import title.csv
escape_case "bytes that are no UTF-8" \
    "spotlane-cli: 'a\\xFF\\xC3' is not a valid floating point value." \
    -C "$work/month" scan --km1 $'a\xff\xc3'
run -C "$work/month" scan $'--\e[2J'
check "usage error exits 2" 2 "$status"
check "usage error without a raw escape" "spotlane-cli: The following argument was not expected: --\\x1B[2J" \
    "$(echo "$err" | head -1)"
escape_case "long input" \
    "spotlane-cli: '${long:0:200}...' is not a valid integer value." \
    -C "$work/month" scan --daylo "$long"

mkdir "$work/empty"
run -C "$work/empty" scan
check "missing record file exits 1" 1 "$status"
check "missing record file message" \
    "spotlane-cli: $work/empty/spotlane.dat: File not found. Import a monthly archive first." "$err"
check "missing record file in the current folder: its bare name" \
    "spotlane-cli: spotlane.dat: File not found. Import a monthly archive first." \
    "$(cd "$work/empty" && "$cli" scan 2>&1)"
run -C "$work/nowhere" scan
check "missing -C folder: the folder named" "spotlane-cli: $work/nowhere: Invalid filename." "$err"
check "no report without records" "no" "$([ -e "$work/empty/spotlane.txt" ] && echo yes || echo no)"

head -c 30 "$data/four_spots.dat" >"$work/empty/spotlane.dat"
run -C "$work/empty" scan
check "partial record exits 1" 1 "$status"
check "partial record message" "spotlane-cli: Read beyond end of file." "$err"

mkdir "$work/relative"
printf '1,1583024400,CALL1,EM87bd,-20,14.0971,CALL2,JO11em,37,0,6000,300,14,2.2.2,0\n' \
    >"$work/relative/one.csv"
run -C "$work/relative" import one.csv
check "relative CSV path is found in the -C folder" "0 19" \
    "$status $(wc -c <"$work/relative/spotlane.dat")"

run -C "$work/month" scan --bogus
check "unknown option exits 2" 2 "$status"
check "usage line" "usage: spotlane-cli" "$(echo "$err" | grep -o '^usage: spotlane-cli' | head -1)"

run
check "no command exits 2" 2 "$status"
run import
check "import without file exits 2" 2 "$status"
run --version
check "version exits 0" 0 "$status"
check "version text" "spotlane-cli 1.2.0" "$out"
run --help
check "help exits 0" 0 "$status"
# Every value in every command's help is named for what it is, never TEXT,
# and every setting shows its default, the window's start-up one.
for sub in "" import add months scan load; do
    run $sub --help
    check "help of ${sub:-the program} names its values" "" "$(grep -w TEXT <<<"$out")"
done
run scan --help
settings='^  --(loc1|loc2|km1|km2|power|thresh|daylo|dayhi|margin-scale|table|timeout) '
check "scan's settings each show a default" "11 0" \
    "$(grep -cE "$settings" <<<"$out") $(grep -E "$settings" <<<"$out" | grep -vc '(default ')"
check "a setting's unit and default" \
    "--km1 KM radius around station 1 in km, 1 to 1000 (default 300)" \
    "$(grep -- '--km1' <<<"$out" | tr -s ' ' | sed 's/^ //')"

finish
