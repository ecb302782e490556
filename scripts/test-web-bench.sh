#!/usr/bin/env bash
# The browser benchmark runs in headless chromium and prints its figures beside the native
# ones (bench/web-pass.sh, one short page load); its figures are not judged here, only that
# every row is there and that the page found its two passes giving the same frames.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    printf 'test-web-bench: %s; it printed:\n%s\n' "$1" "$2" >&2
    exit 1
}

out=$(RUNS=1 ROUNDS=3 CALLS=5 bench/web-pass.sh)
for kernel in pass/plain pass/simd field/plain field/simd render/plain render/simd rgba; do
    grep -Eq "^$kernel +[0-9.]+ +[0-9.]+$" <<<"$out" || fail "the page gave no row for $kernel" "$out"
done
grep -q '^speedup=[0-9.]* identical=yes$' <<<"$out" ||
    fail "the page's plain and SIMD passes did not give the same frames" "$out"
grep -Eq '^field \+ renderer +([0-9.]+ +){3}[0-9.]+$' <<<"$out" ||
    fail "web-pass.sh gave no row of passes" "$out"
echo "test-web-bench: it ran"
printf '%s\n' "$out"
