#!/usr/bin/env bash
# Instruction-set objects (sse3_*, avx2_*, avx512_* units) must hold no code that runs at load
# and none the linker could pick for baseline callers: no .init_array (or .ctors) section, no
# weak symbol (an inline function or template instance the linker may merge with a baseline
# copy) and no unique global symbol (a static member or local static of an inline function).
# DW.ref.__gxx_personality_v0 is exempt: a data word pointing at the exception personality
# routine that every unit with unwind tables carries; merging it changes no code.
#
#   check_isa_objects.sh [--weak-only] <readelf> <nm> <object>...
# --weak-only skips the initialiser test: sanitizer builds give every object a constructor.
# Objects may also come as one ';'-separated argument (a CMake list). Exit 1 with the offenders.
set -euo pipefail
init_check=1
if [[ "${1:-}" == "--weak-only" ]]; then
  init_check=0
  shift
fi
readelf=$1
nm=$2
shift 2
objects=()
for a in "$@"; do
  IFS=';' read -r -a parts <<<"$a"
  objects+=("${parts[@]}")
done
if ((${#objects[@]} == 0)); then
  echo "no instruction-set objects given"
  exit 1
fi
bad=0
for o in "${objects[@]}"; do
  [[ -z "$o" ]] && continue
  if ((init_check)) && "$readelf" -S --wide "$o" | grep -Eq '\.(init_array|ctors|preinit_array)'; then
    echo "$(basename "$o"): has a dynamic initialiser section (.init_array)"
    bad=1
  fi
  # Defined weak (W, V) and unique (u) symbols.
  while read -r sym; do
    echo "$(basename "$o"): defines weak or unique symbol $sym"
    bad=1
  done < <("$nm" -C --defined-only "$o" | awk '$2 ~ /^[WVu]$/ && $3 !~ /^DW\.ref\./ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }')
done
echo "${#objects[@]} instruction-set objects checked"
exit $bad
