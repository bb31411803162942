#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ with warnings as errors, and runs
# every test. Exits non-zero when the build or a test fails.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/env.sh

scripts/install-deps.sh
scripts/build.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure
