#!/usr/bin/env bash
# Builds one configuration: release (default) or checked (bounds checks and sanitizers).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
case "$config" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DTSU_CHECKED=OFF) ;;
  checked) flags=(-DCMAKE_BUILD_TYPE=Debug -DTSU_CHECKED=ON) ;;
  *) echo "usage: build.sh [release|checked]" >&2; exit 2 ;;
esac
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/$config" "${flags[@]}" >/dev/null
cmake --build "$root/build/$config" -j "$(nproc)"
