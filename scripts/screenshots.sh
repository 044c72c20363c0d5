#!/usr/bin/env bash
# Pictures of the real editor, taken on a private X server with audio flowing through the plug-in:
#   - one per display mode at the editor's opening zoom (75 %), in $BUILD/screenshots/;
#   - the README's picture, doc/editor.png (spectrum, 100 %);
#   - the plug-in snapshots that hosts show in their browsers, named after the processor's class
#     ID: resource/snapshots/<ID>_snapshot.png (100 %) and <ID>_snapshot_2.0x.png (200 %);
# then rebuilds the bundle so that it carries the new snapshots. Run it after changing the UI
# description, its bitmaps or the views' drawing, and commit doc/ and resource/snapshots/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
orvik_build_release orvik_windowhost OrvikVelmo

host=$(orvik_window_host)
xvfb=$ROOT/tests/window/with-xvfb.sh
id=4B9E2D71A6034C589E17F3B25C80D64A
shots=$BUILD/screenshots
mkdir -p "$shots" "$ROOT/doc" "$ROOT/resource/snapshots"

"$xvfb" bash -c '
  set -e
  host=$1 shots=$2 root=$3 id=$4
  "$host" shot 0 0.75 "$shots/editor-scope.png"
  "$host" shot 1 0.75 "$shots/editor-waterfall.png"
  "$host" shot 2 0.75 "$shots/editor-spectrum.png"
  "$host" shot 2 1.0 "$root/doc/editor.png"
  "$host" shot 2 1.0 "$root/resource/snapshots/${id}_snapshot.png"
  "$host" shot 2 2.0 "$root/resource/snapshots/${id}_snapshot_2.0x.png"
' screenshots "$host" "$shots" "$ROOT" "$id"

# The snapshots are bundle resources: configure again (resources.cmake adds them when present).
orvik_configure "$BUILD" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" --target OrvikVelmo -j"$JOBS"
ls -l "$shots"/*.png "$ROOT/doc/editor.png" "$ROOT"/resource/snapshots/*.png
