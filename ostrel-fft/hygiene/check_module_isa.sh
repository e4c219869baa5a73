#!/usr/bin/env bash
# Every function of a binary that holds an instruction the baseline x86-64 processor lacks
# (VEX or EVEX encoded, a ymm/zmm or mask register, an SSE3-only instruction) must lie in one
# of the allowed kernel namespaces: such code may run only after the run-time selection.
#
#   check_module_isa.sh <objdump> <binary> <allowed prefix>...
# Prefixes are demangled name prefixes ("ostrel::fft::amd64::avx2::"). Exit 1 and a list of
# offenders when any function is outside them.
set -euo pipefail
objdump=$1
binary=$2
shift 2
"$objdump" -d --no-show-raw-insn -C --wide "$binary" | awk -v prefixes="$*" '
  BEGIN {
    n = split(prefixes, allow, " ")
    bad = 0
  }
  # A function label: "0000000000001234 <name>:"
  /^[0-9a-f]+ <.*>:$/ {
    fn = $0
    sub(/^[0-9a-f]+ </, "", fn)
    sub(/>:$/, "", fn)
    next
  }
  /^ +[0-9a-f]+:\t/ {
    split($0, parts, "\t")
    insn = parts[2]
    mnem = insn
    sub(/[ \t].*/, "", mnem)
    why = ""
    if (mnem ~ /^v/ && mnem != "verr" && mnem != "verw") why = "VEX/EVEX " mnem
    else if (insn ~ /%[yz]mm[0-9]/) why = "wide register in " mnem
    else if (insn ~ /%k[0-7]([^0-9]|$)/) why = "mask register in " mnem
    else if (mnem ~ /^(addsubp[sd]|hadd[p][sd]|hsubp[sd]|lddqu|movddup|movshdup|movsldup|fisttp[sl]?|fisttpll|monitor|mwait)$/) why = "SSE3 " mnem
    if (why == "" || (fn in seen)) next
    # Template functions demangle with their return type first ("void ns::f<...>(...)"): drop
    # a leading word that ends before any scope, template or argument list.
    name = fn
    sp = index(name, " ")
    if (sp > 0) {
      head = substr(name, 1, sp - 1)
      if (head !~ /[:<(]/) name = substr(name, sp + 1)
    }
    ok = 0
    for (i = 1; i <= n; i++) {
      if (index(name, allow[i]) == 1) { ok = 1; break }
    }
    seen[fn] = 1
    if (!ok) {
      printf "outside the kernel namespaces: %s (%s)\n", fn, why
      bad = 1
    } else {
      kept++
    }
  }
  END {
    printf "%d kernel functions with vector instructions, all in allowed namespaces: %s\n", kept, (bad ? "no" : "yes")
    exit bad
  }'
