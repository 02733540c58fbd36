#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
extra=${CMAKE_EXTRA_ARGS:-}
if [ "${CI:-}" = true ]; then extra="$extra -DVESKO_WERROR=ON"; fi
CMAKE_EXTRA_ARGS="$extra" bash scripts/setup.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j 2
