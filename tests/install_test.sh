#!/bin/bash
# The installed program as a desktop and a packager see it: the tree that
# `cmake --install` puts into a DESTDIR, its desktop entry, AppStream data,
# man pages and completion, the window started through its desktop entry, and
# the Debian package built from the same rules, unpacked into a throw-away
# root and run there.
# usage: install_test.sh BUILD_DIR DATA_DIR APP_ID VERSION
# Environment: CMAKE and CPACK, the build's own cmake and cpack.
set -u
. "$(dirname "$0")/support/check.sh"

build=$1
data=$2
app_id=$3
version=$4
work=$(mktemp -d)
window_pid=""
trap '[ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null; rm -rf "$work"' EXIT

root=$work/root
usr=$root/usr
share=$usr/share
desktop=$share/applications/$app_id.desktop

# The option names (-C, --loc1, ...) and subcommand names of a program's
# --help, its subcommands' help included.
help_names() { # PROGRAM
    local sub
    "$1" --help | awk '/^[A-Z][a-z]*:$/ { section = $1; next }
        section == "Options:" && /^ +-/ { n = split($1, w, ","); for (i = 1; i <= n; i++) print w[i] }
        section == "Subcommands:" && /^ +[a-z]/ { print $1 }'
    for sub in $("$1" --help | awk '/^[A-Z][a-z]*:$/ { s = $1; next } s == "Subcommands:" && NF { print $1 }'); do
        "$1" "$sub" --help | awk '/^[A-Z][a-z]*:$/ { section = $1; next }
            section == "Options:" && /^ +-/ { n = split($1, w, ","); for (i = 1; i <= n; i++) print w[i] }'
    done
}

# The names a man page describes: the options in its tags (the line after
# .TP), and the commands of its COMMANDS section.
man_names() { # PAGE
    awk '/^\.SH/ { section = $2; tag = 0; next }
        tag { line = $0; sub(/^\.[A-Z]+ */, "", line); gsub(/\\-/, "-", line); gsub(/[",]/, " ", line)
              n = split(line, w, " ")
              for (i = 1; i <= n; i++) if (w[i] ~ /^--?[A-Za-z0-9]/) print w[i]
              if (section == "COMMANDS" && w[1] !~ /^-/) print w[1]
              tag = 0; next }
        /^\.TP/ { tag = 1 }' "$1"
}

# Both ways: every name of --help in the page, every name of the page in --help.
check_man_matches_help() { # PAGE PROGRAM
    help_names "$2" | sort -u >"$work/help-names"
    man_names "$1" | sort -u >"$work/man-names"
    check "$(basename "$1"): options of --help missing from the page" "" \
        "$(comm -23 "$work/help-names" "$work/man-names" | tr '\n' ' ')"
    check "$(basename "$1"): options of the page unknown to --help" "" \
        "$(comm -13 "$work/help-names" "$work/man-names" | tr '\n' ' ')"
}

# --- the installed tree ------------------------------------------------------
DESTDIR=$root "$CMAKE" --install "$build" --prefix /usr >"$work/install.log" 2>&1
check "cmake --install into DESTDIR" 0 "$?"
for file in bin/spotlane bin/spotlane-cli share/applications/$app_id.desktop \
    share/metainfo/$app_id.metainfo.xml share/man/man1/spotlane.1 share/man/man1/spotlane-cli.1 \
    share/doc/spotlane/wsprexpl.txt share/doc/spotlane/README.md share/doc/spotlane/copyright \
    share/bash-completion/completions/spotlane-cli \
    share/icons/hicolor/scalable/apps/$app_id.svg; do
    check "installed $file" yes "$([ -s "$usr/$file" ] && echo yes)"
done
for size in 16 32 48 64 128 256; do
    check "icon of $size pixels" "PNG image data, $size x $size" \
        "$(file -b "$share/icons/hicolor/${size}x$size/apps/$app_id.png" | cut -d, -f1,2)"
done
check "spotlane-cli's picture module in a folder of the library folder" yes \
    "$(find "$usr/lib" -path '*/spotlane/spotlane-heatmap.so' | grep -q . && echo yes)"
check "scalable icon" "SVG Scalable Vector Graphics image" \
    "$(file -b "$share/icons/hicolor/scalable/apps/$app_id.svg")"
check "nothing outside the prefix" usr "$(ls "$root")"
check "installed spotlane-cli --version" "spotlane-cli $version" "$("$usr/bin/spotlane-cli" --version)"
check "installed spotlane --version" "spotlane $version" "$("$usr/bin/spotlane" --version)"

# --- desktop entry and AppStream data ----------------------------------------
desktop-file-validate "$desktop" >"$work/validate" 2>&1
check "desktop-file-validate" "0 " "$? $(grep -v ': hint: ' "$work/validate")"
grep ': hint: ' "$work/validate"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
check "Exec names no path" "spotlane --desktop" "$exec_line"
check "the entry's icon is installed" "$app_id" "$(sed -n 's/^Icon=//p' "$desktop")"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >"$work/validate" 2>&1
check "appstreamcli validate" "0" "$?"
appstreamcli validate-tree --no-net "$root" >>"$work/validate" 2>&1
check "appstreamcli validate-tree" "0" "$?"
grep -v -e '^$' -e 'Validation was successful' "$work/validate"

# --- man pages ----------------------------------------------------------------
for page in spotlane spotlane-cli; do
    MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1" >/dev/null 2>"$work/man-err"
    check "man -l $page.1 renders without warnings" "0 " "$? $(cat "$work/man-err")"
    check_man_matches_help "$share/man/man1/$page.1" "$usr/bin/$page"
done
# The pages keep up with what the programs do: the window's page names the
# buttons of the report and library windows, and spotlane-cli's says that it
# reads the compressed archives itself.
named() { # PAGE TEXT...: the texts the rendered page holds
    local page=$1 text
    shift
    for text in "$@"; do
        MANWIDTH=200 man -l "$share/man/man1/$page.1" 2>/dev/null | grep -qF -- "$text" &&
            printf '%s|' "$text"
    done
}
buttons=("Save picture..." "Copy" "Months..." "Add archives..." "Scan range")
check "spotlane(1) names the buttons of its windows" "$(printf '%s|' "${buttons[@]}")" \
    "$(named spotlane "${buttons[@]}")"
check "spotlane-cli(1) reads .csv.gz and .zip, no zcat" ".csv.gz|.zip|" \
    "$(named spotlane-cli .csv.gz .zip zcat)"

# --- bash completion ------------------------------------------------------------
completions() { # WORDS...: what the completion offers for the last word
    bash -c '. /usr/share/bash-completion/bash_completion
        . "$0"
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _spotlane_cli spotlane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        [ ${#COMPREPLY[@]} -gt 0 ] && printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
        "$share/bash-completion/completions/spotlane-cli" "$@"
}
mkdir -p "$work/months/march"
export PATH="$usr/bin:$PATH"
check "completion of the command" "scan " "$(completions spotlane-cli -C "$work/months" sc)"
check "completion of scan's options" "--loc1 --loc2 " "$(completions spotlane-cli scan --lo)"
check "completion of -C's folder" "$work/months/march " \
    "$(completions spotlane-cli -C "$work/months/m")"
check "no completion of a scan value" "" "$(completions spotlane-cli scan --km1 '')"
touch "$work/months/m.csv" "$work/months/m.csv.gz" "$work/months/m.zip" "$work/months/m.txt"
check "completion of import's archive: plain, compressed, and folders" \
    "$work/months/m.csv $work/months/m.csv.gz $work/months/m.zip $work/months/march " \
    "$(completions spotlane-cli import "$work/months/m")"

# --- the window started through its desktop entry -----------------------------
# As a desktop does: the Exec line's words, the program found on PATH, in the
# user's home. The window must work in its data folder with the explanation.
mkdir -p "$work/home"
read -ra exec_words <<<"$exec_line"
(cd "$work/home" && HOME=$work/home XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen \
    exec "${exec_words[@]}" >"$work/window.log" 2>&1) &
window_pid=$!
for _ in $(seq 100); do
    [ -s "$work/data/spotlane/wsprexpl.txt" ] && break
    sleep 0.1
done
check "menu start: the data folder has wsprexpl.txt" yes \
    "$(cmp -s "$work/data/spotlane/wsprexpl.txt" "$share/doc/spotlane/wsprexpl.txt" && echo yes)"
check "menu start: the window works in the data folder" "$work/data/spotlane" \
    "$(readlink "/proc/$window_pid/cwd")"
kill "$window_pid"
wait "$window_pid" 2>/dev/null
window_pid=""

# --- the Debian package ---------------------------------------------------------
"$CPACK" --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1
check "cpack" 0 "$?"
deb=$work/pkg/spotlane_${version}_$(dpkg --print-architecture).deb
check "package file name" yes "$([ -f "$deb" ] && echo yes)"
check "maintainer filled in" yes "$(dpkg-deb -f "$deb" Maintainer | grep -q '@' && echo yes)"
check "description filled in" yes "$(dpkg-deb -f "$deb" Description | grep -q 'WSPR' && echo yes)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6; do
    check "depends on $lib" yes "$([[ $depends == *"$lib"* ]] && echo yes)"
done
lintian "$deb" >"$work/lintian" 2>&1
check "lintian: no errors" "" "$(grep '^E: ' "$work/lintian")"
# The picture module is private: nothing for ldconfig to do.
check "lintian: no ldconfig call" "" "$(grep -o 'maintscript-calls-ldconfig' "$work/lintian")"
grep '^[EW]: ' "$work/lintian"

# Unpacked into a throw-away root, the packaged program imports and scans.
dpkg-deb -x "$deb" "$work/deb-root"
cli=$work/deb-root/usr/bin/spotlane-cli
check "packaged spotlane-cli --version" "spotlane-cli $version" "$("$cli" --version)"
mkdir "$work/month"
"$cli" -C "$work/month" import "$data/import/path_month.csv" 2>"$work/err"
check "packaged import" "0 " "$? $(messages "$work/err")"
"$cli" -C "$work/month" scan --stdout >"$work/report" 2>"$work/err"
check "packaged scan" "0 " "$? $(messages "$work/err")"
check "packaged scan's report" same \
    "$(cmp -s "$work/report" "$data/import/path_month_report.txt" && echo same)"
# The picture module is found where the package put it, without a display.
DISPLAY= WAYLAND_DISPLAY= "$cli" -C "$work/month" scan --heatmap map.png 2>"$work/err"
check "packaged scan draws a picture" "0 " "$? $(messages "$work/err")"
check "packaged picture is a PNG" "PNG image data" "$(file -b "$work/month/map.png" | cut -d, -f1)"
check "packaged man pages compressed" "spotlane-cli.1.gz spotlane.1.gz" \
    "$(ls "$work/deb-root/usr/share/man/man1" | tr '\n' ' ' | sed 's/ $//')"

finish
