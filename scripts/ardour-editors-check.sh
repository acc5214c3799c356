#!/usr/bin/env bash
# The check of eight Levrin editors in Ardour's own window (tests/ardour/gui/ardour-editors-check.js):
# every editor opened and closed (Ardour hides it), the hidden editors held to 8 % of a core with the
# X server and 400 MB PSS, two shown again, an instance whose editor was opened removed, the two pages
# still moving and taking a click, Ardour quit with exit code 0 and no page process left. It runs for
# a few minutes and needs the machine to itself to be reliable, so it is not part of the test command.
# Screenshots and Ardour's log go to build/artifacts/ardour-editors/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEVRIN_BUILD:-$root/build}"

cmake --build "$build" --target Levrin_VST3
exec "$root/tests/ardour/gui/ardour-gui-check.sh" \
    "$build/Levrin_artefacts/Release/VST3/Levrin.vst3" "$build/artifacts/ardour-editors" \
    "$root/tests/ardour/levrin-tracks-session.lua" "$root/tests/ardour/gui/ardour-editors-check.js"
