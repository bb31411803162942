#!/usr/bin/env bash
# The one build of both set-up commands (./run.sh and ./test.sh) and of the package: build/,
# warnings as errors, so that each command builds only what another has not built yet.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/env.sh

cmake -S . -B build -DKOVRIN_WERROR=ON
cmake --build build -j2
