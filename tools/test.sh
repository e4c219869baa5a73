#!/usr/bin/env bash
# Builds and runs every test of one preset (default: "default").
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
extra=()
[[ "${CI:-}" == "true" ]] && extra=(-DTC_WERROR=ON)
cmake --preset "$preset" "${extra[@]}"
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)"
