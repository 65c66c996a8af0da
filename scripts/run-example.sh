#!/usr/bin/env bash
# Builds the program and runs the bundled example experiment in a fresh run folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release tsunami
run="$root/runs/default-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$run"
cp "$root/examples/default/Input.ini" "$root/examples/default/Model_Bath.dat" "$run/"
cd "$run"
status=0
"$root/build/release/tsunami" || status=$?
echo "Output of the example run is in $run (exit status $status)"
exit $status
