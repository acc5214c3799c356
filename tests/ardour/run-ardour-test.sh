#!/usr/bin/env bash
# Runs Levrin in Ardour 7 without a display: scans the given bundle into a private
# plug-in cache, then drives a session in a temporary folder with levrin-session.lua.
# Usage: run-ardour-test.sh <absolute path to Levrin.vst3>
set -euo pipefail

bundle="$(realpath "$1")"
script="$(dirname "$(realpath "$0")")/levrin-session.lua"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Keep Ardour's plug-in cache and settings out of the user's home.
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export VST3_PATH="$(dirname "$bundle")"
export LEVRIN_SESSION_DIR="$work/session"

# Ardour finds VST3 plug-ins only through its scan cache.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$bundle"

ardour7-lua "$script"

# The session file carries the plug-in's own state chunk, not only Ardour's copy of
# the parameter values: the saved gain offset must be inside it.
chunk="$(sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$LEVRIN_SESSION_DIR/levrin.ardour")"

if base64 -d <<< "$chunk" | grep -aq '<PARAM id="gain_offset" value="6.0"/>'; then
    echo "PASS the saved session holds Levrin's state with the gain offset +6 dB"
else
    echo "FAIL the saved session holds no Levrin state with the gain offset +6 dB"
    exit 1
fi
