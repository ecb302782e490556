#!/usr/bin/env bash
# The browser build in headless chromium, driven by playwright-core: the canvas shows exactly
# the frames of ripple-tool render, Esc ends with status 0, a missing picture with status 10,
# opened as a file the page says how to serve it; the page's own server (serve.mjs); and,
# under node, the page's WebAssembly SIMD frame loops against the plain ones.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib.sh
source scripts/web.sh
started=$SECONDS

build_host # ripple-tool renders the frames the canvas must show
build_web
node build-web/accel/ripple-wasm-identity.js
prepare_browser_tests
node --test tests/web/
echo "web stage: $((SECONDS - started)) s"
