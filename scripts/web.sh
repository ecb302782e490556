# The browser build, shared by ./run web and scripts/test-web.sh; needs scripts/lib.sh.

source "$root/scripts/imagequant.sh"

web_packages=(emscripten node-acorn)

# node and npm: Debian's packages, unless another nodejs package already provides them.
need_node() {
    command -v node >/dev/null || need_packages nodejs
    command -v npm >/dev/null || need_packages npm
}

# Configures and builds build-web/: the page, ripple.js, ripple.wasm, the picture pipeline's
# ripple_pipeline.js and .wasm, and the bundled picture.
build_web() {
    need_packages "${build_packages[@]}" "${web_packages[@]}"
    need_node
    # Debian's emscripten finds its acorn module (from node-acorn) through NODE_PATH.
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    local imagequant
    imagequant=$(imagequant_prefix web) || return 1
    # Save loop's GIF encoder (machine/web/package.json).
    (cd "$root/machine/web" && npm ci --no-audit --no-fund --prefer-offline --loglevel=error) ||
        return 1
    emcmake cmake --preset web -DRIPPLE_IMAGEQUANT_PREFIX="$imagequant" >/dev/null
    cmake --build --preset web -j 8
}

# What the browser tests in tests/web/ need: Debian's chromium and playwright-core to drive it,
# and ImageMagick, which decodes Save loop's GIF.
prepare_browser_tests() {
    need_packages chromium imagemagick
    need_node
    # playwright-core drives the chromium above; it never fetches a browser of its own.
    export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
    (cd "$root/tests/web" && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
}
