#!/usr/bin/env bash
# Installs the dependencies, builds the module and installs the bundle into ~/.vst3/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake --preset default
cmake --build --preset default -j"$(nproc)"
cmake --install build/default
