#!/bin/bash
# The fuzz command: builds the libFuzzer harnesses of fuzz/ (the fuzz preset:
# clang 14, build/fuzz) and runs each for SECONDS (default 60), one after the
# other, then prints per harness the executions and the crashes found. Findings land in
# build/fuzz/artifacts/<harness>/; the corpus grows in build/fuzz/corpus/,
# seeded from fuzz/corpus/ (the committed seeds stay as they are).
#
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]
#
# FUZZ_JOBS=N runs each harness in N processes at once (libFuzzer's fork
# mode), for a harness whose every input touches the disk; the executions are
# then those of all N.
#
# Naming harnesses runs only those, so that two calls can share the cores.
#
# Exits non-zero when a harness found something.
set -u
cd "$(dirname "$0")/.." || exit 1
SECONDS_EACH=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
# Absolute paths: the harnesses work in a scratch directory of their own.
BUILD=$PWD/build/fuzz

cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j 2 >/dev/null || { cmake --build --preset fuzz -j 1; exit 1; }

harnesses=${*:-$(tr ';' ' ' <"$BUILD/harnesses.txt")}
report=""
found=0
for harness in $harnesses; do
    corpus="$BUILD/corpus/$harness"
    artifacts="$BUILD/artifacts/$harness"
    mkdir -p "$corpus" "$artifacts"
    cp -n fuzz/corpus/"$harness"/* "$corpus"/ 2>/dev/null
    log="$BUILD/$harness.log"
    echo "fuzzing $harness for ${SECONDS_EACH}s"
    fork=""
    [ "${FUZZ_JOBS:-1}" -gt 1 ] && fork="-fork=$FUZZ_JOBS"
    "$BUILD/$harness" "$corpus" $fork -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
        -artifact_prefix="$artifacts/" -timeout=30 -rss_limit_mb=1024 >"$log" 2>&1 </dev/null
    executions=$(awk '/stat::number_of_executed_units:/ { print $2 }' "$log" | tail -1)
    # Fork mode counts the executions of all its processes in its progress lines.
    [ -n "$executions" ] || executions=$(sed -n 's/^#\([0-9]*\): cov.*/\1/p' "$log" | sort -n | tail -1)
    crashes=$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | wc -l)
    [ "$crashes" -gt 0 ] && found=1
    report="$report$(printf '%-22s executions %12s   crashes %s' "$harness" "${executions:-?}" "$crashes")\n"
done
printf '\n%b' "$report"
exit $found
