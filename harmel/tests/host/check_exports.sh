#!/bin/sh
# Checks that each module exports exactly its three entry points and, in builds without a
# sanitizer runtime, does not depend on the shared C++ runtime.
# Usage: check_exports.sh <sanitized 0|1> <module.so>...
set -u
sanitized=$1
shift
status=0
want='GetPluginFactory
ModuleEntry
ModuleExit'
for so in "$@"; do
  got=$(nm -D --defined-only "$so" | awk '{print $NF}' | sort)
  if [ "$got" != "$want" ]; then
    printf '%s exports:\n%s\nwant:\n%s\n' "$so" "$got" "$want"
    status=1
  fi
  if [ "$sanitized" = 0 ] && ldd "$so" | grep -q 'libstdc++'; then
    printf '%s links the shared C++ runtime:\n' "$so"
    ldd "$so"
    status=1
  fi
done
[ "$status" = 0 ] && echo "exports ok: $*"
exit "$status"
