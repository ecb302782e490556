# SDL2 for the Windows build: a static library cross-built with mingw-w64 from Debian's own
# libsdl2 source package, cached under ${XDG_CACHE_HOME:-$HOME/.cache}/ripple/. Sourced after
# scripts/lib.sh.

source "$root/scripts/debian-source.sh"

mingw_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 dpkg-dev cmake ninja-build)

mingw_sdl2_cache() {
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/ripple/mingw-sdl2"
}

# Builds SDL2 from its source package and installs it into $1, which must not exist yet; the
# work folder goes with the subshell, however it ends.
build_mingw_sdl2() (
    local prefix=$1 work
    work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-mingw-sdl2.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    fetch_debian_source "$work" libsdl2 || exit 1
    local source
    source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
    [ -n "$source" ] || {
        echo "mingw-sdl2: the source package did not unpack" >&2
        exit 1
    }
    # Paths of this machine stay out of the objects, so that the program's bytes do not
    # depend on where the source was unpacked.
    local flags="-O2 -DNDEBUG -ffile-prefix-map=$source=SDL2 -Wa,-muse-unaligned-vector-move"
    cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/machine/desktop/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$flags" \
        -DCMAKE_INSTALL_PREFIX="$work/prefix" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
        >"$work/configure.log" 2>&1 || {
        echo "mingw-sdl2: configuring SDL2 failed:" >&2
        tail -n 20 "$work/configure.log" >&2
        exit 1
    }
    { cmake --build "$work/build" -j "$(nproc)" && cmake --install "$work/build"; } \
        >"$work/build.log" 2>&1 || {
        echo "mingw-sdl2: building SDL2 failed:" >&2
        tail -n 20 "$work/build.log" >&2
        exit 1
    }
    mkdir -p "$(dirname "$prefix")" && mv "$work/prefix" "$prefix"
)

# Prints the folder SDL2 for the mingw build is installed in, building it first when the
# cache does not hold it.
mingw_sdl2_prefix() {
    local prefix
    prefix=$(mingw_sdl2_cache)/prefix
    if [ ! -f "$prefix/lib/cmake/SDL2/SDL2Config.cmake" ]; then
        need_packages "${mingw_packages[@]}"
        echo "building SDL2 for Windows from Debian's source package (about a minute)" >&2
        rm -rf "$prefix"
        build_mingw_sdl2 "$prefix" >&2 || return 1
    fi
    echo "$prefix"
}
