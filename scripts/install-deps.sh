#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the build, the tests, the
# benchmarks and the screenshot tour need. Idempotent: only what is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config zlib1g-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-pdf-dev qt6-httpserver-dev qt6-tools-dev qcoro-qt6-dev
  libqt6sql6-sqlite libqt6opengl6-dev
  # QML modules the screens import
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtquick-pdf qml6-module-qt5compat-graphicaleffects
  qml6-module-qttest qml6-module-qtcore qml6-module-qt-labs-platform
  # tests, fuzzing, benchmarks, pictures
  clang libclang-rt-14-dev libbenchmark-dev sqlite3 libsqlite3-dev
  poppler-utils xvfb xauth fonts-liberation fonts-liberation2 python3 dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every Debian package is installed"
else
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The vendor's auth emulator, a test peer only (npm package firebase-tools; it
# needs Node.js 20 or later). Without it the peer tests skip and say so.
if ! command -v firebase >/dev/null 2>&1; then
  node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
  if command -v npm >/dev/null 2>&1 && [ "$node_major" -ge 20 ]; then
    echo "install-deps: installing firebase-tools (auth emulator for the peer tests)"
    npm install -g --no-fund --no-audit firebase-tools@15 >/dev/null 2>&1 \
      || echo "install-deps: firebase-tools could not be installed; its peer tests will skip"
  else
    echo "install-deps: Node.js 20+ with npm not found; the auth emulator peer tests will skip"
  fi
fi
