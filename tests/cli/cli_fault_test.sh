#!/bin/bash
# Failures of the import and the scan as the user meets them: the exact
# message, what is left in the files, and a normal command right afterwards.
# Run as root, the cases that need a file or folder the program may not write
# run as the user nobody (permission bits do not stop root), and the full disk
# is also tried on a small tmpfs mounted for the test.
# usage: cli_fault_test.sh SPOTLANE_CLI SPOTLANE_GEN_MONTH
set -u
. "$(dirname "$0")/../support/check.sh"
work=$(mktemp -d)
tiny=$work/tiny
cleanup() {
    mountpoint -q "$tiny" && umount "$tiny"
    chmod -R u+rwX "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# A copy of the program that an unprivileged user can reach and run.
chmod 755 "$work"
mkdir "$work/bin"
cp "$1" "$work/bin/spotlane-cli"
chmod 755 "$work/bin" "$work/bin/spotlane-cli"
cli=$work/bin/spotlane-cli

same() { cmp -s "$1" "$2" && echo same || echo differs; }
exists() { [ -e "$1" ] && echo exists || echo missing; }

fails() { # fails NAME MESSAGE COMMAND...: exit status 1 and the message on stderr
    local name=$1 message=$2
    shift 2
    "$@" >/dev/null 2>"$work/err"
    check "$name: exit status" 1 "$?"
    check "$name: message" "spotlane-cli: $message" "$(cat "$work/err")"
}

works() { # works NAME COMMAND...: exit status 0, nothing on stderr
    local name=$1
    shift
    "$@" >/dev/null 2>"$work/err"
    check "$name: next command works" "0 " "$? $(messages "$work/err")"
}

# ---- fixtures --------------------------------------------------------------

# A month of 120,000 lines (10 MB), and its records and report.
"$2" --lines 120000 --seed 6 --out "$work/month.csv" || exit 1
head -n 2000 "$work/month.csv" >"$work/small.csv"
mkdir "$work/ref" "$work/small"
"$cli" -C "$work/ref" import "$work/month.csv" && "$cli" -C "$work/ref" scan || exit 1
"$cli" -C "$work/small" import "$work/small.csv" && "$cli" -C "$work/small" scan || exit 1
printf 'old report\r\n' >"$work/old.txt"

# The report of the records of the first N lines of the month.
prefix_report() { # prefix_report N
    rm -rf "$work/prefix" && mkdir "$work/prefix"
    head -n "$1" "$work/month.csv" | "$cli" -C "$work/prefix" import - 2>/dev/null &&
        "$cli" -C "$work/prefix" scan --stdout
}

# ---- files the program may not use -----------------------------------------

# Who runs the cases below: the user nobody when we are root, ourselves
# otherwise; either way permission bits then apply.
as_user=()
perms=yes
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    if ! "${as_user[@]}" test -x "$cli" 2>/dev/null; then
        perms=no
        why="running as root, and the user nobody cannot run the program here (setpriv)"
    fi
fi
user_cli() { "${as_user[@]}" "$cli" "$@"; }
# Hands files to whoever runs the cases.
own() { [ ${#as_user[@]} -eq 0 ] || chown -R nobody:nogroup "$@"; }

# A folder for one case, owned by whoever runs the cases, holding the small
# month's records and an old report.
fresh() { # fresh NAME
    dir=$work/$1
    mkdir "$dir"
    cp "$work/small/spotlane.dat" "$dir/spotlane.dat"
    cp "$work/old.txt" "$dir/spotlane.txt"
    own "$dir"
}

# The CSV cannot be opened: spotlane.dat is left alone.
csv_case() { # csv_case NAME MESSAGE CSV
    fresh "$1"
    fails "$1" "$2" user_cli -C "$dir" import "$3"
    check "$1: spotlane.dat untouched" same "$(same "$work/small/spotlane.dat" "$dir/spotlane.dat")"
    rm -f "$dir/spotlane.dat"
    works "$1" user_cli -C "$dir" import "$work/small.csv"
    check "$1: records of the next import" same "$(same "$work/small/spotlane.dat" "$dir/spotlane.dat")"
}
own "$work/small.csv"
# Each message names the file, or the folder that is missing.
csv_case "missing CSV" "$work/none.csv: File not found." "$work/none.csv"
csv_case "CSV in a missing folder" "$work/nowhere: Invalid filename." "$work/nowhere/month.csv"
mkdir "$work/folder.csv"
csv_case "CSV is a folder" "$work/folder.csv: File access denied." "$work/folder.csv"
if [ $perms = yes ]; then
    cp "$work/small.csv" "$work/unreadable.csv" && own "$work/unreadable.csv"
    chmod 000 "$work/unreadable.csv"
    csv_case "unreadable CSV" "$work/unreadable.csv: File access denied." "$work/unreadable.csv"
else
    skip "unreadable CSV" "$why"
fi

# A command only reads its input: an archive the user may read but not write
# (read-only media, another user's file) imports, and a read-only
# spotlane.dat scans.
fresh "read-only inputs"
if [ $perms = yes ]; then
    cp "$work/small.csv" "$work/read-only.csv"
    chmod 444 "$work/read-only.csv"
    chmod 644 "$dir/spotlane.dat"
    works "read-only CSV" user_cli -C "$dir" import "$work/read-only.csv"
    check "read-only CSV: records" same "$(same "$work/small/spotlane.dat" "$dir/spotlane.dat")"
    chmod 444 "$dir/spotlane.dat"
    works "read-only spotlane.dat, scan" user_cli -C "$dir" scan
    check "read-only spotlane.dat, scan: report" same \
        "$(same "$work/small/spotlane.txt" "$dir/spotlane.txt")"
    chmod 644 "$dir/spotlane.dat"
else
    skip "read-only inputs" "$why"
fi

# spotlane.dat cannot be created: nothing is written, an old file stays.
fresh "read-only spotlane.dat, import"
if [ $perms = yes ]; then
    chmod 444 "$dir/spotlane.dat"
    fails "read-only spotlane.dat, import" "$dir/spotlane.dat: File access denied." user_cli -C "$dir" import "$work/small.csv"
    check "read-only spotlane.dat, import: untouched" same "$(same "$work/small/spotlane.dat" "$dir/spotlane.dat")"
    chmod 644 "$dir/spotlane.dat"
    works "read-only spotlane.dat, import" user_cli -C "$dir" import "$work/small.csv"
else
    skip "read-only spotlane.dat, import" "$why"
fi

fresh "spotlane.dat is a folder, import"
rm "$dir/spotlane.dat" && mkdir "$dir/spotlane.dat"
fails "spotlane.dat is a folder, import" "$dir/spotlane.dat: File access denied." user_cli -C "$dir" import "$work/small.csv"
check "spotlane.dat is a folder, import: still a folder" yes "$([ -d "$dir/spotlane.dat" ] && echo yes)"
rmdir "$dir/spotlane.dat"
works "spotlane.dat is a folder, import" user_cli -C "$dir" import "$work/small.csv"

fresh "read-only folder, import"
if [ $perms = yes ]; then
    rm "$dir/spotlane.dat" && chmod 555 "$dir"
    fails "read-only folder, import" "$dir/spotlane.dat: File access denied." user_cli -C "$dir" import "$work/small.csv"
    check "read-only folder, import: no spotlane.dat" missing "$(exists "$dir/spotlane.dat")"
    chmod 755 "$dir"
    works "read-only folder, import" user_cli -C "$dir" import "$work/small.csv"
else
    skip "read-only folder, import" "$why"
fi

# The scan cannot open its files: an old report stays as it was.
report_state() {
    if [ -d "$dir/spotlane.txt" ]; then
        echo folder
    elif [ -f "$dir/spotlane.txt" ]; then
        cmp -s "$work/old.txt" "$dir/spotlane.txt" && echo "old report" || echo changed
    else
        echo none
    fi
}
scan_case() { # scan_case NAME FILE MESSAGE BREAK REPAIR REPORT_LEFT: FILE is the one named
    local name=$1 file=$2 message=$3 break=$4 repair=$5 left=$6
    fresh "$name"
    eval "$break"
    fails "$name" "$dir/$file: $message" user_cli -C "$dir" scan
    check "$name: report left" "$left" "$(report_state)"
    eval "$repair"
    works "$name" user_cli -C "$dir" scan
    check "$name: report of the next scan" same "$(same "$work/small/spotlane.txt" "$dir/spotlane.txt")"
}
scan_case "missing spotlane.dat" spotlane.dat "File not found. Import a monthly archive first." \
    'rm "$dir/spotlane.dat"' 'cp "$work/small/spotlane.dat" "$dir"; own "$dir"' "old report"
scan_case "spotlane.dat is a folder, scan" spotlane.dat "File access denied." \
    'rm "$dir/spotlane.dat"; mkdir "$dir/spotlane.dat"' \
    'rmdir "$dir/spotlane.dat"; cp "$work/small/spotlane.dat" "$dir"; own "$dir"' "old report"
scan_case "spotlane.txt is a folder" spotlane.txt "File access denied." \
    'rm "$dir/spotlane.txt"; mkdir "$dir/spotlane.txt"' 'rmdir "$dir/spotlane.txt"' folder
if [ $perms = yes ]; then
    scan_case "read-only spotlane.txt" spotlane.txt "File access denied." \
        'chmod 444 "$dir/spotlane.txt"' 'chmod 644 "$dir/spotlane.txt"' "old report"
    scan_case "read-only folder, scan" spotlane.txt "File access denied." \
        'rm "$dir/spotlane.txt"; chmod 555 "$dir"' 'chmod 755 "$dir"' none
else
    skip "read-only spotlane.txt" "$why"
    skip "read-only folder, scan" "$why"
fi

# ---- a disk that fills up --------------------------------------------------

# The records written before the failure are whole, they are those of the
# first lines, and a later scan reads them: its report is that of an import
# of just those lines.
records_kept() { # records_kept NAME FOLDER
    local size
    size=$(stat -c %s "$2/spotlane.dat")
    check "$1: whole records" 0 $((size % 19))
    check "$1: some records" yes "$([ "$size" -gt 0 ] && echo yes)"
    check "$1: records of the first lines" same \
        "$(cmp -s -n "$size" "$work/ref/spotlane.dat" "$2/spotlane.dat" && echo same || echo differs)"
    "$cli" -C "$2" scan --stdout >"$work/after.txt" 2>"$work/err"
    check "$1: a later scan works" "0 " "$? $(messages "$work/err")"
    prefix_report $((size / 19)) >"$work/expected.txt"
    check "$1: a later scan reads them" same "$(same "$work/expected.txt" "$work/after.txt")"
}

# A file size limit (any user): write fails with EFBIG once the file is 1 MiB.
mkdir "$work/limit"
fails "file size limit" "Disk full." \
    bash -c 'ulimit -f 1024 && exec env --default-signal=XFSZ "$0" "$@"' "$cli" -C "$work/limit" import "$work/month.csv"
check "file size limit: records up to the limit" $((1048576 / 19 * 19)) "$(stat -c %s "$work/limit/spotlane.dat")"
records_kept "file size limit" "$work/limit"

# A real full file system: a 2 MiB tmpfs that a 2.3 MB record file overflows.
mkdir "$tiny"
if [ "$(id -u)" -ne 0 ]; then
    skip "full tmpfs" "mounting a tmpfs needs root"
elif ! mount -t tmpfs -o size=2m spotlane-test "$tiny" 2>"$work/err"; then
    skip "full tmpfs" "mount failed: $(cat "$work/err")"
else
    head -c 65536 /dev/zero >"$tiny/ballast"
    fails "full tmpfs, import" "Disk full." "$cli" -C "$tiny" import "$work/month.csv"
    fails "full tmpfs, scan" "Disk full." "$cli" -C "$tiny" scan
    rm "$tiny/ballast" "$tiny/spotlane.txt"
    records_kept "full tmpfs" "$tiny"
fi

# ---- no file descriptor left -----------------------------------------------

# Only descriptors 0 to 3 allowed, 3 free: the first file opens, the second
# cannot.
few_fds() {
    bash -c 'for fd in /proc/$$/fd/*; do
                 fd=${fd##*/}; [ "$fd" -gt 2 ] && eval "exec $fd>&-"
             done
             ulimit -n 4 && exec "$0" "$@"' "$cli" "$@"
}
if [ "${SPOTLANE_SANITIZED:-0}" = 1 ]; then
    # UBSan's type checks open a pipe of their own, so a sanitized program
    # fails in its argument parsing instead; the in-process command tests
    # cover these cases under the sanitizers.
    skip "no descriptors" "the sanitizer runtime needs descriptors of its own"
else
    fresh "no descriptors"
    fails "no descriptors, import" "$dir/spotlane.dat: Too many open files." few_fds -C "$dir" import "$work/month.csv"
    check "no descriptors, import: spotlane.dat untouched" same \
        "$(same "$work/small/spotlane.dat" "$dir/spotlane.dat")"
    fails "no descriptors, scan" "$dir/spotlane.txt: Too many open files." few_fds -C "$dir" scan
    check "no descriptors, scan: old report untouched" same "$(same "$work/old.txt" "$dir/spotlane.txt")"
    works "no descriptors, import" "$cli" -C "$dir" import "$work/month.csv"
    works "no descriptors, scan" "$cli" -C "$dir" scan
    check "no descriptors: report of the next scan" same \
        "$(same "$work/ref/spotlane.txt" "$dir/spotlane.txt")"
fi

# ---- output that cannot be written -----------------------------------------

# Standard output and the report are checked to the end: a write that fails
# is an error with exit status 1, never a silent success.
fails_out() { # fails_out NAME MESSAGE OUT COMMAND...: standard output to OUT, or closed
    local name=$1 message=$2 out=$3
    shift 3
    if [ "$out" = closed ]; then
        "$@" >&- 2>"$work/err"
    else
        "$@" >"$out" 2>"$work/err"
    fi
    check "$name: exit status" 1 "$?"
    check "$name: message" "spotlane-cli: $message" "$(cat "$work/err")"
}
fresh "output"
fails_out "report to a full standard output" "Disk full." /dev/full "$cli" -C "$dir" scan --stdout
check "report to a full standard output: report file complete" same \
    "$(same "$work/small/spotlane.txt" "$dir/spotlane.txt")"
fails_out "report to a closed standard output" "I/O error 9." closed "$cli" -C "$dir" scan --stdout
# A command started with standard output closed, that writes nothing there,
# succeeds: no file it opens takes the place of the closed descriptor.
mkdir "$work/closed"
"$cli" -C "$work/closed" import "$work/small.csv" >&- 2>"$work/err"
check "import with standard output closed" "0 " "$? $(messages "$work/err")"
check "import with standard output closed: records" same \
    "$(same "$work/small/spotlane.dat" "$work/closed/spotlane.dat")"
"$cli" -C "$work/closed" scan >&- 2>"$work/err"
check "scan with standard output closed" "0 " "$? $(messages "$work/err")"
check "scan with standard output closed: report" same \
    "$(same "$work/small/spotlane.txt" "$work/closed/spotlane.txt")"
"$cli" -C "$work/closed" import - <&- 2>"$work/err"
check "import of a closed standard input" "1 spotlane-cli: I/O error 9." "$? $(cat "$work/err")"
fails_out "version to a full standard output" "Disk full." /dev/full "$cli" --version
fails_out "help to a full standard output" "Disk full." /dev/full "$cli" --help
ln -s /dev/full "$work/full.txt"
fresh "report file on a full device"
rm "$dir/spotlane.txt" && ln -s "$work/full.txt" "$dir/spotlane.txt"
fails "report file on a full device" "Disk full." "$cli" -C "$dir" scan

# ---- another command at work in the same folder ----------------------------

# An import holds spotlane.dat exclusively for its whole run, a scan shares
# it, and a scan holds its report exclusively. A command that meets a lock it
# cannot share fails at once and writes nothing; flock(1) holds the lock here
# while the command runs.
lock_case() { # lock_case NAME FLOCK_OPTION FILE COMMAND...
    local name=$1 lock=$2 file=$3
    shift 3
    fresh "$name"
    fails "$name" "File is in use by another command." flock "$lock" "$dir/$file" "$cli" -C "$dir" "$@"
    check "$name: spotlane.dat untouched" same "$(same "$work/small/spotlane.dat" "$dir/spotlane.dat")"
    check "$name: old report untouched" same "$(same "$work/old.txt" "$dir/spotlane.txt")"
    works "$name" "$cli" -C "$dir" "$@"
}
lock_case "import while an import runs" -x spotlane.dat import "$work/month.csv"
lock_case "import while a scan runs" -s spotlane.dat import "$work/month.csv"
lock_case "scan while an import runs" -x spotlane.dat scan
lock_case "scan while a scan writes the report" -x spotlane.txt scan
fresh "scan while a scan runs"
works "scan while a scan runs" flock -s "$dir/spotlane.dat" "$cli" -C "$dir" scan
check "scan while a scan runs: report" same "$(same "$work/small/spotlane.txt" "$dir/spotlane.txt")"

# ---- damaged input ---------------------------------------------------------

# A record file with a partial last record: every whole record is read, and
# the report holds its opening lines only.
mkdir "$work/partial"
cp "$work/small/spotlane.dat" "$work/partial/"
printf 'partial' >>"$work/partial/spotlane.dat"
cp "$work/partial/spotlane.dat" "$work/partial.dat"
fails "partial record" "Read beyond end of file." "$cli" -C "$work/partial" scan
check "partial record: opening lines only" "$(head -n 6 "$work/small/spotlane.txt")" \
    "$(cat "$work/partial/spotlane.txt")"
check "partial record: spotlane.dat untouched" same "$(same "$work/partial.dat" "$work/partial/spotlane.dat")"
truncate -s $((2000 * 19)) "$work/partial/spotlane.dat"
works "partial record" "$cli" -C "$work/partial" scan

# A bad integer in line 2501: the records of the 2500 lines before it stay,
# and a scan reads them.
mkdir "$work/bad"
{
    head -n 2500 "$work/month.csv"
    sed -n 2501p "$work/month.csv" | awk -F, -v OFS=, '{ $5 = "abc"; print }'
    tail -n +2502 "$work/month.csv"
} >"$work/bad.csv"
fails "bad integer" "$work/bad.csv, line 2501: 'abc' is not a valid integer value." "$cli" -C "$work/bad" import "$work/bad.csv"
check "bad integer: records of the lines before it" $((2500 * 19)) "$(stat -c %s "$work/bad/spotlane.dat")"
records_kept "bad integer" "$work/bad"

# A download cut short: the month's .csv.gz ends in the middle. The records
# of the whole lines before the cut stay, and a scan reads them.
gzip -c "$work/month.csv" | head -c 300000 >"$work/cut.csv.gz"
mkdir "$work/cut" "$work/cut-stdin"
kept="11986 spots kept, up to day 4."
fails "truncated download" "$work/cut.csv.gz: The compressed data ends early; $kept" "$cli" -C "$work/cut" import "$work/cut.csv.gz"
records_kept "truncated download" "$work/cut"
fails "truncated download, standard input" "standard input: The compressed data ends early; $kept" \
    "$cli" -C "$work/cut-stdin" import - <"$work/cut.csv.gz"
check "truncated download, standard input: the same records" same \
    "$(same "$work/cut/spotlane.dat" "$work/cut-stdin/spotlane.dat")"
# A full disk during the import of a .csv.gz: the disk's message, not a
# check of the archive's rest, and the inflating thread stops where it is.
gzip -c "$work/month.csv" >"$work/month.csv.gz"
mkdir "$work/limit-gz"
fails "file size limit, .csv.gz" "Disk full." \
    bash -c 'trap "" XFSZ; ulimit -f 1024 && exec "$0" "$@"' "$cli" -C "$work/limit-gz" import "$work/month.csv.gz"
check "file size limit, .csv.gz: records up to the limit" same \
    "$(same "$work/limit/spotlane.dat" "$work/limit-gz/spotlane.dat")"

finish
