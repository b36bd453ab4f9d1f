#!/bin/bash
# The import of a month as it is published, gzip-compressed or zipped, against
# the import of the same month as plain CSV: the same records from every
# container a tool makes, read from a file and from standard input. Cut data
# ends with "The compressed data ends early" and the records of its whole
# lines; damaged data with "Compressed data is damaged" and only the records
# of the members whose CRC-32 passed. bzip2, xz and zstd files are refused
# with the record file untouched.
# usage: cli_compressed_test.sh SPOTLANE_CLI SPOTLANE_GEN_MONTH
set -u
. "$(dirname "$0")/../support/check.sh"

cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

for tool in gzip pigz zip bzip2 xz zstd; do
    if ! command -v $tool >/dev/null; then
        skip "compressed input" "no $tool (scripts/install-deps installs it)"
        finish
        exit
    fi
done

# A month of 20,000 lines, and its records imported as plain CSV.
"$2" --lines 20000 --seed 11 --out month.csv || exit 1
lines=20000
mkdir ref
"$cli" -C ref import "$work/month.csv" || exit 1

records() { echo $(($(stat -c %s "$1/spotlane.dat") / 19)); }

# imported FILE [-]: imports FILE (with -, through a pipe on standard input) into a
# fresh folder out/; the exit status and the message in $status, $message,
# the message without the input's name that opens it and without the note of
# what was kept (after "; "), which is in $note.
imported() {
    rm -rf out && mkdir out
    if [ "${2:-}" = - ]; then
        cat "$1" | "$cli" -C out import - 2>err
    else
        "$cli" -C out import "$work/$1" 2>err
    fi
    status=$?
    message=$(messages err | sed -E "s#^spotlane-cli: (standard input|$work/$1)(, line [0-9]+)?: #spotlane-cli: #")
    note=
    if [[ $message == *"; "* ]]; then
        note=${message#*; }
        message=${message%%; *}.
    fi
}

# Whether out/ holds exactly the first N records of the plain import.
first_records() { # first_records N
    [ "$(stat -c %s out/spotlane.dat)" -eq $(($1 * 19)) ] &&
        cmp -s -n $(($1 * 19)) out/spotlane.dat ref/spotlane.dat && echo yes || echo "no ($(records out))"
}

# ---- every container gives the plain import's records ----------------------

gzip -1 -c month.csv >level1.csv.gz
gzip -9 -c month.csv >level9.csv.gz
head -n 7000 month.csv | gzip >first.gz
tail -n +7001 month.csv | gzip >second.gz
gzip -c </dev/null >empty.gz
cat first.gz second.gz >two-members.csv.gz
cat first.gz empty.gz second.gz empty.gz >empty-member.csv.gz
pigz -p 2 -b 128 -c month.csv >pigz.csv.gz
# No common tool writes an extra field or the header's own CRC-16: a header
# made by hand, with both, a name and a comment, before gzip's data. The
# CRC-32 of the header is the one gzip puts in the trailer of its bytes.
printf '\x1f\x8b\x08\x1e\0\0\0\0\0\x03\x04\0AB\0\0month.csv\0hi\0' >header
gzip -c header | tail -c 8 | head -c 2 >header-crc
{ cat header header-crc && gzip -9 -n -c <month.csv | tail -c +11; } >full-header.csv.gz
zip -q plain.zip month.csv
zip -q -fd descriptor.zip month.csv
zip -q -fz zip64.zip month.csv
zip -q -fd -fz zip64-descriptor.zip month.csv
zip -q -0 stored.zip month.csv
# Long enough to be deflated: skipping it by the wrong size shows.
seq -f 'Read me first, line %g' 300 >README
zip -q readme-first.zip README month.csv
zip -q -fd readme-first-descriptor.zip README month.csv
cp month.csv MONTH.CSV && zip -q upper-case.zip README MONTH.CSV
zip -q readme-only.zip README
# zip writing to a pipe makes a streamed archive: data descriptors, sizes
# unknown in the local header, the member named "-".
zip -q - - <month.csv | cat >streamed.zip

for f in level1.csv.gz level9.csv.gz two-members.csv.gz empty-member.csv.gz pigz.csv.gz \
    full-header.csv.gz \
    plain.zip descriptor.zip zip64.zip zip64-descriptor.zip stored.zip readme-first.zip \
    readme-first-descriptor.zip upper-case.zip streamed.zip; do
    imported "$f"
    check "$f: imported" "0 " "$status $message"
    check "$f: the plain import's records" yes "$(first_records $lines)"
done
# A pipe reads the same.
for f in level9.csv.gz two-members.csv.gz pigz.csv.gz descriptor.zip zip64.zip stored.zip \
    readme-first-descriptor.zip; do
    imported "$f" -
    check "$f from standard input: imported" "0 " "$status $message"
    check "$f from standard input: the plain import's records" yes "$(first_records $lines)"
done
check "the README before the CSV is deflated" yes \
    "$(unzip -v readme-first.zip | grep -q 'Defl.* README$' && echo yes)"
# Without a .csv member the first member is read: here a README, which its
# first line shows to be no spot archive.
imported readme-only.zip
check "zip without a .csv member: its first member" \
    "1 spotlane-cli: readme-only.zip is not a WSPR spot archive: its first line is 'Read me first, line 1'" \
    "$status $message"

# A .gz whose first bytes come in a write of their own: the format is told
# by the first 4 bytes however the pipe delivers them.
rm -rf out && mkdir out
{ head -c 1 level9.csv.gz && sleep 0.2 && tail -c +2 level9.csv.gz; } |
    "$cli" -C out import - 2>err
check ".gz whose first write on the pipe is 1 byte" "0 yes" "$? $(first_records $lines)"

# The inflater reads a few bytes ahead, and may have inflated a stream's end
# before the call that hands it out: members that end in every such place,
# 2,000 of them in a month of 200,000 lines, and a stream that ends a little
# past an edge of the 1 MiB pieces of output.
"$2" --lines 200000 --seed 12 --out big.csv || exit 1
mkdir big-ref
"$cli" -C big-ref import "$work/big.csv" || exit 1
split -l 100 --filter='gzip -1' big.csv >big-members.csv.gz
imported big-members.csv.gz
check "200,000 lines in 2,000 members" "0 same" \
    "$status $message$(cmp -s out/spotlane.dat big-ref/spotlane.dat && echo same)"
# Members of every kind by turns: fast, best, stored, and an empty one before
# a default one; where a member ends, ISA-L holds bits of different lengths.
# shellcheck disable=SC2016 # split's filter expands $FILE itself
split -l 97 -a 4 -d --filter='case $FILE in
    *[05]) gzip -1 ;; *[16]) gzip -9 ;; *[27]) pigz -0 ;;
    *) gzip -c </dev/null && gzip -6 ;; esac' big.csv >every-kind.csv.gz
imported every-kind.csv.gz
check "200,000 lines in 2,062 members of every kind" "0 same" \
    "$status $message$(cmp -s out/spotlane.dat big-ref/spotlane.dat && echo same)"
for end in $((1048576 + 10)) $((1048576 + 20000)) $((2097152 + 10)); do
    head -c $end big.csv >edge.csv
    rm -rf edge-ref && mkdir edge-ref
    "$cli" -C edge-ref import "$work/edge.csv" || exit 1
    gzip -c edge.csv >edge.csv.gz
    imported edge.csv.gz
    check "a stream ending at output byte $end" "0 same" \
        "$status $message$(cmp -s out/spotlane.dat edge-ref/spotlane.dat && echo same)"
done

# The file is read in pieces of 256 KiB, and the inflater reads a few bytes
# past the end of the deflate data: a trailer that begins in one piece and
# ends in the next, or lies wholly in the next. A long name in the header
# moves the end of the data to each place around the edge.
head -n 5000 month.csv >quarter.csv
mkdir quarter
"$cli" -C quarter import "$work/quarter.csv" || exit 1
gzip -9 -n -c <quarter.csv | tail -c +11 >quarter.deflate
data=$(stat -c %s quarter.deflate) # the deflate data and the 8-byte trailer
edge=0
for end in $(seq $((262144 - 12)) $((262144 + 4))); do
    name=$((end - (data - 8) - 11))
    { printf '\x1f\x8b\x08\x08\0\0\0\0\0\x03' && head -c $name /dev/zero | tr '\0' a &&
        printf '\0' && cat quarter.deflate; } >edge.csv.gz
    imported edge.csv.gz
    [ "$status $message" = "0 " ] && cmp -s out/spotlane.dat quarter/spotlane.dat &&
        edge=$((edge + 1))
done
check "a trailer around the edge of a 256 KiB piece" 17 "$edge"

# ---- archives that cannot be read ------------------------------------------

unsupported() { # unsupported NAME FILE [-]
    imported "$2" "${3:-}"
    check "$1: exit status" 1 "$status"
    check "$1: message" "spotlane-cli: Unsupported zip archive." "$message"
    check "$1: no record" 0 "$(records out)"
}
zip -q -P secret encrypted.zip month.csv
unsupported "encrypted member" encrypted.zip
if zip -q -Z bzip2 bzip2.zip month.csv 2>/dev/null; then
    unsupported "bzip2 member" bzip2.zip
else
    skip "bzip2 member" "this zip cannot write bzip2"
fi
zip -q nothing.zip README && zip -q -d nothing.zip README
unsupported "archive without members" nothing.zip
# Through a pipe the first member cannot be read again once it was passed.
unsupported "pipe, no .csv member after the first" readme-only.zip -

# Stored members with a data descriptor: their end cannot be found.
zip -q -0 -fd stored-descriptor.zip month.csv
# zip rewrites a member it adds to, so the stored README's entry goes in
# front of a deflated CSV's archive by hand (the central directory is not read).
zip -q -0 -fd stored-readme.zip README
central=$(grep -obUaP 'PK\x01\x02' stored-readme.zip | head -n 1 | cut -d: -f1)
{ head -c "$central" stored-readme.zip && cat plain.zip; } >stored-readme-descriptor.zip
unsupported "stored CSV with a data descriptor" stored-descriptor.zip
unsupported "stored member with a data descriptor before the CSV" stored-readme-descriptor.zip

# ---- other compression formats, empty input ---------------------------------

# Refused by their first bytes, before the record file is touched; the
# message names the format and those that are read.
for format in bzip2:bz2 xz:xz zstd:zst; do
    tool=${format%%:*} suffix=${format#*:}
    $tool -c month.csv >"month.csv.$suffix"
    for from in file pipe; do
        rm -rf out && mkdir out && cp ref/spotlane.dat out/
        if [ $from = pipe ]; then
            "$cli" -C out import - <"month.csv.$suffix" 2>err
        else
            "$cli" -C out import "$work/month.csv.$suffix" 2>err
        fi
        check "$tool, $from" "1 spotlane-cli: The file is compressed with $tool, which cannot be read: use the plain CSV, a gzip file or a zip archive." \
            "$? $(cat err)"
        check "$tool, $from: the record file untouched" yes \
            "$(cmp -s out/spotlane.dat ref/spotlane.dat && echo yes)"
    done
done
# An empty input is an empty import, whatever its name.
for name in empty.csv empty.csv.gz empty.zip empty.csv.bz2; do
    : >"$name"
    rm -rf out && mkdir out && cp ref/spotlane.dat out/
    "$cli" -C out import "$work/$name" 2>err
    check "0-byte $name: an empty import" "0  0" "$? $(messages err) $(stat -c %s out/spotlane.dat)"
done

# ---- damaged data ----------------------------------------------------------

# flip FILE OFFSET [MASK]: changes one byte of FILE in place (by 0x55 unless
# MASK says otherwise).
flip() {
    local byte
    byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    printf "$(printf '\\%03o' $((byte ^ ${3:-0x55})))" |
        dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# The whole lines the damaged gzip file still gives before its first wrong
# byte, by gzip's own reading.
good_lines() { # good_lines DAMAGED.gz
    local differ
    differ=$(gzip -dc "$1" 2>/dev/null | cmp - month.csv 2>/dev/null | awk '{ print $5 }' | tr -d ,)
    if [ -z "$differ" ]; then
        gzip -dc "$1" 2>/dev/null | wc -l
    else
        gzip -dc "$1" 2>/dev/null | head -c $((differ - 1)) | wc -l
    fi
}

# The day of record N of out/.
day_of() { od -An -tu1 -j $(($1 * 19 - 18)) -N1 out/spotlane.dat | tr -d ' '; }

# A cut archive: the records of its whole lines, up to the last one's day.
cut_off() { # cut_off NAME FILE EXPECTED_RECORDS [-]
    imported "$2" "${4:-}"
    check "$1: exit status" 1 "$status"
    check "$1: message" "spotlane-cli: The compressed data ends early." "$message"
    check "$1: the records of the whole lines before the cut" yes "$(first_records "$3")"
    if [ "$3" -eq 0 ]; then
        check "$1: what was kept" "no spots kept." "$note"
    else
        check "$1: what was kept" "$3 spots kept, up to day $(day_of "$3")." "$note"
    fi
}

# Damaged data: only the records of the members before the damaged one.
damaged() { # damaged NAME FILE EXPECTED_RECORDS [-]
    imported "$2" "${4:-}"
    check "$1: exit status" 1 "$status"
    check "$1: message" "spotlane-cli: Compressed data is damaged." "$message"
    check "$1: the records of the members before it" yes "$(first_records "$3")"
    if [ "$3" -eq 0 ]; then
        check "$1: what was kept" "nothing of it kept." "$note"
    else
        check "$1: what was kept" \
            "the $3 spots of the members before it kept, up to day $(day_of "$3")." "$note"
    fi
}

size=$(stat -c %s level9.csv.gz)
for cut in 2 5 20 2000 $((size / 2)) $((size - 8)) $((size - 5)) $((size - 1)); do
    head -c $cut level9.csv.gz >cut.gz
    cut_off "gzip cut after $cut bytes" cut.gz "$(good_lines cut.gz)"
done
head -c $(($(stat -c %s first.gz) + 30)) two-members.csv.gz >cut.gz
cut_off "gzip cut in its second member" cut.gz "$(good_lines cut.gz)"
cut_off "gzip cut in its second member, from standard input" cut.gz "$(good_lines cut.gz)" -

# The gzip header's method, the data, the CRC and the length: nothing of the
# member is kept, also where the lines before the damage still convert.
for place in "method:2" "data:$((size / 3))" "CRC:$((size - 8))" "length:$((size - 2))"; do
    cp level9.csv.gz flipped.gz
    flip flipped.gz "${place#*:}"
    damaged "gzip, flipped ${place%%:*} byte" flipped.gz 0
done
cp full-header.csv.gz flipped.gz
flip flipped.gz "$(stat -c %s header)"
damaged "gzip, flipped header CRC" flipped.gz 0
# Damage in the second member keeps the first member's records, whatever the
# damage garbled before its CRC-32 found it.
for place in "data:$(($(stat -c %s first.gz) + $(stat -c %s second.gz) / 2))" \
    "CRC:$(($(stat -c %s two-members.csv.gz) - 8))"; do
    cp two-members.csv.gz flipped.gz
    flip flipped.gz "${place#*:}"
    damaged "two members, flipped ${place%%:*} byte of the second" flipped.gz 7000
done
cp two-members.csv.gz flipped.gz
flip flipped.gz $(($(stat -c %s two-members.csv.gz) - 8))
damaged "two members, damaged second, from standard input" flipped.gz 7000 -
# Stored blocks: a bit flipped in the last digit of a line's S/N makes
# another number, which only the CRC-32 finds, 10,000 lines later.
pigz -0 -n -c month.csv >stored.csv.gz
line=$(sed -n 10001p month.csv)
snrEnd=$(($(echo "$line" | cut -d, -f1-5 | wc -c) - 2))
at=$(grep -obUaF "$line" stored.csv.gz | head -n 1 | cut -d: -f1)
cp stored.csv.gz flipped.gz
flip flipped.gz $((at + snrEnd)) 0x01
check "stored blocks: the S/N flipped to another number" yes \
    "$(gzip -dc flipped.gz 2>/dev/null | sed -n 10001p | cut -d, -f5 | grep -q '^-\?[0-9][0-9]*$' &&
        [ "$(gzip -dc flipped.gz 2>/dev/null | sed -n 10001p)" != "$line" ] && echo yes)"
damaged "stored blocks, a line's S/N flipped" flipped.gz 0
# A line that fails to convert in damaged data may be the damage's work: the
# damage is reported, found after it; in sound data the line's own error.
{ head -n 4 month.csv && echo "1,1583024400,C,FN42ab,abc,1,C,JO62,37,0,1,1,14" &&
    tail -n +6 month.csv; } | gzip >bad-line.csv.gz
imported bad-line.csv.gz
check "sound .gz, bad line" "1 spotlane-cli: 'abc' is not a valid integer value." \
    "$status $message"
check "sound .gz, bad line: the records before it" yes "$(first_records 4)"
cp bad-line.csv.gz flipped.gz
flip flipped.gz $(($(stat -c %s flipped.gz) - 8))
damaged "damaged .gz, bad line before the damage is found" flipped.gz 0
# The damage found 16 MB after the bad line, many pieces of read-ahead later.
{ head -n 4 big.csv && echo "1,1583024400,C,FN42ab,abc,1,C,JO62,37,0,1,1,14" &&
    tail -n +6 big.csv; } | gzip -1 >big-bad-line.csv.gz
flip big-bad-line.csv.gz $(($(stat -c %s big-bad-line.csv.gz) - 8))
imported big-bad-line.csv.gz
check "damaged .gz, bad line megabytes before the damage" \
    "1 spotlane-cli: Compressed data is damaged. nothing of it kept. 0" \
    "$status $message $note $(stat -c %s out/spotlane.dat)"
printf 'junk' | cat level9.csv.gz - >junk.gz
damaged "gzip followed by junk" junk.gz $lines

# zip: cut inside the data, inside the descriptor; flipped CRC and sizes in
# the local header and in the descriptor, and a flipped data byte. A cut
# keeps the whole lines before it, damage nothing of the member.
zsize=$(stat -c %s descriptor.zip)
descriptor=$(grep -obUaP 'PK\x07\x08' descriptor.zip | head -n 1 | cut -d: -f1)
for cut in 30 $((zsize / 2)) $((descriptor + 6)); do
    head -c $cut descriptor.zip >cut.zip
    imported cut.zip
    cut_off "zip cut after $cut bytes" cut.zip "$(records out)"
done
check "zip cut before the descriptor: every line read" $lines "$(records out)"
for place in "plain.zip:CRC:14" "plain.zip:compressed size:18" "plain.zip:size:22" \
    "descriptor.zip:CRC:$((descriptor + 4))" "descriptor.zip:size:$((descriptor + 12))" \
    "stored.zip:CRC:14" "plain.zip:data byte:$(($(stat -c %s plain.zip) / 3))"; do
    file=${place%%:*} rest=${place#*:}
    cp "$file" flipped.zip
    flip flipped.zip "${rest#*:}"
    damaged "$file, flipped ${rest%%:*}" flipped.zip 0
done
damaged "plain.zip, flipped data byte, from standard input" flipped.zip 0 -

finish
