#!/usr/bin/env bash
# Makes assets/ from scratch: the two fonts (Liberation Sans 2, metric-compatible
# with the fonts the invoice was drawn for, and covering U+0306) with their
# licence, then the logo drawing and the pictures, drawn by tools/make-assets.
# Needs fonts-liberation2 and the Qt development packages. Usage:
#   scripts/make-assets.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/make-assets}"
liberation=/usr/share/fonts/truetype/liberation2
assets="$root/assets"

mkdir -p "$assets/fonts" "$assets/logo" "$assets/images" "$assets/icons"
install -m 644 "$liberation/LiberationSans-Regular.ttf" "$assets/fonts/arial.ttf"
install -m 644 "$liberation/LiberationSans-Bold.ttf" "$assets/fonts/arial_bold.ttf"
install -m 644 /usr/share/doc/fonts-liberation2/copyright "$assets/fonts/LICENSE"

cmake -S "$root/tools/make-assets" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/make-assets" "$assets"
