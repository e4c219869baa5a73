#!/bin/sh
# Checks that a module runs on any x86-64 processor: VEX or EVEX instructions (AVX, AVX2, FMA,
# AVX-512) appear only in functions that the instruction-set units (the OBJECT libraries of
# avx2_*.cpp, avx512_*.cpp, sse3_*.cpp) define, and those units define no weak function, which
# the linker could pick for a baseline caller in place of the baseline copy.
# Usage: check_isa_units.sh <module.so> <build directory>
set -u
so=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

find "$build" -path '*/CMakeFiles/*' \( -name 'avx2_*.cpp.o' -o -name 'avx512_*.cpp.o' \
  -o -name 'sse3_*.cpp.o' \) >"$work/objects"
: >"$work/allowed"
while IFS= read -r o; do
  nm --defined-only "$o" | awk '$2 == "W" || $2 == "w"' >"$work/weak"
  if [ -s "$work/weak" ]; then
    printf '%s defines weak symbols:\n' "$o"
    c++filt <"$work/weak"
    status=1
  fi
  nm --defined-only "$o" | awk '$2 == "T" || $2 == "t" {print $3}' >>"$work/allowed"
done <"$work/objects"
sort -u "$work/allowed" -o "$work/allowed"

# Functions of the module with at least one VEX or EVEX instruction (their mnemonics start with
# v, the AVX-512 mask instructions with k).
objdump -d --no-show-raw-insn "$so" | awk '
  /^[0-9a-f]+ <.*>:$/ { fn = substr($2, 2, length($2) - 3); next }
  /^ *[0-9a-f]+:\t[vk][a-z]/ { if (fn != "") print fn }' | sort -u >"$work/vex"
comm -23 "$work/vex" "$work/allowed" >"$work/outside"
if [ -s "$work/outside" ]; then
  printf '%s has VEX or EVEX code outside the instruction-set units:\n' "$so"
  c++filt <"$work/outside"
  status=1
fi
if [ ! -s "$work/vex" ]; then
  printf '%s has no VEX code at all: the check sees nothing\n' "$so"
  status=1
fi
[ "$status" = 0 ] && echo "instruction sets ok: $(wc -l <"$work/vex") functions, all in $(wc -l <"$work/objects") units"
exit "$status"
