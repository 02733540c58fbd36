#!/usr/bin/env bash
# Exhaustive check of the half-float conversion: software against F16C on all 2^32 floats.
# Kept out of the test suite for its run time; run it after touching half_float.cpp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -I"$root/src" \
    "$root/tools/check_half_conversion.cpp" "$root/src/renderer/half_float.cpp" \
    -o "$out/check_half_conversion"
"$out/check_half_conversion"
