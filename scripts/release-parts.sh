# The release and check functions of every artifact, for release.sh and test-release.sh:
# release_debs, release_win64, release_dos, release_web OUT and their check_* DIST.
for artifact in debs win64 dos web; do
    source "$root/scripts/release-$artifact.sh"
done
