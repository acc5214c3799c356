#!/usr/bin/env bash
# Runs Levrin in Ardour 7 without a display: scans the given bundle into a private
# plug-in cache, then drives one session in a temporary folder through three scripts:
# levels, save and reload; the French language in the saved state; automation.
# Usage: run-ardour-test.sh <absolute path to Levrin.vst3>
set -euo pipefail

bundle="$(realpath "$1")"
scripts="$(dirname "$(realpath "$0")")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

source "$scripts/ardour-sandbox.sh"
ardour_sandbox "$work" "$bundle"
export LEVRIN_SESSION_DIR="$work/session"
session_file="$LEVRIN_SESSION_DIR/levrin.ardour"

pass () { echo "PASS $1"; }
fail () { echo "FAIL $1"; exit 1; }

# Levrin's state as Ardour stored it in the session file: the VST3 preset stream.
saved_state () {
    sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$session_file" | base64 -d
}

saved_state_has () {
    # Counting reads the whole stream: an early exit of grep would break the pipe.
    saved_state | grep -acF "$1" > /dev/null
}

# Rewrites the interface language inside the stored state. The codes have the same
# length, so the sizes that the stream and Levrin's own header record stay right.
set_saved_language () {
    local from="$1" to="$2" chunk
    chunk="$(saved_state | sed "s/uiLanguage=\"$from\"/uiLanguage=\"$to\"/" | base64 -w 0)"
    sed -i "s:<chunk>.*</chunk>:<chunk>$chunk</chunk>:" "$session_file"
}

# The automation stage measures levels with a Lua DSP probe, found in the user's scripts.
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts"
cp "$scripts/levrin-probe.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"

ardour7-lua "$scripts/levrin-session.lua"

# The session file carries the plug-in's own state chunk, not only Ardour's copy of
# the parameter values: the saved gain offset must be inside it.
saved_state_has '<PARAM id="gain_offset" value="6.0"/>' \
    && pass "the saved session holds Levrin's state with the gain offset +6 dB" \
    || fail "the saved session holds no Levrin state with the gain offset +6 dB"
saved_state_has 'uiLanguage="en"' \
    && pass "the saved state carries the interface language English" \
    || fail "the saved state carries no interface language English"

set_saved_language en fr
saved_state_has 'uiLanguage="fr"' || fail "the saved state could not be switched to French"

ardour7-lua "$scripts/levrin-language.lua"

# Ardour saved again what Levrin wrote after the reload: the trim moved there and
# the language from the state Levrin was given.
saved_state_has 'uiLanguage="fr"' \
    && pass "the state saved after the reload keeps the interface language French" \
    || fail "the state saved after the reload lost the interface language French"
saved_state_has '<PARAM id="gain_offset" value="6.0"/>' && saved_state_has '<PARAM id="trim" value="-3.0"/>' \
    && pass "the state saved after the reload holds gain offset +6 dB and trim -3 dB" \
    || fail "the state saved after the reload lost gain offset +6 dB or trim -3 dB"

ardour7-lua "$scripts/levrin-automation.lua"
