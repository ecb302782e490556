#!/usr/bin/env bash
# cmake --install puts ripple, ripple-tool and both man pages in place, and the pages format
# cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
started=$SECONDS

need_packages groff-base
build_host >/dev/null
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix" >/dev/null
expected=(bin/ripple-tool share/man/man1/ripple-tool.1 share/man/man6/ripple.6)
[ -e build/ripple ] && expected+=(bin/ripple)
for file in "${expected[@]}"; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
for page in "$prefix"/share/man/man1/ripple-tool.1 "$prefix"/share/man/man6/ripple.6; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
done
"$prefix/bin/ripple-tool" --help | grep -q "^usage: ripple-tool"
echo "install stage: $((SECONDS - started)) s"
