#!/usr/bin/env bash
# run-under-xvfb.sh <command...>
# Runs one command on an X server of its own with openbox, which the framework
# needs for its window-manager atoms, and stops both afterwards. The command finds
# the window manager's process id in LEVRIN_WINDOW_MANAGER_PID. The server takes
# the first free display number from 90 up, so any number of suites can run at the same time.
set -euo pipefail

# Display numbers from 90 up: the framework falls back to :0 when DISPLAY is unset, so tests
# that run without a display must never find one of these servers there.
displayFile="$(mktemp)"
xvfbPid=""
windowManagerPid=""

stopServers ()
{
    [ -n "$windowManagerPid" ] && kill "$windowManagerPid" 2> /dev/null && wait "$windowManagerPid" 2> /dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2> /dev/null && wait "$xvfbPid" 2> /dev/null
    rm -f "$displayFile"
    true
}
trap stopServers EXIT

# Waits on the servers below are bounded generously: every suite runs at once on a loaded
# machine, where starting an X server or a window manager can take many seconds.
readyChecks=1200

# Xvfb writes its display number once it accepts connections, and ends at once when another
# server holds the number.
for number in $(seq 90 199); do
    Xvfb ":$number" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3> "$displayFile" > /dev/null 2>&1 &
    xvfbPid=$!
    for _ in $(seq "$readyChecks"); do
        [ -s "$displayFile" ] && break
        kill -0 "$xvfbPid" 2> /dev/null || break
        sleep 0.05
    done
    [ -s "$displayFile" ] && break
    kill "$xvfbPid" 2> /dev/null || true
    wait "$xvfbPid" 2> /dev/null || true
    xvfbPid=""
done
[ -s "$displayFile" ] || { echo "run-under-xvfb.sh: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(tr -d '[:space:]' < "$displayFile")"
# No accessibility bus: GTK would otherwise wait for one that is not there.
export NO_AT_BRIDGE=1

openbox --sm-disable > /dev/null 2>&1 &
windowManagerPid=$!
# Tests that stop the window manager, as a loaded machine holds it up, find it here.
export LEVRIN_WINDOW_MANAGER_PID="$windowManagerPid"
# The window manager is ready once it has set the desktop's work area on the root window, which
# it does after announcing what it supports: the framework takes the displays' own scale only
# from a desktop with a work area, so a program started before it would see another display.
for _ in $(seq "$readyChecks"); do
    obxprop --root _NET_WORKAREA 2> /dev/null | grep -q _NET_WORKAREA && break
    sleep 0.05
done

"$@"
