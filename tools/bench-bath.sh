#!/usr/bin/env bash
# The bath at its busiest (41 bubbles, 41 drops, three 300-particle bursts) at 1024x768, drawn as
# fast as it goes by the GL renderer on Mesa's CPU rasteriser with one thread under Xvfb and by the
# software renderer: prints the frame figures of each (frames per second, frame-time median, 95th
# and 99th percentile, the longest frame, draw calls, quads, texture and resident memory) and the
# heap allocations per frame. SECONDS (default 10) per renderer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
jobs=${VX_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_WERROR=ON >/dev/null
cmake --build build -j "$jobs" --target bath_bench
for renderer in gl software; do
  xvfb-run -a -s '-screen 0 1280x1024x24' env LP_NUM_THREADS=1 SDL_AUDIODRIVER=dummy \
    build/bench/bath_bench --renderer "$renderer" --seconds "$seconds" | grep -v '^second:'
done
