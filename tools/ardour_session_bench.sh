#!/usr/bin/env bash
# The chorus's DSP cost in a real host session of many instances, one build against another:
#
#   tools/ardour_session_bench.sh NEW_BUNDLE OLD_BUNDLE [rounds]    (default: 3 rounds)
#
# Each argument is a "Tarvin Chorus.vst3" bundle folder. The host is Ardour 7 (Debian 12's
# `ardour`), headless on its "None (Dummy)" backend at normal (real-time) speed, 1024-sample
# cycles at 48 kHz. Every round runs, for the factory programs Default (0) and Extreme (8) and
# for N = 1, 16 and 64, one fresh session per bundle; the bundle that goes first alternates from
# round to round. A session holds N stereo busses, each with the host's "ACE Noise" (uniform
# white noise at -18 dBFS, a generator seeded per instance) feeding the class "Tarvin Chorus"
# with the factory program loaded from the host's preset list; tools/ardour_session_bench.lua
# builds and runs it. After a warm-up the host's per-insert timing is cleared, the session rolls
# for the measured time, and the cost is the mean over the N chorus inserts of the host's average
# time per cycle (PluginInsert statistics, in microseconds).
#
# Prints a table per round (program, N, old and new microseconds per cycle, new/old) and then
# the median of each across rounds. Before the rounds, one bus with "ACE Amplifier" after the
# noise shows what a trivial insert costs in this host. Progress goes to stderr, with each
# session's spread, the noise generators' own cost and the host's load and speed, and at the end
# how each build took its programs ("preset", or "parameters" when the module lists none and
# the program's values were set one by one) with the values the host then read back.
#
# Environment:
#   BENCH_CPU      CPU list for `taskset -c` to pin the host to, e.g. 14 or 12-14 (default: none)
#   BENCH_THREADS  the host's process threads (default: the CPUs in BENCH_CPU, else the host's
#                  own choice, all CPUs but one)
#   BENCH_SECONDS  measured time per session (default 8), BENCH_WARMUP time before it (default 1)
#
# Each bundle runs from its own copy with its own HOME, configuration, plug-in cache and
# VST3_PATH, all in one temporary folder that is removed at the end: the two builds share their
# class identifiers, so a host must never see both. Every host step has a timeout.
set -euo pipefail

die() {
  echo "ardour_session_bench: $*" >&2
  exit 1
}

if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: $0 NEW_BUNDLE OLD_BUNDLE [rounds]" >&2
  exit 2
fi
rounds=${3:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || die "rounds must be a positive whole number, not \"$rounds\""
seconds=${BENCH_SECONDS:-8}
warmup=${BENCH_WARMUP:-1}
if ! [[ $seconds =~ ^[0-9]+([.][0-9]+)?$ && $warmup =~ ^[0-9]+([.][0-9]+)?$ ]] ||
  ! awk -v s="$seconds" 'BEGIN { exit !(s > 0) }'; then
  die "BENCH_SECONDS (above 0) and BENCH_WARMUP must be numbers of seconds"
fi
declare -A bundle
bundle[new]=$(realpath -e "$1" 2>/dev/null) || die "no bundle at $1"
bundle[old]=$(realpath -e "$2" 2>/dev/null) || die "no bundle at $2"
for tag in new old; do
  [[ -f "${bundle[$tag]}/Contents/x86_64-linux/Tarvin Chorus.so" ]] ||
    die "${bundle[$tag]} holds no Contents/x86_64-linux/Tarvin Chorus.so"
done
# The bundles are resolved first: relative paths name folders below the caller's directory.
cd "$(dirname "$0")/.."

scanner=/usr/lib/ardour7/ardour-vst3-scanner
lua=$PWD/tools/ardour_session_bench.lua
if ! command -v ardour7-lua >/dev/null || [[ ! -x $scanner ]]; then
  die "Ardour 7 is not installed (apt-get install ardour)"
fi

pin=()
threads=${BENCH_THREADS:-}
if [[ -n ${BENCH_CPU:-} ]]; then
  taskset -c "$BENCH_CPU" true 2>/dev/null || die "cannot pin to CPUs \"$BENCH_CPU\""
  pin=(taskset -c "$BENCH_CPU")
  # More process threads than CPUs would time one insert's preemption by another as its cost.
  [[ -n $threads ]] || threads=$("${pin[@]}" nproc)
fi
[[ -z $threads || $threads =~ ^-?[0-9]+$ ]] || die "BENCH_THREADS must be a whole number"

work=$(mktemp -d -t chorus-session-bench.XXXXXX)
child=
cleanup() {
  if [[ -n $child ]]; then
    kill -TERM "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

# The environment of one bundle's host: everything it reads or writes lives under $work/$tag.
hostenv() {
  local root=$work/$1
  henv=(HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_CACHE_HOME="$root/home/.cache"
    VST3_PATH="$root/vst3")
}

# Runs a command in the background under a timeout, so that an interrupt can stop it.
run() {
  local limit=$1
  shift
  local status=0
  timeout -k 10 "$limit" "$@" &
  child=$!
  wait "$child" || status=$?
  child=
  return "$status"
}

prepare() {
  local tag=$1 root=$work/$1
  mkdir -p "$root/vst3" "$root/home"
  # VST3_PATH must name a folder holding the bundle itself: a symbolic link to it is skipped.
  cp -R "${bundle[$tag]}" "$root/vst3/Tarvin Chorus.vst3"
  # The host trusts its cache only when it is newer than the module, in whole seconds.
  find "$root/vst3" -exec touch -d '1 minute ago' {} +
  local status=0
  hostenv "$tag"
  run 120 env "${henv[@]}" "$scanner" -f -v "$root/vst3/Tarvin Chorus.vst3" \
    >"$root/scan.log" 2>&1 || status=$?
  if [[ $status -ne 0 ]] || ! grep -qxF "[Info]: Found Plugin: Tarvin Chorus" "$root/scan.log"; then
    cat "$root/scan.log" >&2
    [[ $status -eq 124 ]] && die "the scanner timed out on the $tag bundle"
    die "the scanner does not find \"Tarvin Chorus\" in the $tag bundle (${bundle[$tag]})"
  fi
}

# One session; leaves its RESULT fields (key=value words) in $result. Not to be run in a
# subshell: an interrupt must reach the host through $child.
session() {
  local tag=$1 mode=$2 program=$3 n=$4 root=$work/$1
  local what="the $tag session ($mode, program $program, N=$n)"
  local limit attempt status
  limit=$(awk -v s="$seconds" -v w="$warmup" 'BEGIN { printf "%d", s + w + 180 }')
  hostenv "$tag"
  # This host version now and then dies in its process graph while a session's routes and
  # inserts are being added (an uncaught std::out_of_range from the graph's reference counts,
  # or a segmentation fault): such a death, before any result, is retried.
  for attempt in 1 2 3; do
    status=0
    rm -rf "$root/session"
    run "$limit" env "${henv[@]}" BENCH_SESSION="$root/session" BENCH_MODE="$mode" \
      BENCH_PROGRAM="$program" BENCH_N="$n" BENCH_SECONDS="$seconds" BENCH_WARMUP="$warmup" \
      ${threads:+BENCH_THREADS="$threads"} "${pin[@]}" ardour7-lua "$lua" >"$root/run.log" 2>&1 ||
      status=$?
    rm -rf "$root/session"
    result=$(sed -n 's/^RESULT //p' "$root/run.log")
    [[ $status -eq 0 && -n $result ]] && return
    if [[ $status -eq 124 || $status -eq 137 ]]; then
      cat "$root/run.log" >&2
      die "$what timed out after $limit s"
    fi
    if ((status <= 128)) || grep -q '^FAIL: ' "$root/run.log"; then
      break
    fi
    note "note: the host died of signal $((status - 128)) in $what (attempt $attempt of 3)"
  done
  cat "$root/run.log" >&2
  die "$what failed (exit status $status)"
}

field() { # field NAME "key=value ..."
  local word
  for word in $2; do
    [[ $word == "$1="* ]] && { echo "${word#*=}"; return; }
  done
  die "no $1 in the session's result"
}

note() { echo "$*" >&2; }

prepare new
prepare old
note "bundles: new ${bundle[new]}"
note "         old ${bundle[old]}"
note "host: Ardour 7, Dummy backend, 1024 frames at 48 kHz; ${seconds} s measured after ${warmup} s;" \
  "${pin[*]:-unpinned}; process threads ${threads:-host default}"

session new reference 0 1
printf 'reference (one bus): ACE Amplifier %.1f us/cycle, ACE Noise %.1f us/cycle\n' \
  "$(field avg "$result")" "$(field noise "$result")"

names=([0]=Default [8]=Extreme)
results=$work/results
: >"$results"
declare -A loaded
for ((round = 1; round <= rounds; round++)); do
  if ((round % 2)); then order=(new old); else order=(old new); fi
  for program in 0 8; do
    for n in 1 16 64; do
      declare -A cost=()
      for tag in "${order[@]}"; do
        session "$tag" chorus "$program" "$n"
        r=$result
        cost[$tag]=$(field avg "$r")
        speed=$(field speed "$r")
        note "$(printf 'round %d/%d  %-7s N=%-2d %s: %8.1f us/cycle (dev %.1f, min %d, max %d; noise %.1f; engine load %.0f%%, speed %.2fx)' \
          "$round" "$rounds" "${names[$program]}" "$n" "$tag" "${cost[$tag]}" "$(field dev "$r")" \
          "$(field min "$r")" "$(field max "$r")" "$(field noise "$r")" "$(field load "$r")" "$speed")"
        if awk -v s="$speed" 'BEGIN { exit !(s < 0.95) }'; then
          note "warning: the host fell behind real time (${speed}x): the machine is too busy or the session too heavy"
        fi
        key="$tag ${names[$program]}"
        if [[ -z ${loaded[$key]:-} ]]; then
          loaded[$key]="$(field load_by "$r") $(field params "$r")"
        fi
      done
      printf '%d %s %d %s %s\n' "$round" "${names[$program]}" "$n" "${cost[old]}" "${cost[new]}" >>"$results"
    done
  done
  echo
  echo "round $round of $rounds"
  printf '%-8s %3s %12s %12s %9s\n' program N "old us/cyc" "new us/cyc" new/old
  awk -v r="$round" '$1 == r { printf "%-8s %3d %12.1f %12.1f %9.3f\n", $2, $3, $4, $5, $5 / $4 }' "$results"
done

echo
echo "median over $rounds round(s)"
printf '%-8s %3s %12s %12s %9s\n' program N "old us/cyc" "new us/cyc" new/old
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for program in Default Extreme; do
  for n in 1 16 64; do
    rows=$(awk -v p="$program" -v n="$n" '$2 == p && $3 == n' "$results")
    printf '%-8s %3d %12.1f %12.1f %9.3f\n' "$program" "$n" \
      "$(awk '{ print $4 }' <<<"$rows" | median)" "$(awk '{ print $5 }' <<<"$rows" | median)" \
      "$(awk '{ print $5 / $4 }' <<<"$rows" | median)"
  done
done

# How each build took its program; a difference between them makes the comparison moot.
for program in Default Extreme; do
  note "$program: new ${loaded[new $program]}"
  note "$program: old ${loaded[old $program]}"
  if [[ ${loaded[new $program]#* } != "${loaded[old $program]#* }" ]]; then
    note "warning: the two builds run $program with different parameter values"
  fi
done
