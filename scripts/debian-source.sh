# Debian's source packages through an APT of our own, for what Debian ships only as source for
# the cross builds (SDL2 for Windows, libimagequant for the browser). Sourced after
# scripts/lib.sh.

# The system's Debian sources as deb-src entries, for an APT of our own: the same mirrors,
# suites and keys, without touching the system's configuration.
write_source_entries() {
    local out=$1 system=/etc/apt/sources.list.d/debian.sources
    if [ -f "$system" ]; then
        sed 's/^Types:.*/Types: deb-src/' "$system" >"$out/debian-src.sources"
    elif [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$out/debian-src.list"
    else
        echo "debian-source: no Debian sources in /etc/apt to take the mirror from" >&2
        return 1
    fi
}

# Downloads and unpacks Debian's source package $2 into $1 (a fresh folder).
fetch_debian_source() {
    local work=$1 package=$2 apt=$1/apt
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    write_source_entries "$apt/sources.list.d" || return 1
    local options=(-o "Dir::Etc::SourceList=$apt/none.list"
        -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
        -o "APT::Sandbox::User=root")
    apt-get "${options[@]}" -qq update || {
        echo "debian-source: apt-get update of the source lists failed" >&2
        return 1
    }
    (cd "$work" && apt-get "${options[@]}" -qq source "$package" >/dev/null 2>&1) || {
        echo "debian-source: apt-get source $package failed" >&2
        return 1
    }
}
