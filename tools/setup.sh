#!/usr/bin/env bash
# Installs what building the module needs, builds the module alone (no tests, no benchmarks) and
# installs the bundle, stripped of debug information, into ~/.vst3/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh module
cmake --preset module
cmake --build --preset module -j"$(nproc)"
cmake --install build/module --strip
