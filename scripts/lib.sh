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
build_packages=(cmake ninja-build g++ pkg-config libgtest-dev libsdl2-dev libxcb1-dev
    libvips-dev libimagequant-dev libpng-dev libgif-dev libbenchmark-dev)
# Packages the tests need besides: a virtual X server, pointer and keys, screenshots, the
# window tree, and the core fonts SDL draws its message box with on X11.
test_packages=(xvfb xdotool imagemagick libx11-dev x11-utils xfonts-base)

# Configures and builds the desktop, scripted target, tools and tests in build/.
build_host() {
    need_packages "${build_packages[@]}"
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$(nproc)"
}

# The release's version, kept in one place: the top entry of debian/changelog.
ripple_version() {
    sed -n '1s/^ripple (\([^)]*\)).*/\1/p' "$root/debian/changelog"
}

# The time every release file is dated with: SOURCE_DATE_EPOCH, else the last commit's.
release_epoch() {
    echo "${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}"
}

# Zips the files under directory $2 into $1, the same bytes on every run: names sorted, every
# file dated release_epoch, no owners or extra fields. Written beside $1, then renamed.
make_zip() {
    local zip_file dir=$2 epoch
    zip_file=$(realpath -m "$1")
    epoch=$(release_epoch)
    need_packages zip
    find "$dir" -exec touch -h -d "@$epoch" {} +
    rm -f "$zip_file.tmp"
    (cd "$dir" && find . -type f | LC_ALL=C sort | sed 's|^\./||' |
        TZ=UTC zip -q -X -D -@ "$zip_file.tmp")
    mv "$zip_file.tmp" "$zip_file"
}

# The command line of a scripts/release-*.sh run on its own: "release OUT" or "check DIST",
# given to the release function $1 or the check function $2; $3 names the script in the usage.
release_script_main() {
    local release=$1 check=$2 script=$3
    shift 3
    case "${1:-}:${2:-}" in
    release:?*) "$release" "$2" ;;
    check:?*) "$check" "$2" ;;
    *)
        echo "usage: $script release OUT | check DIST" >&2
        exit 2
        ;;
    esac
}

# Starts a virtual X server of screen $2 (default 800x600x24), exports DISPLAY for it and sets
# xvfb_pid; its files go in $1. -noreset: without it the server resets whenever its last
# client leaves, and a program started in that moment cannot connect.
start_xvfb() {
    local dir=$1 screen=${2:-800x600x24}
    Xvfb -displayfd 3 -noreset -screen 0 "$screen" 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$dir/display" ]; then
        cat "$dir/xvfb.log" >&2
        echo "Xvfb did not start" >&2
        return 1
    fi
    DISPLAY=":$(head -n 1 "$dir/display")"
    export DISPLAY
}

# Whether every line of file $1 ends with CR LF, the last one too.
crlf_lines() {
    perl -0777 -ne 'exit(/\r\n\z/ && !/(?<!\r)\n|\r(?!\n)/ ? 0 : 1)' "$1"
}
