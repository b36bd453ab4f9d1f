#!/bin/bash
# spotlane-cli's picture module is code loaded at run time: only from the
# program's own folder or where it is installed, only of the same build, and
# with every failure named. The program is copied into a folder of its own
# with a stand-in module beside it.
# usage: heat_map_module_test.sh SPOTLANE_CLI REAL_MODULE WITHOUT_CHECK_NAME OTHER_BUILD DRAWING
#        MODULE_DIR (where the module is installed, relative to the prefix)
set -u
. "$(dirname "$0")/../support/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
moduleDir=$6
mkdir -p "$work/bin" "$work/$moduleDir" "$work/month"
cli=$work/bin/spotlane-cli
cp "$1" "$cli"
module=$work/bin/spotlane-heatmap.so
installed=$work/$moduleDir/spotlane-heatmap.so
cannot="spotlane-cli: The picture module could not be loaded:"

printf '1,1583024400,C1,JN18eu,-21,14.0971,C2,EM89bt,37,0,6000,300,14,2.2.2,0\n' \
    >"$work/month/m.csv"
"$cli" -C "$work/month" import m.csv

cp "$3" "$module"
run -C "$work/month" scan --heatmap p.png
check "an entry point missing is named" \
    "1 $cannot it has no entry point spotlane_heat_map_check_name." "$status $err"

cp "$4" "$module"
run -C "$work/month" scan --heatmap p.png
check "another build's module is refused" "1 yes" \
    "$status $([[ $err == "$cannot it belongs to another build (spotlane 0.9.0, heat-map interface 1, not spotlane "* ]] && echo yes || echo "$err")"

# A damaged module beside the program wins over a good one where it is
# installed, and its own failure is told, not that of the one after it.
printf 'not a library\n' >"$module"
cp "$2" "$installed"
run -C "$work/month" scan --heatmap p.png
check "a damaged module's own failure" "1 yes" \
    "$status $([[ $err == "$cannot $module: "* && $err != *"No such file"* ]] && echo yes || echo "$err")"

rm "$module"
run -C "$work/month" scan --heatmap p.png
check "the installed module draws" "0 PNG" "$status $(head -c4 "$work/month/p.png" | tail -c3)"

rm "$installed"
run -C "$work/month" scan --heatmap p.png
check "no module at all" \
    "1 $cannot neither $module nor $installed exists." "$status $err"

# Without /proc the program does not know where it lies: a module in a
# folder relative to the current one must not be loaded instead.
mkdir -p "$work/here/$moduleDir" "$work/here/cwd"
cp "$5" "$work/here/$moduleDir/spotlane-heatmap.so"
cp "$5" "$work/here/cwd/spotlane-heatmap.so"
# The sanitizers' runtimes read /proc themselves, and without it report
# errors of their own.
if [ "${SPOTLANE_SANITIZE:-OFF}" != OFF ]; then
    skip "no module found by a relative path" "the sanitizers need /proc"
elif unshare -Urm true 2>/dev/null; then
    status=$(cd "$work/here/cwd" && unshare -Urm sh -c \
        'mount -t tmpfs none /proc && "$0" -C ../../month scan --heatmap q.png 2>"$1"; echo $?' \
        "$cli" "$work/err")
    check "no module found by a relative path" \
        "1 $cannot the program's own folder is unknown." "$status $(cat "$work/err")"
else
    skip "no module found by a relative path" "no user namespaces here"
fi
finish
