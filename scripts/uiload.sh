#!/usr/bin/env bash
# Reports the editor's load on the user-interface thread: CPU time per second of wall time with
# the editor open and audio flowing, for each display mode at 75 % and 125 % zoom, measured by
# orvik_windowhost on a private X server. A report, not a test: the figures depend on the machine.
# Usage: bash scripts/uiload.sh [SECONDS per case, default 5]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
orvik_build_release orvik_windowhost OrvikVelmo
host=$(orvik_window_host)
"$ROOT/tests/window/with-xvfb.sh" "$host" uiload "${1:-5}"
