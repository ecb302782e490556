# The browser build, shared by ./run web and scripts/test-web.sh; needs scripts/lib.sh.

web_packages=(emscripten node-acorn)

# node and npm: Debian's packages, unless another nodejs package already provides them.
need_node() {
    command -v node >/dev/null || need_packages nodejs
    command -v npm >/dev/null || need_packages npm
}

# Configures and builds build-web/: the page, ripple.js, ripple.wasm and the bundled picture.
build_web() {
    need_packages "${build_packages[@]}" "${web_packages[@]}"
    need_node
    # Debian's emscripten finds its acorn module (from node-acorn) through NODE_PATH.
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    emcmake cmake --preset web >/dev/null
    cmake --build --preset web -j 8
}
