#!/usr/bin/env bash
# Every release artifact as its user gets it: the Debian package installed in a clean root
# and started from its menu entry, the Windows zip unzipped and run under wine, the DOS zip
# in DOSBox, the browser zip on a static server. Then a second release gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib.sh
source scripts/release-parts.sh
started=$SECONDS

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scripts/release.sh "$work/dist" >/dev/null
echo "release made: $((SECONDS - started)) s"
# SHA256SUMS as a user checks a download with it: every file in the folder, each one right.
(cd "$work/dist" && sha256sum --check --strict --quiet SHA256SUMS) ||
    { echo "release: SHA256SUMS does not check" >&2; exit 1; }
[ "$(ls "$work/dist" | grep -cvx SHA256SUMS)" -eq "$(wc -l <"$work/dist/SHA256SUMS")" ] ||
    { echo "release: SHA256SUMS does not list every file" >&2; exit 1; }
for check in check_debs check_win64_release check_dos_release check_web_release; do
    step=$SECONDS
    "$check" "$work/dist"
    echo "$check: $((SECONDS - step)) s"
done

# The packages' own tests ran in the first build; the second only has to give the same bytes.
step=$SECONDS
DEB_BUILD_OPTIONS=nocheck scripts/release.sh "$work/again" >/dev/null
if ! diff "$work/dist/SHA256SUMS" "$work/again/SHA256SUMS" >&2; then
    echo "release: a second release gave other bytes" >&2
    exit 1
fi
echo "second release, the same bytes: $((SECONDS - step)) s"
echo "release stage: $((SECONDS - started)) s"
