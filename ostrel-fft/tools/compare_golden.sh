#!/bin/sh
# compare_golden.sh GOLDEN COMMAND...: runs COMMAND and compares its output with GOLDEN.
set -eu
golden="$1"
shift
got=$(mktemp)
trap 'rm -f "$got"' EXIT
"$@" > "$got"
diff -u "$golden" "$got"
