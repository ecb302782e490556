# Shared by ./run and the test stages in scripts/test-*.sh.

# Installs the Debian packages from the list that are not installed yet.
need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Packages every build on this machine needs.
build_packages=(cmake ninja-build g++ pkg-config libgtest-dev libsdl2-dev
    libsdl2-image-dev libimagequant-dev libpng-dev libgif-dev libbenchmark-dev)
# Packages the tests need besides: a virtual X server, pointer and keys, screenshots.
test_packages=(xvfb xdotool imagemagick libx11-dev)

# Configures and builds the desktop, scripted target, tools and tests in build/.
build_host() {
    need_packages "${build_packages[@]}"
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$(nproc)"
}
