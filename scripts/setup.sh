#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Levrin, installs Levrin.vst3 into
# ~/.vst3 and proves the installed bundle in the project's headless host.
source "$(dirname "$0")/common.sh"

levrin_install_packages
levrin_build
cmake --install "$LEVRIN_BUILD" --prefix "$HOME/.vst3"
echo "Installed $HOME/.vst3/Levrin.vst3"

"$LEVRIN_BUILD/tests/host/LevrinHost" demo "$HOME/.vst3/Levrin.vst3"
