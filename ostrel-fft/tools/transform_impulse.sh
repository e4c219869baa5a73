#!/bin/sh
# transform_impulse.sh TOOL: the 4-point generic entry maps a unit impulse to four ones in both
# precisions (the inverse to four quarters), and the tool refuses an unknown signature and a
# short input with a message and a non-zero status.
set -eu
tool="$1"
hex() { od -An -v -tx1 | tr -d ' \n'; }
one32=0000803f zero32=00000000
one64=000000000000f03f zero64=0000000000000000
quarter32=0000803e quarter64=000000000000d03f
check() {
  got=$(printf "$2" | "$tool" --transform "$1" dit4_radix4_generic "$3" | hex)
  [ "$got" = "$4" ] || { echo "$1 $3: got $got, want $4" >&2; exit 1; }
}
imp32='\000\000\200\077\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
imp64='\0\0\0\0\0\0\360\077'
i=0; while [ $i -lt 7 ]; do imp64="$imp64\\0\\0\\0\\0\\0\\0\\0\\0"; i=$((i + 1)); done
check Registry64 "$imp32" forward "$one32$zero32$one32$zero32$one32$zero32$one32$zero32"
check Registry64 "$imp32" inverse \
  "$quarter32$zero32$quarter32$zero32$quarter32$zero32$quarter32$zero32"
check Registry128 "$imp64" forward "$one64$zero64$one64$zero64$one64$zero64$one64$zero64"
check Registry128 "$imp64" inverse \
  "$quarter64$zero64$quarter64$zero64$quarter64$zero64$quarter64$zero64"
for bad in "Registry64 dit4_radix4_nonesuch forward" "Registry32 dit4_radix4_generic forward"; do
  # shellcheck disable=SC2086
  if printf "$imp32" | "$tool" --transform $bad > /dev/null 2>&1; then
    echo "accepted: $bad" >&2; exit 1
  fi
done
if printf '\0\0\0\0' | "$tool" --transform Registry64 dit4_radix4_generic forward > /dev/null 2>&1
then
  echo "accepted a short input" >&2; exit 1
fi
