#!/bin/sh
# run_lookups.sh TOOL PENDING GOLDEN... -- RUNNER...: runs, through RUNNER (an emulator and its
# flags), the forward and inverse transform of every entry the GOLDEN lookup files name, once
# each, on zero input; fails on the first entry that does not run. Signatures listed in PENDING
# (codelets not built yet) are passed over.
set -eu
tool="$1"
pending="$2"
shift 2
files=""
while [ "$1" != "--" ]; do files="$files $1"; shift; done
shift
# shellcheck disable=SC2086
awk -v pending="$pending" '
  BEGIN { while ((getline s < pending) > 0) if (s != "") skip[s] = 1 }
  $3 != "-" && !($3 in skip) { print $1, $2, $3 }' $files | sort -u | while read -r reg size sig; do
  width=16
  [ "$reg" = Registry64 ] && width=8
  for dir in forward inverse; do
    if ! head -c $((size * width)) /dev/zero | "$@" "$tool" --transform "$reg" "$sig" "$dir" \
        > /dev/null; then
      echo "$reg $sig $dir does not run under: $*" >&2
      exit 1
    fi
  done
done
