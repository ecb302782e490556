#!/usr/bin/env bash
# Makes every release artifact in one folder (default dist/): the source tarball, the two
# Debian packages, the Windows, DOS and browser zips, and SHA256SUMS. Reproducible: the same
# commit and SOURCE_DATE_EPOCH (default: the commit's time) give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib.sh
source scripts/release-parts.sh

dist=$(realpath -m "${1:-dist}")
version=$(ripple_version)
SOURCE_DATE_EPOCH=$(release_epoch)
export SOURCE_DATE_EPOCH
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release: uncommitted changes are not in the release (it is made from HEAD)" >&2
fi

# Everything is made in a folder beside dist and takes its place only when all is done.
mkdir -p "$(dirname "$dist")"
staging=$(mktemp -d "$dist.tmp.XXXXXX")
trap 'rm -rf "$staging" "$dist.old"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

git archive --format=tar --prefix="ripple-$version/" HEAD | gzip -n -9 >"$staging/ripple-$version.tar.gz"
release_debs "$staging"
release_win64 "$staging"
release_dos "$staging"
release_web "$staging"
# The sums of everything but the sums file, which the redirection has already made.
(cd "$staging" && find . -maxdepth 1 -type f ! -name SHA256SUMS.tmp -printf '%f\n' |
    LC_ALL=C sort | xargs sha256sum) >"$staging/SHA256SUMS.tmp"
mv "$staging/SHA256SUMS.tmp" "$staging/SHA256SUMS"

rm -rf "$dist.old"
[ -e "$dist" ] && mv "$dist" "$dist.old"
mv "$staging" "$dist"
echo "release $version in $dist:"
cat "$dist/SHA256SUMS"
