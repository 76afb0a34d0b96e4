#!/usr/bin/env bash
# The play command: installs what it needs, builds, and starts the game in a window on the
# placeholder pack. With no display it replays the demo script headlessly and says where the
# screenshots went. Extra arguments go to the program (see build/vexlomir --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/vexlomir "$@"
fi
# A fresh store each time, so the demo always starts from a first launch.
shots="$PWD/build/demo-shots"
data="$PWD/build/demo-data"
rm -rf "$shots" "$data"
mkdir -p "$shots"
echo "no display (neither DISPLAY nor WAYLAND_DISPLAY is set): replaying desktop/demo.script headlessly"
build/vexlomir --headless --script desktop/demo.script --data "$data" --shots "$shots" "$@"
echo "screenshots are in $shots:"
ls -1 "$shots"
