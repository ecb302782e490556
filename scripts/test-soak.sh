#!/usr/bin/env bash
# One million frames of the demo on the scripted machine (the release build in build/):
# the resident set must stay flat. Prints the figures, including the time per frame.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

build_host >/dev/null
build/ripple-soak --frames "${RIPPLE_SOAK_FRAMES:-1000000}"
