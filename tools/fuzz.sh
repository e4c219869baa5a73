#!/usr/bin/env bash
# Builds the fuzz preset and runs the state fuzzers one after the other, sharing a bounded time
# (default 60 s): the framework's stream loader, then the chorus processor's whole state. Exits
# non-zero when a fuzzer finds a crash, a leak or a broken invariant; the input that caused it is
# kept under <build>/fuzz-artifacts/. Each fuzzer starts from seeds written at run time. Skipped
# when clang-14 is not installed.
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
  --target harmel_framework_state_load_fuzz harmel_framework_state_fuzz_seeds \
           tarvinchorus_state_load_fuzz tarvinchorus_state_fuzz_seeds

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
chorus=harmel-plugins/plugins/modulation/tarvin-chorus
# name, fuzzer, seed writer
targets=(
  "state_load harmel/pkg/framework/state/harmel_framework_state_load_fuzz harmel/pkg/framework/state/harmel_framework_state_fuzz_seeds"
  "chorus_state $chorus/tarvinchorus_state_load_fuzz $chorus/tarvinchorus_state_fuzz_seeds"
)
share=$((seconds / ${#targets[@]}))
((share > 0)) || share=1
for t in "${targets[@]}"; do
  read -r name fuzzer seeds <<<"$t"
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  "$build/$seeds" "$corpus"
  echo "fuzz: $name for ${share} s"
  "$build/$fuzzer" -max_total_time="$share" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$corpus"
done
