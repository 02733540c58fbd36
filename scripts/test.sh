#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
# Arguments are passed on to CMake, as with scripts/setup.sh.
args=("$@")
if [ "${CI:-}" = true ]; then args+=(-DVESKO_WERROR=ON); fi
bash scripts/setup.sh "${args[@]}"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j 2
