#!/usr/bin/env bash
# Regenerates the editor's bitmaps in this folder from drawbitmaps.cpp: the panel and the knob
# filmstrip, each at the editor's zoom factors (0.5x, 0.75x, 1x, 1.25x) and at 2x. The scaled files
# end in "_<scale>x", which VSTGUI reads as their scale factor just as it reads "#2x" (a "#"
# cannot pass through CMake's copy rules).
# Needs g++ and cairo's headers (Debian: build-essential libcairo2-dev).
# Usage: bash resource/drawbitmaps.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -O2 -Wall -Wextra "$here/drawbitmaps.cpp" -o "$tmp/drawbitmaps" $(pkg-config --cflags --libs cairo)
"$tmp/drawbitmaps" "$here"
ls -l "$here"/*.png
