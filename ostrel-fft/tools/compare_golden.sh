#!/bin/sh
# compare_golden.sh PENDING GOLDEN COMMAND...: runs COMMAND and compares its output with GOLDEN.
# PENDING lists signatures whose codelets are not built yet: they are taken out of the golden
# text first (lines naming one in the signature field, or the name from a list line, and a list
# left empty). Only sizes whose every entry is pending ever look one up.
set -eu
pending="$1"
golden="$2"
shift 2
want=$(mktemp)
got=$(mktemp)
trap 'rm -f "$want" "$got"' EXIT
awk -v pending="$pending" '
  BEGIN { while ((getline s < pending) > 0) if (s != "") skip[s] = 1 }
  NF == 3 && ($3 in skip) { next }
  NF == 8 && ($3 in skip) { next }
  {
    line = $1 " " $2; kept = 0
    for (i = 3; i <= NF; i++) if (!($i in skip)) { line = line " " $i; kept++ }
    if (kept > 0) print line
  }
' "$golden" > "$want"
"$@" > "$got"
diff -u "$want" "$got"
