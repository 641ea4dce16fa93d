#!/usr/bin/env bash
# Builds the .deb, checks its declared dependencies and its files (every asset
# the app loads), unpacks it into a scratch root and runs the installed programs.
set -euo pipefail
src=$1
build=$2
deb=$("$src/scripts/package.sh" "$build" | tail -n 1)
echo "package: $deb"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6quick6 qml6-module-qtquick-controls; do
  if ! grep -q "$needed" <<<"$depends"; then
    echo "missing dependency $needed in: $depends" >&2
    exit 1
  fi
done

dpkg-deb -x "$deb" "$root"
for f in usr/bin/lyra-order usr/bin/lyra usr/bin/lyra-localcloud \
         usr/share/applications/lyra-order.desktop \
         usr/share/icons/hicolor/scalable/apps/lyra-order.svg \
         usr/share/doc/lyra-order/LICENSE; do
  [ -e "$root/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
# Every asset the sources name must be in the package.
missing=0
while read -r asset; do
  if [ ! -e "$root/usr/share/lyra-order/$asset" ]; then
    echo "asset not installed: $asset" >&2
    missing=1
  fi
done < <(grep -rhoE 'assets/(fonts|images|icons|logo)/[A-Za-z0-9_.-]+\.(ttf|png|svg)' "$src/src" | sort -u)
[ $missing -eq 0 ]

"$root/usr/bin/lyra" --version | grep -q '^lyra '
"$root/usr/bin/lyra-localcloud" --help >/dev/null
echo "package ok"
