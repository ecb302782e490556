#!/usr/bin/env bash
# The browser bundle: ripple-VERSION-web.zip holding the page's own files, for any static
# web host (its URLs are relative, so a sub-folder works too), and its check: unzipped,
# served from a sub-folder and run by the browser tests.
#   release_web OUT           builds build-web/ and writes OUT/ripple-VERSION-web.zip
#   check_web_release DIST    checks DIST/ripple-VERSION-web.zip
# Sourced by scripts/release.sh and scripts/test-release.sh; run on its own it takes
# "release OUT" or "check DIST".
set -euo pipefail
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
source "$root/scripts/lib.sh"
source "$root/scripts/web.sh"

# The files of the bundle, in the order unzip lists a zip made by make_zip.
web_bundle_files="GPL-3.txt LICENSE.txt gifenc-LICENSE.md gifenc.js index.html input.js libimagequant-COPYRIGHT.txt loop_worker.js page.css page.js piccy.raw picture_tools.js picture_worker.js retrace_clock.js ripple.js ripple.wasm ripple_pipeline.js ripple_pipeline.wasm text_screen.js"

# Builds the browser version and writes $1/ripple-VERSION-web.zip.
release_web() {
    local out=$1
    (
        version=$(ripple_version)
        stage=$(mktemp -d "${TMPDIR:-/tmp}/ripple-web-release.XXXXXX")
        trap 'rm -rf "$stage"' EXIT
        trap 'exit 1' INT TERM HUP
        (cd "$root" && build_web >&2) || { echo "release_web: the browser build failed" >&2; exit 1; }
        # The page's files alone, mode 644 whatever the umask (the zip keeps it).
        if ! cmake --install "$root/build-web" --component web --prefix "$stage/site" >/dev/null; then
            echo "release_web: cannot install the page from build-web" >&2
            exit 1
        fi
        mkdir -p "$out"
        make_zip "$out/ripple-$version-web.zip" "$stage/site"
    )
}

# Checks $1/ripple-VERSION-web.zip; exits non-zero with one line saying why on failure.
check_web_release() {
    local dist=$1
    (
        refuse() {
            echo "check_web_release: $*" >&2
            exit 1
        }
        zip=$dist/ripple-$(ripple_version)-web.zip
        [ -f "$zip" ] || refuse "$zip is missing"
        need_packages unzip
        work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-web-check.XXXXXX")
        trap 'rm -rf "$work"' EXIT
        trap 'exit 1' INT TERM HUP

        names=$(unzip -Z1 "$zip" | LC_ALL=C sort | paste -s -d ' ') || refuse "$zip: not a zip"
        [ "$names" = "$web_bundle_files" ] || refuse "$zip holds '$names', not '$web_bundle_files'"
        # As a host would have it: the bundle in a sub-folder of the site, here ripple-web/.
        unzip -q "$zip" -d "$work/ripple-web" || refuse "$zip does not unzip"
        # ripple-tool renders the frames the canvas must show.
        (cd "$root" && build_host >&2) || refuse "cannot build ripple-tool"
        prepare_browser_tests >&2 || refuse "cannot install what the browser tests need"
        if ! RIPPLE_WEB_BUILD=$work/ripple-web RIPPLE_TOOL=$root/build/ripple-tool \
            node --test "$root/tests/web/browser.test.mjs" >"$work/tests.log" 2>&1; then
            grep -E '^not ok|^ +(error|expected|actual):' "$work/tests.log" >&2 || cat "$work/tests.log" >&2
            refuse "the browser tests failed on the unzipped bundle served at /ripple-web/"
        fi
    )
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    release_script_main release_web check_web_release scripts/release-web.sh "$@"
fi
