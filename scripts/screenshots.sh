#!/usr/bin/env bash
# Builds the app, starts the local cloud with its seed data in a temporary
# folder and runs the screenshot tour of both shells, writing PNG pictures
# into screenshots/ (or the folder given as the first argument). Without a
# display the tour runs on a virtual one (Xvfb): the offscreen platform
# would lose the Material backgrounds and shadows.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "${1:-$root/screenshots}")

build=${LYRA_BUILD_DIR:-build/default}
if [ -z "${LYRA_BUILD_DIR:-}" ]; then
  scripts/install-deps.sh
  cmake --preset default >/dev/null
fi
cmake --build "$build" --target lyra-order lyra-localcloud

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/localcloud/lyra-localcloud" --data "$work/cloud" --port 0 --seed > "$work/server.log" 2>&1 &
server=$!
backend=
for _ in $(seq 1 150); do
  backend=$(sed -n 's/^listening on \(http:\/\/127\.0\.0\.1:[0-9]*\).*/\1/p' "$work/server.log" 2>/dev/null | head -1)
  [ -n "$backend" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "screenshots: the local cloud did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
[ -n "$backend" ] || { echo "screenshots: the local cloud did not answer" >&2; exit 1; }
echo "screenshots: local cloud at $backend"

mkdir -p "$out"
status=0
for shell in desktop mobile; do
  app=("$build/src/app/lyra-order" --backend "$backend" --supplier "$backend"
       --documents-dir "$work/documents-$shell" --shell "$shell" --tour "$out")
  echo "screenshots: $shell shell"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "${app[@]}" || status=1
  else
    xvfb-run -a -s "-screen 0 1400x1000x24" "${app[@]}" || status=1
  fi
done
ls -1 "$out"/*.png 2>/dev/null | sed 's/^/  /'
[ $status -eq 0 ] || echo "screenshots: some tour steps failed (see above)" >&2
exit $status
