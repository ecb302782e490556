#!/usr/bin/env bash
# The desktop's measurements run and print every row: bench/desktop-cpu.sh (a second for
# each program) and ripple-scaler-bench (a few rounds). Their figures are not judged here.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

build_host >/dev/null
fail() {
    printf 'test-desktop-bench: %s; it printed:\n%s\n' "$1" "$2" >&2
    exit 1
}

out=$(build/ripple-scaler-bench 5)
for area in 1280x960 2880x2160; do
    grep -Eq "^$area +([0-9.]+ms +){4}([0-9.]+x +){2}[0-9.]+x$" <<<"$out" ||
        fail "ripple-scaler-bench gave no row for $area" "$out"
done

out=$(SECONDS_EACH=1 WARMUP=1 ROUNDS=1 bench/desktop-cpu.sh)
medians=$(sed -n '/^medians:/,$p' <<<"$out")
for program in baseline-default baseline-software baseline-software-floor baseline-surface-area \
    baseline-surface-unchanged build/ripple; do
    # own, X, total, first frame, threads, resident set, peak
    grep -Eq "^$program +([0-9.]+%\s+){3}[0-9]+ms +[0-9]+ +[0-9.]+ +[0-9.]+$" <<<"$medians" ||
        fail "desktop-cpu.sh gave no median row for $program" "$out"
done
echo "test-desktop-bench: both ran"
printf '%s\n' "$out"
