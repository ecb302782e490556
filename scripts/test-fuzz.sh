#!/usr/bin/env bash
# Each fuzz target for a fixed time from the committed corpus. A finding fails the stage;
# its input is kept in build-fuzz/findings/ to be added to fuzz/findings/ with a fix.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

seconds=${RIPPLE_FUZZ_SECONDS:-60}
need_packages "${build_packages[@]}" clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

work=build-fuzz/run
rm -rf "$work" && mkdir -p "$work"
# Leaks in system libraries are matched by name, which needs full stacks on allocation.
# Reports go to files: the importer points stderr elsewhere while the decoder runs.
export ASAN_OPTIONS=fast_unwind_on_malloc=0:log_path=$PWD/$work/sanitizer
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan-suppressions.txt
# The quantiser's worker threads only spin between the small images fuzzing makes.
export OMP_NUM_THREADS=1

mkdir -p build-fuzz/findings
for fuzzer in build-fuzz/fuzzers/*; do
    name=$(basename "$fuzzer")
    # New inputs go to a scratch folder; the committed corpus is only read.
    mkdir -p "$work/$name"
    log=$work/$name.log
    seeds=("fuzz/corpus/$name")
    if [ -d "fuzz/findings/$name" ]; then seeds+=("fuzz/findings/$name"); fi
    status=0
    "$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=70000 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/findings/$name-" "$work/$name" "${seeds[@]}" \
        >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$name: ${runs:-?} executions in $seconds s, exit status $status"
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log"
        cat "$work"/sanitizer.* 2>/dev/null | head -n 60 || true
        exit 1
    fi
done
