#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test of one preset (default:
# "default"; also "asan", "tsan", "clang").
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
tools/deps.sh test
extra=()
[[ "${CI:-}" == "true" ]] && extra=(-DTC_WERROR=ON)
cmake --preset "$preset" "${extra[@]}"
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)"
