#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60)
# on a copy of its seed corpus: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
scripts/install-deps.sh
cmake --preset fuzz
cmake --build --preset fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find build/fuzz/fuzz -maxdepth 3 -type f -executable -name 'fuzz_*' -printf '%f\n' | sort)
fi
for t in "${targets[@]}"; do
  bin=$(find build/fuzz/fuzz -type f -executable -name "$t" | head -n 1)
  seeds=$(find fuzz -type d -path "*/${t#fuzz_}/corpus" | head -n 1)
  work=$(mktemp -d)
  [ -n "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "== $t for ${seconds}s"
  "$bin" -max_total_time="$seconds" -timeout=10 "$work"
  rm -rf "$work"
done
