#!/usr/bin/env bash
# Builds one configuration into build/<config>, all targets or the ones named after it:
#   release  g++, optimised for this machine's processor (default)
#   checked  g++, bounds checks, AddressSanitizer and UndefinedBehaviorSanitizer
#   clang    clang++, otherwise as release
#   generic  g++, as release but for any x86-64 processor (-DTSU_GENERIC=ON)
# Every configuration names its compiler, so that the system's default c++ (which installing clang may
# change) does not choose it; CC and CXX, when set, stand in for gcc and g++.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
[ $# -gt 0 ] && shift
gnu=(-DCMAKE_C_COMPILER="${CC:-gcc}" -DCMAKE_CXX_COMPILER="${CXX:-g++}")
case "$config" in
  release) flags=("${gnu[@]}" -DCMAKE_BUILD_TYPE=Release -DTSU_CHECKED=OFF -DTSU_GENERIC=OFF) ;;
  checked) flags=("${gnu[@]}" -DCMAKE_BUILD_TYPE=Debug -DTSU_CHECKED=ON -DTSU_GENERIC=OFF) ;;
  clang) flags=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DTSU_CHECKED=OFF
                -DTSU_GENERIC=OFF) ;;
  generic) flags=("${gnu[@]}" -DCMAKE_BUILD_TYPE=Release -DTSU_CHECKED=OFF -DTSU_GENERIC=ON) ;;
  *) echo "usage: build.sh [release|checked|clang|generic] [target...]" >&2; exit 2 ;;
esac
targets=()
for t in "$@"; do targets+=(--target "$t"); done
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/$config" "${flags[@]}" >/dev/null
cmake --build "$root/build/$config" -j "$(nproc)" "${targets[@]}"
