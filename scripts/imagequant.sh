# libimagequant for the builds that cannot use the system's: a static library cross-built
# from Debian's own libimagequant source package, for the browser (emscripten), cached under
# ${XDG_CACHE_HOME:-$HOME/.cache}/ripple/imagequant-FLAVOUR/.
# Its prefix goes to CMake as RIPPLE_IMAGEQUANT_PREFIX. Sourced after scripts/lib.sh.

source "$root/scripts/debian-source.sh"

imagequant_sources=(libimagequant blur mediancut mempool nearest pam kmeans)

imagequant_cache() {
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/ripple/imagequant-$1"
}

# The compiler, archiver and flags of a flavour: only web so far. Without OpenMP (one thread
# is all the quantiser is given anyway).
imagequant_toolchain() {
    case $1 in
    web)
        imagequant_cc=emcc imagequant_ar=emar
        imagequant_flags=(-DUSE_SSE=0)
        imagequant_packages=(emscripten)
        ;;
    *)
        echo "imagequant: no flavour '$1' (web)" >&2
        return 1
        ;;
    esac
}

# Builds libimagequant.a of flavour $1 and installs it into $2, which must not exist yet;
# the work folder goes with the subshell, however it ends.
build_imagequant() (
    local flavour=$1 prefix=$2 work source
    imagequant_toolchain "$flavour" || exit 1
    work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-imagequant.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    fetch_debian_source "$work" libimagequant || exit 1
    source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libimagequant-*' | head -n 1)
    [ -n "$source" ] || {
        echo "imagequant: the source package did not unpack" >&2
        exit 1
    }
    # The flags of its own configure script in a release build; paths of this machine stay
    # out of the objects.
    local flags=(-std=c99 -O3 -DNDEBUG -fno-math-errno -Wno-unknown-pragmas
        "-ffile-prefix-map=$source=libimagequant" -I"$source" "${imagequant_flags[@]}")
    local objects=() name
    for name in "${imagequant_sources[@]}"; do
        "$imagequant_cc" "${flags[@]}" -c "$source/$name.c" -o "$work/$name.o" \
            2>>"$work/build.log" || {
            echo "imagequant: compiling $name.c for $flavour failed:" >&2
            tail -n 20 "$work/build.log" >&2
            exit 1
        }
        objects+=("$work/$name.o")
    done
    mkdir -p "$work/prefix/include" "$work/prefix/lib"
    "$imagequant_ar" rcs "$work/prefix/lib/libimagequant.a" "${objects[@]}" || exit 1
    cp "$source/libimagequant.h" "$work/prefix/include/"
    cp "$source/COPYRIGHT" "$work/prefix/"
    mkdir -p "$(dirname "$prefix")" && mv "$work/prefix" "$prefix"
)

# Prints the prefix libimagequant of flavour $1 (web) is installed in, building it
# first when the cache does not hold it.
imagequant_prefix() {
    local flavour=$1 prefix
    imagequant_toolchain "$flavour" || return 1
    prefix=$(imagequant_cache "$flavour")/prefix
    if [ ! -f "$prefix/lib/libimagequant.a" ]; then
        need_packages dpkg-dev "${imagequant_packages[@]}"
        echo "building libimagequant for $flavour from Debian's source package" >&2
        rm -rf "$prefix"
        build_imagequant "$flavour" "$prefix" >&2 || return 1
    fi
    echo "$prefix"
}
