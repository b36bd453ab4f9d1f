#!/bin/bash
# scripts/run builds only what it runs, in a build folder of its own, and
# starts it there: the window with a display; spotlane-cli's import and scan
# without one. The script runs on a copy of itself with cmake, ninja and the
# package installer replaced by stand-ins that log what they are asked and
# "build" stand-in programs, so no real build happens here.
# usage: run_script_test.sh SCRIPTS_DIR [BUILD_DIR]
# With BUILD_DIR (a Ninja build of the project), the targets the script names
# are checked to exist there (the window's only where the build has it).
set -u
. "$(dirname "$0")/support/check.sh"
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

root=$work/root
mkdir -p "$root/scripts" "$root/data" "$work/bin"
cp "$scripts/run" "$root/scripts/run"
printf 'exit 0\n' >"$root/scripts/install-deps"
printf 'explanation\n' >"$root/data/wsprexpl.txt"
log=$work/log

# cmake --build creates a stand-in for every target it is asked for, at the
# place the real build puts it; each logs its arguments and folder.
cat >"$work/bin/cmake" <<'EOF'
#!/bin/bash
echo "cmake $*" >>"$LOG"
echo "-- Could NOT find XKB"
[ -n "${FAIL:-}" ] && [ "$1" = --build ] && echo "error: it broke" && exit 3
[ "$1" = --build ] || exit 0
build=$2
shift 2
while [ $# -gt 0 ] && [ "$1" != --target ]; do shift; done
[ $# -gt 0 ] && shift
for target in "$@"; do
    case $target in
    spotlane) program=$build/src/window/spotlane ;;
    spotlane-cli) program=$build/src/cli/spotlane-cli ;;
    spotlane-gen-month) program=$build/tools/spotlane-gen-month ;;
    *) program=$build/$target ;;
    esac
    mkdir -p "$(dirname "$program")"
    cat >"$program" <<STUB
#!/bin/bash
echo "$target \$* in \$PWD" >>"\$LOG"
[ "$target" = spotlane-gen-month ] && : >"\${@: -1}"
exit 0
STUB
    chmod +x "$program"
done
EOF
printf '#!/bin/bash\necho "ninja $*" >>"$LOG"\n' >"$work/bin/ninja"
chmod +x "$work/bin/cmake" "$work/bin/ninja"

run() { # run DISPLAY: the script's log, folders shortened
    rm -rf "$root/build-run" "$root/build" "$log"
    (cd "$root" && PATH=$work/bin:$PATH LOG=$log DISPLAY=$1 WAYLAND_DISPLAY= JOBS=2 \
        bash scripts/run >/dev/null 2>&1)
    echo "status $?"
    sed "s#$root#ROOT#g" "$log"
}

check "without a display" "status 0
cmake -S ROOT -B ROOT/build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPOTLANE_TESTS=OFF
cmake --build ROOT/build-run --parallel 2 --target spotlane-cli spotlane-gen-month
spotlane-gen-month --lines 300000 --seed 1 --out ROOT/build-run/work/sample-month.csv.part in ROOT
spotlane-cli -C ROOT/build-run/work import sample-month.csv in ROOT
spotlane-cli -C ROOT/build-run/work scan --stdout in ROOT" "$(run "")"

check "with a display" "status 0
cmake -S ROOT -B ROOT/build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPOTLANE_TESTS=OFF
cmake --build ROOT/build-run --parallel 2 --target spotlane spotlane-cli spotlane-gen-month
spotlane-gen-month --lines 300000 --seed 1 --out ROOT/build-run/work/sample-month.csv.part in ROOT
spotlane  in ROOT/build-run/work" "$(run :99)"
check "the window's folder holds the explanation and the month" \
    "sample-month.csv wsprexpl.txt" "$(ls "$root/build-run/work" | tr '\n' ' ' | sed 's/ $//')"

# The build's own output is shown only when it fails, and then whole.
shown() { # shown [FAIL]: what the script prints, and its status
    rm -rf "$root/build-run"
    (cd "$root" && PATH=$work/bin:$PATH LOG=/dev/null DISPLAY= WAYLAND_DISPLAY= FAIL=${1:-} \
        bash scripts/run 2>&1 | grep -c 'Could NOT find XKB\|it broke'
        exit "${PIPESTATUS[0]}")
    echo "status $?"
}
check "a build that works: none of its log" "0
status 0" "$(shown)"
check "a build that fails: its whole log, and its status" "3
status 3" "$(shown yes)"

if [ $# -ge 2 ] && [ -f "$2/build.ninja" ]; then
    targets=(spotlane-cli spotlane-gen-month)
    grep -q '^SPOTLANE_WINDOW:BOOL=ON' "$2/CMakeCache.txt" && targets+=(spotlane)
    for target in "${targets[@]}"; do
        check "target $target exists" yes \
            "$(ninja -C "$2" -t targets all | grep -q "^$target: " && echo yes || echo no)"
    done
fi
finish
