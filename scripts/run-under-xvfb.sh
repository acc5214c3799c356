#!/usr/bin/env bash
# run-under-xvfb.sh <display number> <command...>
# Runs one command on an X server of its own with openbox, which the framework
# needs for its window-manager atoms, and stops both afterwards. Each suite uses
# its own display number, so suites can run at the same time.
set -euo pipefail

number="$1"
shift
display=":$number"
socket="/tmp/.X11-unix/X$number"
lock="/tmp/.X$number-lock"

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
# The window manager is ready once it announces what it supports on the root window.
for _ in $(seq 200); do
    obxprop --root _NET_SUPPORTED 2> /dev/null | grep -q _NET_SUPPORTED && break
    sleep 0.05
done

"$@"
