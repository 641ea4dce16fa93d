#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every one of them; extra arguments
# go to each benchmark program (for example --benchmark_filter=Open).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset bench
cmake --build --preset bench
status=0
for b in $(find build/bench/bench -maxdepth 3 -type f -executable -name 'bench_*' | sort); do
  echo "== ${b##*/}"
  "$b" "$@" || status=1
done
exit $status
