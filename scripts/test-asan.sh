#!/usr/bin/env bash
# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer:
# any report ends the test that caused it with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

need_packages "${build_packages[@]}"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
# The desktop's end-to-end tests allow the program a few seconds to react; they run after
# the CPU-heavy tests rather than beside them.
ctest --preset asan -j "$(nproc)" -E '^Desktop\.'
ctest --preset asan -j 4 -R '^Desktop\.'
