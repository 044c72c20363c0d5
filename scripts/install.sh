#!/usr/bin/env bash
# Sets the machine up with what building the plug-in needs (no test tools), builds the plug-in
# (Release) and installs it where VST3 hosts look.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
orvik_setup build
BUILD=$(orvik_release_dir)
orvik_configure "$BUILD" -DCMAKE_BUILD_TYPE=Release "${ORVIK_WITHOUT_TESTS[@]}"
cmake --build "$BUILD" --target OrvikVelmo -j"$JOBS"

bundle="$BUILD/VST3/Release/OrvikVelmo.vst3"
[[ -d $bundle ]] || { echo "install: no bundle at $bundle" >&2; exit 1; }
dest="$HOME/.vst3"
mkdir -p "$dest"
# Copy beside the old bundle and swap, so a host scanning meanwhile never sees half a bundle.
rm -rf "$dest/.OrvikVelmo.vst3.new"
cp -a "$bundle" "$dest/.OrvikVelmo.vst3.new"
rm -rf "$dest/OrvikVelmo.vst3"
mv "$dest/.OrvikVelmo.vst3.new" "$dest/OrvikVelmo.vst3"
echo "OrvikVelmo installed to $dest/OrvikVelmo.vst3"
