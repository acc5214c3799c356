#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
source "$(dirname "$0")/common.sh"

levrin_install_packages
levrin_build
cd "$LEVRIN_BUILD"
ctest --output-on-failure --timeout 900 -j "$(nproc)"
