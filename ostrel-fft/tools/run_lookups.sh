#!/bin/sh
# run_lookups.sh TOOL GOLDEN... -- RUNNER...: runs, through RUNNER (an emulator and its flags),
# the forward and inverse transform of every entry the GOLDEN lookup files name, once each, on
# zero input, four at a time; fails when any entry does not run.
set -eu
tool="$1"
shift
files=""
while [ "$1" != "--" ]; do files="$files $1"; shift; done
shift
# shellcheck disable=SC2086
awk '$3 != "-" { print $1, $2, $3 }' $files | sort -u |
  awk '{ print $0, "forward"; print $0, "inverse" }' |
  RUN_TOOL="$tool" RUNNER="$*" xargs -n 4 -P 4 sh -c '
    reg="$1" size="$2" sig="$3" dir="$4"
    width=16
    [ "$reg" = Registry64 ] && width=8
    # RUNNER is split into the emulator and its flags on purpose.
    head -c $((size * width)) /dev/zero | $RUNNER "$RUN_TOOL" --transform "$reg" "$sig" "$dir" \
      > /dev/null || { echo "$reg $sig $dir does not run under: $RUNNER" >&2; exit 255; }
  ' sh
