#!/usr/bin/env bash
# Builds the fuzz preset and runs the component-state fuzzer for a bounded time (default 60 s).
# Exits non-zero when the fuzzer finds a crash, a leak or a broken invariant; the input that
# caused it is kept under <build>/fuzz-artifacts/. Skipped when clang-14 is not installed.
#
#   tools/fuzz.sh            FUZZ_SECONDS=300 tools/fuzz.sh            FUZZ_BUILD_DIR=build/x tools/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++-14 >/dev/null 2>&1; then
  echo "fuzz: clang++-14 not found, skipped"
  exit 0
fi

seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build/fuzz}
jobs=${FUZZ_JOBS:-4}

cmake --preset fuzz -B "$build"
cmake --build "$build" -j"$jobs" \
  --target harmel_framework_state_load_fuzz harmel_framework_state_fuzz_seeds

corpus="$build/fuzz-corpus/state_load"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
"$build/harmel/pkg/framework/state/harmel_framework_state_fuzz_seeds" "$corpus"

"$build/harmel/pkg/framework/state/harmel_framework_state_load_fuzz" \
  -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$corpus"
