#!/usr/bin/env bash
# Builds the app, starts the local cloud with its demo data (kept between runs
# in .localcloud/), runs the app against it and stops the server when the app
# ends. Extra arguments go to lyra-order. Without a display the app runs on a
# virtual one (Xvfb) and a picture of its first screen is saved.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target lyra-order lyra-localcloud lyra

bin=build/default
data=${LYRA_LOCALCLOUD_DATA:-$root/.localcloud}
port=${LYRA_LOCALCLOUD_PORT:-8470}
mkdir -p "$data"

"$bin/tools/localcloud/lyra-localcloud" --data "$data" --port "$port" --seed > "$data/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  grep -q '^listening on' "$data/server.log" 2>/dev/null && break
  if ! kill -0 $server 2>/dev/null; then
    echo "run: the local cloud did not start:" >&2
    cat "$data/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
backend="http://127.0.0.1:$port"
echo "run: local cloud at $backend (data in $data)"

app=("$bin/src/app/lyra-order" --backend "$backend" --supplier "$backend" "$@")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "${app[@]}"
else
  mkdir -p screenshots
  shot="$root/screenshots/run-first-screen.png"
  echo "run: no display here; running the app on a virtual display (Xvfb) for a few seconds"
  xvfb-run -a -s "-screen 0 1280x800x24" "${app[@]}" --screenshot "$shot" --quit-after 6000
  echo "run: the app started; its first screen is in $shot"
fi
