#!/usr/bin/env bash
# The browser build in headless chromium, driven by playwright-core: the canvas shows exactly
# the frames of ripple-tool render, Esc ends with status 0, a missing picture with status 10.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
source scripts/web.sh
started=$SECONDS

need_packages chromium
build_host # ripple-tool renders the frames the canvas must show
build_web
# playwright-core drives the chromium above; it never fetches a browser of its own.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
(cd tests/web && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
node --test tests/web/
echo "web stage: $((SECONDS - started)) s"
