#!/usr/bin/env bash
# Runs a command against a private X server: picks a free display number, starts Xvfb on it with
# -noreset, interns the atom _XEMBED_INFO (the SDK's editorhost looks it up only if it exists,
# and -noreset keeps it once its first client has gone), runs the command with DISPLAY set, and
# stops the server again, whatever the command did. The command finds the server's process id in
# ORVIK_XSERVER_PID. ORVIK_XVFB_ARGS adds arguments to Xvfb's (e.g. "-extension MIT-SHM", a
# server without shared memory, as a remote display is). Usage: with-xvfb.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v Xvfb >/dev/null || { echo "with-xvfb: Xvfb is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# A display is free when neither its lock file nor its socket exists; Xvfb itself settles a race
# with another starter by failing (the lock file names the winner), and then the next number is
# tried.
read -ra xvfb_args <<<"${ORVIK_XVFB_ARGS:-}"
started=
for n in $(seq 90 190); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
  Xvfb ":$n" -screen 0 1600x1000x24 -noreset -nolisten tcp "${xvfb_args[@]}" >"${TMPDIR:-/tmp}/orvik-xvfb-$n.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X$n ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  # The socket may be another starter's that won the number while ours was still coming up (it
  # then fails shortly): the server is ours only if the lock file names our Xvfb's PID.
  owner=$(tr -dc '0-9' </tmp/.X$n-lock 2>/dev/null || true)
  if kill -0 "$xvfb_pid" 2>/dev/null && [[ -e /tmp/.X11-unix/X$n && $owner == "$xvfb_pid" ]]; then
    started=$n
    break
  fi
  # Ours may still be starting, and would take the number once the other server has gone.
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
[[ -n $started ]] || { echo "with-xvfb: could not start Xvfb on any display :90..:190" >&2; exit 1; }
export DISPLAY=:$started
export ORVIK_XSERVER_PID=$xvfb_pid
unset WAYLAND_DISPLAY

# xprop interns the atom by setting it as a property of the root window.
xprop -root -f _XEMBED_INFO 32c -set _XEMBED_INFO 0 \
  || { echo "with-xvfb: could not intern _XEMBED_INFO on $DISPLAY" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
exit $status
