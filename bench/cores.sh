# Sourced by bench/run --cores: the import, the compressed import and the
# range scan of a year pinned to the first N cores for each N of $coreList,
# each beside its peer on the same cores in the same round (wc -l, igzip -dc,
# cat of the year's record files), and the targets at 8 cores.

# The year's library, added once (not timed).
coreLib="$work/coreslib"
if [[ ! -f $coreLib/spotlane-months.txt ]]; then
    rm -rf "$coreLib" && mkdir -p "$coreLib"
    "$cli" -C "$coreLib" add "${yearFiles[@]}" >/dev/null
fi
coreCounts=()
for n in ${coreList//,/ }; do
    [[ $n == all ]] && n=$cores
    if ((n < 1 || n > cores)); then
        echo "bench: $n cores asked for, the machine has $cores" >&2
        exit 2
    fi
    coreCounts+=("$n")
done
mkdir -p "$work/coresbig" "$work/coresgz"
rm -f "$work"/c*-*.times
for ((run = 1; run <= runs; run++)); do
    echo "cores: run $run of $runs"
    for n in "${coreCounts[@]}"; do
        pin=(taskset -c "0-$((n - 1))")
        timed "c$n-wc" "${pin[@]}" wc -l "$month"
        timed "c$n-import" "${pin[@]}" "$cli" -C "$work/coresbig" import "$month"
        timed "c$n-igzip" "${pin[@]}" igzip -dc "$gzMonth"
        timed "c$n-importgz" "${pin[@]}" "$cli" -C "$work/coresgz" import "$gzMonth"
        timed "c$n-cat" "${pin[@]}" bash -c 'cat "$@" >/dev/null' - "$coreLib"/spotlane-2023-*.dat
        timed "c$n-scanyear" "${pin[@]}" "$cli" -C "$coreLib" scan --from 2023-01 --to 2023-12
    done
done

printf '\ncores: medians of %d runs; ratio = the same round'"'"'s peer time over ours\n' "$runs"
printf '  (plain import: wc -l rate, .csv.gz import: igzip -dc time, range scan of a year: cat rate)\n'
printf '  %5s  %8s %8s %6s %6s  %8s %8s %6s %6s  %8s %8s %6s %6s\n' cores "wc -l" import ratio cpu \
    igzip "imp.gz" "gz/ig" cpu cat "scan yr" ratio cpu
for n in "${coreCounts[@]}"; do
    printf '  %5d  %8.3f %8.3f %6.2f %6.2f  %8.3f %8.3f %6.2f %6.2f  %8.3f %8.3f %6.2f %6.2f\n' "$n" \
        "$(median "c$n-wc")" "$(median "c$n-import")" "$(pairedRatio "c$n-wc" "c$n-import")" \
        "$(cpuMedian "c$n-import")" \
        "$(median "c$n-igzip")" "$(median "c$n-importgz")" "$(pairedRatio "c$n-importgz" "c$n-igzip")" \
        "$(cpuMedian "c$n-importgz")" \
        "$(median "c$n-cat")" "$(median "c$n-scanyear")" "$(pairedRatio "c$n-cat" "c$n-scanyear")" \
        "$(cpuMedian "c$n-scanyear")"
done
for n in "${coreCounts[@]}"; do
    check "memory at $n cores, import / .csv.gz / range scan, MB" \
        "$(printf '%s\n' "$(peakMb "c$n-import")" "$(peakMb "c$n-importgz")" \
            "$(peakMb "c$n-scanyear")" | sort -n | tail -1)" "<" 64
done
printf '\ntargets at 8 cores:\n'
missedWord="not met"
if [[ " ${coreCounts[*]} " != *" 8 "* ]]; then
    echo "  not measured: 8 is not among the core counts"
else
    check "plain import rate / wc -l rate" "$(pairedRatio c8-wc c8-import)" ">=" 0.5
    check ".csv.gz import / igzip -dc" "$(pairedRatio c8-importgz c8-igzip)" "<=" 0.5
    check "range scan rate of a year / cat rate of its files" \
        "$(pairedRatio c8-cat c8-scanyear)" ">=" 0.5
fi
