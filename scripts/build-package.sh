#!/usr/bin/env bash
# Builds the Debian package for the desks, build/kovrin_<version>_amd64.deb (README,
# "Installing on a desk"): the project's build, then CPack.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh dpkg-dev # dpkg-shlibdeps finds the package's library dependencies
scripts/build.sh
cd build
rm -f kovrin_*.deb
cpack -G DEB --config CPackConfig.cmake
