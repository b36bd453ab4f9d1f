#!/bin/bash
# The floors of src/, from the ground up: core/; input/ (the archive's bytes)
# and records/ (the record file and the library of months); import/ (the
# conversion of lines into records); library/ (add), path/ and engine/;
# picture/; the front ends cli/ and window/. A folder includes its own
# headers and those of the floors below it, never one of its own floor or
# above; of the folders side by side only engine/ stands on path/, whose
# answer a server's scan gives. Nothing below picture/ includes Qt. A file
# that breaks this is named with what it includes.
# usage: layers_test.sh SRC_DIR
set -u
. "$(dirname "$0")/support/check.sh"
src=$1

floors=("core" "input records" "import" "library path engine" "picture" "cli window")
sideways=" engine:path "
qt_free="core input records import library path engine"

declare -A floor
for i in "${!floors[@]}"; do
    for folder in ${floors[$i]}; do floor[$folder]=$i; done
done

# Every folder of src/ stands on a floor.
unplaced=""
for dir in "$src"/*/; do
    folder=$(basename "$dir")
    [ -n "${floor[$folder]+set}" ] || unplaced+="$folder/ "
done
check "every folder of src/ has its floor" "" "$unplaced"

# Ours are quoted with their folder ("core/errors.h").
ours='^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/'
for folder in ${floors[*]}; do
    [ -d "$src/$folder" ] || continue
    wrong=""
    while IFS=: read -r file line; do
        header=$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"$line")
        to=${header%%/*}
        [ "$to" == "$folder" ] && continue
        if [ -z "${floor[$to]+set}" ]; then
            wrong+="${file#"$src"/}: $header (no folder of src/); "
        elif [ "${floor[$to]}" -ge "${floor[$folder]}" ] && [[ "$sideways" != *" $folder:$to "* ]]; then
            wrong+="${file#"$src"/}: $header; "
        fi
    done < <(grep -rHE "$ours" "$src/$folder" | sort)
    check "$folder/ includes only the floors below it" "" "$wrong"
done

# Qt's headers are <QtWidgets>, <QString>, <qglobal.h>, ...
qt='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt|Q[A-Z]|q[a-z]+\.h)'
for folder in $qt_free; do
    [ -d "$src/$folder" ] || continue
    check "$folder/ includes no Qt header" "" \
        "$(grep -rEl "$qt" "$src/$folder" | sed "s#^$src/##" | sort | tr '\n' ' ')"
done
finish
