#!/usr/bin/env bash
# Opens the built bundle's editor in the SDK's editorhost (on the X server that with-xvfb.sh
# started) and checks that the window comes up at the template's size times 0.75 with the editor
# embedded at that size, and that it is still running (drawing, no crash) a second later.
# Closing is not checked here: editorhost 3.7.10 hangs in its own run loop after the window is
# closed, with any VSTGUI plug-in (it calls the plug-in's X handler after the plug-in has
# unregistered it and disconnected). Our own host (editorwindow_test.cpp) checks the close,
# the reopening and the timers.
# Usage: editorhost-check.sh EDITORHOST BUNDLE XWIN
set -euo pipefail
editorhost=$1 bundle=$2 xwin=$3
fail() { echo "editorhost-check: $*" >&2; exit 1; }

uidesc=$bundle/Contents/Resources/orvikvelmoeditor.uidesc
[[ -f $uidesc ]] || fail "no UI description in $bundle"
# The template's size, straight from the description: <template name="view" ... size="W, H">.
size=$(tr '\n' ' ' <"$uidesc" | grep -o '<template name="view"[^>]*' | grep -o ' size="[0-9]*, *[0-9]*"' | head -n1 | tr -dc '0-9 ,')
tw=${size%%,*}; th=${size##*,}; tw=${tw// /}; th=${th// /}
[[ -n $tw && -n $th ]] || fail "no size on the template \"view\""
# 0.75 of the size, rounded to the nearest pixel.
ew=$(( (tw * 3 + 2) / 4 )); eh=$(( (th * 3 + 2) / 4 ))

log=$(mktemp)
"$editorhost" "$bundle" >"$log" 2>&1 &
host=$!
trap 'kill $host 2>/dev/null || true; rm -f "$log"' EXIT
win=$("$xwin" find Editor 10000) || { cat "$log" >&2; fail "editorhost showed no window"; }
sleep 1 # lets the editor draw
read -r w h < <("$xwin" size "$win")
inner=$("$xwin" deepest "$win")
read -r iw ih < <("$xwin" size "$inner")
echo "editorhost window ${w}x${h}, embedded editor ${iw}x${ih}; expected ${ew}x${eh} (template ${tw}x${th} at 75 %)"
[[ $w == "$ew" && $h == "$eh" ]] || fail "window is ${w}x${h}, not ${ew}x${eh}"
[[ $iw == "$ew" && $ih == "$eh" ]] || fail "embedded editor is ${iw}x${ih}, not ${ew}x${eh}"
kill -0 $host 2>/dev/null || fail "editorhost is gone: $(cat "$log")"

sleep 1
kill -0 $host 2>/dev/null || { cat "$log" >&2; fail "editorhost died while the editor was open"; }
echo "editorhost shows the editor"
