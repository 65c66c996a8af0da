#!/usr/bin/env bash
# Builds and runs every test in the release and in the checked configuration.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for config in release checked; do
  bash "$root/scripts/build.sh" "$config"
  echo "== tests: $config"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build/$config" --output-on-failure -j "$(nproc)"
done
