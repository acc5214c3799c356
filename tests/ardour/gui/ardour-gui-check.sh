#!/usr/bin/env bash
# Levrin's editors in Ardour 7's own window, as a user meets them. The check script drives the
# steps and says what each showed: by default ardour-gui-check.js, one editor with its WebKit
# helper killed and stopped, on the session of the Ardour suite's session script.
# Ardour runs on an X server of its own with a home, settings and plug-in scan of its
# own; the session is made headless by the session script.
# Usage: ardour-gui-check.sh <absolute path to Levrin.vst3> [screenshot folder]
#                            [session script (.lua)] [check script (.js)]
set -euo pipefail

root="$(cd "$(dirname "$(realpath "$0")")/../../.." && pwd)"
bundle="$(realpath "$1")"
export LEVRIN_ARTIFACTS_DIR="${2:-$root/build/artifacts/ardour-gui}"
session_script="$(realpath "${3:-$root/tests/ardour/levrin-session.lua}")"
check_script="$(realpath "${4:-$root/tests/ardour/gui/ardour-gui-check.js}")"
rm -rf "$LEVRIN_ARTIFACTS_DIR"
mkdir -p "$LEVRIN_ARTIFACTS_DIR"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LEVRIN_SCRATCH_DIR="$work/scratch"
mkdir -p "$LEVRIN_SCRATCH_DIR"

export HOME="$work/home"
mkdir -p "$HOME/.local/share"
source "$root/tests/ardour/ardour-sandbox.sh"
ardour_sandbox "$work" "$bundle"
export LEVRIN_SESSION_DIR="$work/session"
export LEVRIN_SESSION_FILE="$LEVRIN_SESSION_DIR/levrin.ardour"

# An existing marker file skips the first-run wizard. The settings offer the dummy
# backend and keep it, with a moving signal, as the engine the user chose last: the
# Audio/MIDI Setup dialog that follows the box about the session's changed device
# comes with it chosen.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat > "$XDG_CONFIG_HOME/ardour7/config" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Sine Sweep Swell" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# The headless session script runs on the same X server: the plug-in opens a display even
# there, and without one the framework falls back to display :0, whoever owns it.
"$root/scripts/run-under-xvfb.sh" bash -c '
    ardour7-lua "$1" > "$2" 2>&1 || { cat "$2"; echo "FAIL the session with Levrin could not be made"; exit 1; }
    exec node --experimental-websocket "$3"' \
    _ "$session_script" "$work/session.log" "$check_script"
