#!/usr/bin/env bash
# Reports the editor's drawing load: CPU time per second of wall time of the user-interface thread
# and of the X server (a private Xvfb, read from /proc), their sum, and the lamp's frames per
# second, with the editor open and audio flowing, for each display mode at 75 % and 125 % zoom,
# then at rest. A report, not a test: the figures depend on the machine and on what else runs.
# Usage: bash scripts/uiload.sh [SECONDS per case, default 5]
# ORVIK_HOST_CPU and ORVIK_XSERVER_CPU pin the window host and the X server to a core each (taskset).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
orvik_build_release orvik_windowhost OrvikVelmo
host=$(orvik_window_host)
# The window host links the plug-in into itself, so VSTGUI's search for the bundle beside the
# module prints "Could not determine bundle location."; the host sets the resource path itself,
# so the line says nothing about the report and is left out.
"$ROOT/tests/window/with-xvfb.sh" bash -c '
  [[ -z ${ORVIK_XSERVER_CPU:-} ]] || taskset -pc "$ORVIK_XSERVER_CPU" "$ORVIK_XSERVER_PID" >/dev/null
  pin=(); [[ -z ${ORVIK_HOST_CPU:-} ]] || pin=(taskset -c "$ORVIK_HOST_CPU")
  exec "${pin[@]}" "$0" uiload "$1"' "$host" "${1:-5}" \
  2> >(grep -vx 'Could not determine bundle location.' >&2)
