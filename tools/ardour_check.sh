#!/usr/bin/env bash
# Loads the built module in a real host: Ardour 7 (Debian 12's `ardour`), headless on its
# "None (Dummy)" backend. The scanner must find the three classes, then the session check
# (tools/ardour_session_check.lua) runs them, saves, reloads and reads the values back.
#
#   tools/ardour_check.sh [path/to/Tarvin Chorus.vst3]    (default: build/default's bundle)
#
# Exits non-zero on any failure or when a step outlasts its timeout. Touches nothing outside a
# temporary folder: the host's configuration and plug-in cache live there too.
set -euo pipefail
cd "$(dirname "$0")/.."

bundle=$(realpath "${1:-build/default/Tarvin Chorus.vst3}")
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [[ ! -f "$bundle/Contents/x86_64-linux/Tarvin Chorus.so" ]]; then
  echo "ardour_check: no built bundle at $bundle" >&2
  exit 1
fi
if ! command -v ardour7-lua >/dev/null || [[ ! -x $scanner ]]; then
  echo "ardour_check: Ardour 7 is not installed (apt-get install ardour)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vst3" "$work/home"
# VST3_PATH must name a folder holding the bundle itself: a symbolic link to it is skipped.
cp -R "$bundle" "$work/vst3/"
copy="$work/vst3/$(basename "$bundle")"
# The host trusts its cache only when it is newer than the module, in whole seconds; a copy made
# in the same second as the scan would count as not scanned.
find "$copy" -exec touch -d '1 minute ago' {} +
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export VST3_PATH="$work/vst3"
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

# The scanner shows what the host sees and fills the cache the session reads its classes from.
if ! timeout 120 "$scanner" -f -v "$copy" >"$work/scan.log" 2>&1; then
  cat "$work/scan.log" >&2
  echo "ardour_check: the scanner failed" >&2
  exit 1
fi
for name in "Tarvin Chorus" "Tarvin Chorus (Orlen)" "Tarvin Chorus (Generic)"; do
  if ! grep -qxF "[Info]: Found Plugin: $name" "$work/scan.log"; then
    cat "$work/scan.log" >&2
    echo "ardour_check: the scanner does not find \"$name\"" >&2
    exit 1
  fi
done
echo "ok: the scanner finds the three classes"

status=0
timeout 300 ardour7-lua tools/ardour_session_check.lua "$work/session" || status=$?
if [[ $status -eq 124 ]]; then
  echo "ardour_check: the session check timed out" >&2
fi
[[ $status -eq 0 ]] || exit "$status"

# Each saved instance carries the module's own state: the stream with the chorus's chunk and
# its program bank.
session="$work/session/chorus-check.ardour"
chunks=0
while IFS= read -r chunk; do
  printf '%s' "$chunk" | base64 -d >"$work/chunk.bin"
  for mark in HARMEL TC01 PB01; do
    if ! grep -qaF "$mark" "$work/chunk.bin"; then
      echo "ardour_check: a saved plug-in state lacks \"$mark\"" >&2
      exit 1
    fi
  done
  chunks=$((chunks + 1))
done < <(sed -n 's/.*<chunk>\(.*\)<\/chunk>.*/\1/p' "$session")
if [[ $chunks -ne 3 ]]; then
  echo "ardour_check: the saved session holds $chunks plug-in states, not 3" >&2
  exit 1
fi
echo "ok: the saved session holds the three instances' own state"
echo "PASS: ardour_check"
