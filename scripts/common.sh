# Shared by setup.sh and test.sh: installs what the build needs and builds the
# one build tree. Sourced, not run.
set -euo pipefail

LEVRIN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LEVRIN_BUILD="${LEVRIN_BUILD:-$LEVRIN_ROOT/build}"

levrin_install_packages ()
{
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    local packages
    packages="$(grep -v '^#' "$LEVRIN_ROOT/scripts/apt-packages.txt" | tr '\n' ' ')"
    # shellcheck disable=SC2086
    if ! dpkg -s $packages > /dev/null 2>&1; then
        $sudo apt-get update -qq
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $packages
    fi
    (cd "$LEVRIN_ROOT" && npm ci --no-audit --no-fund --loglevel=error)
}

levrin_build ()
{
    cmake -S "$LEVRIN_ROOT" -B "$LEVRIN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
    cmake --build "$LEVRIN_BUILD" --parallel "$(nproc)"
}
