#!/usr/bin/env bash
# Builds the Debian package with CPack: scripts/package.sh [BUILD_DIR]
# (default build/default). Prints the path of the .deb on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
if [ ! -f "$build/CMakeCache.txt" ]; then
  scripts/install-deps.sh
  cmake --preset default
fi
cmake --build "$build" --target lyra-order lyra lyra-localcloud >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
ls -t "$build"/lyra-order_*.deb | head -n 1
