#!/usr/bin/env bash
# Runs one command on an X server of its own (display :93, 1280 x 800) with openbox, which the
# framework needs for its window-manager atoms, and stops both afterwards.
set -euo pipefail

display=":93"
socket="/tmp/.X11-unix/X93"
lock="/tmp/.X93-lock"

if [ -e "$lock" ] && kill -0 "$(tr -d ' ' < "$lock")" 2> /dev/null; then
    echo "run-under-xvfb.sh: display $display is already in use" >&2
    exit 1
fi

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset > /dev/null 2>&1 &
xvfbPid=$!
windowManagerPid=""

stopServers ()
{
    [ -n "$windowManagerPid" ] && kill "$windowManagerPid" 2> /dev/null && wait "$windowManagerPid" 2> /dev/null
    kill "$xvfbPid" 2> /dev/null && wait "$xvfbPid" 2> /dev/null
    true
}
trap stopServers EXIT

for _ in $(seq 100); do
    [ -S "$socket" ] && break
    sleep 0.05
done
[ -S "$socket" ] || { echo "run-under-xvfb.sh: Xvfb did not start" >&2; exit 1; }

export DISPLAY="$display"
# No accessibility bus: GTK would otherwise wait for one that is not there.
export NO_AT_BRIDGE=1

openbox --sm-disable > /dev/null 2>&1 &
windowManagerPid=$!
sleep 0.5

"$@"
