#!/usr/bin/env bash
# The browser's pass in headless chromium, on the plain loops and on the page's WebAssembly
# SIMD loops, beside the native plain and fast passes (ripple-bench --summary), all in one
# run. Prints the figures of each page load (bench/web-pass.mjs), then one table in ms per
# pass. RUNS, ROUNDS and CALLS go to web-pass.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib.sh
source scripts/web.sh

build_host >/dev/null
build_web >/dev/null
prepare_browser_tests >/dev/null

browser=$(node bench/web-pass.mjs)
printf '%s\n' "$browser"
# Its summary lines alone, without Google Benchmark's own rows.
native=$(build/ripple-bench --summary 2>/dev/null | grep -E '^(pass|floor|memcpy)/\S+ +[0-9.]+ us')
printf 'native (ripple-bench --summary):\n%s\n' "$native"

# The medians of the browser's runs, and the native passes in ms.
browser_ms() { sed -n '/^median of/,$p' <<<"$browser" | awk -v k="$1" '$1 == k { print $2 }'; }
native_ms() { awk -v k="$1" '$1 == k { printf "%.4f", $2 / 1000 }' <<<"$native"; }
# The level the fast library picks is the last pass the summary lists.
fast_level=$(grep -E '^pass/' <<<"$native" | tail -1 | awk '{ print $1 }')
plain=$(browser_ms pass/plain) simd=$(browser_ms pass/simd) rgba=$(browser_ms rgba)
native_plain=$(native_ms pass/plain) native_fast=$(native_ms "$fast_level")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '\n%-22s %9s %9s %9s %9s\n' "ms per pass" "plain" "simd" "native" "native"
printf '%-22s %9s %9s %9s %9s\n' "" "browser" "browser" "plain" "${fast_level#pass/}"
printf '%-22s %9s %9s %9s %9s\n' "field + renderer" "$plain" "$simd" "$native_plain" "$native_fast"
printf '%-22s %9s\n' "RGBA conversion" "$rgba"
printf 'browser plain / simd = %s, browser simd / native plain = %s, browser plain / native plain = %s\n' \
    "$(ratio "$plain" "$simd")" "$(ratio "$simd" "$native_plain")" "$(ratio "$plain" "$native_plain")"
