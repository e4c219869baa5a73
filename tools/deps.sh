#!/usr/bin/env bash
# Installs the Debian 12 packages one purpose needs (missing ones only):
#
#   tools/deps.sh module    what building the module needs (the set-up's step)
#   tools/deps.sh test      that, and what building and running every test and benchmark needs
#
# One package a line in the list of its purpose, so additions merge without conflicts.
set -euo pipefail

# Building the module.
module=(
  build-essential
  cmake
  ninja-build
  pkg-config
  libmd-dev
  libxcb1-dev
  libfreetype-dev
  fonts-liberation2
  libpng-dev
)

# The tests, the benchmarks, the sanitizer and clang builds, on top of the module's packages.
test=(
  ccache
  git
  clang-14
  libclang-rt-14-dev
  libgtest-dev
  libgmock-dev
  googletest
  libbenchmark-dev
  libfftw3-dev
  libxcb-xtest0-dev
  xvfb
  qemu-user
)

purpose=${1:-}
case "$purpose" in
  module) pkgs=("${module[@]}") ;;
  test) pkgs=("${module[@]}" "${test[@]}") ;;
  *)
    echo "usage: tools/deps.sh module|test" >&2
    exit 2
    ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
