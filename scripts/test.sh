#!/usr/bin/env bash
# Builds and runs every test in the release and in the checked configuration (g++) and in the release
# configuration built with clang++; then builds the program for a generic x86-64 and checks that the
# example's output files hold the same checksums there.
set -euo pipefail
unset CC CXX  # each configuration below names its own compiler
root=$(cd "$(dirname "$0")/.." && pwd)
for config in release checked clang; do
  bash "$root/scripts/build.sh" "$config"
  echo "== tests: $config"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build/$config" --output-on-failure -j "$(nproc)"
done
bash "$root/scripts/build.sh" generic test_driver
echo "== tests: generic (the example's checksums)"
ctest --test-dir "$root/build/generic" --output-on-failure --no-tests=error \
  -R '^ExampleOutput\.FilesHoldTheirChecksums$'
