#!/usr/bin/env bash
# The play-through on a busy machine: two window demos at once on one core (under Xvfb, Mesa's CPU
# rasteriser with one thread), as a slow phone with other work would run it. Each run has its own
# store. Prints, for each, the whole run's frame figures (how many frames were held for pictures
# among them), its scene changes, the most texture memory it held and how many screenshots it
# took (the demo takes 39), and exits non-zero when a run did not finish. CORE defaults to the last
# one.
set -euo pipefail
cd "$(dirname "$0")/.."
core=${1:-$(($(nproc) - 1))}
jobs=${VX_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_WERROR=ON >/dev/null
cmake --build build -j "$jobs" --target vexlomir
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
play() {
  mkdir -p "$work/$1/data" "$work/$1/shots"
  taskset -c "$core" xvfb-run -a -s '-screen 0 1280x1024x24' env LP_NUM_THREADS=1 SDL_AUDIODRIVER=dummy \
    build/vexlomir --script desktop/demo.script --stats --data "$work/$1/data" --shots "$work/$1/shots" \
    >"$work/$1/out" 2>&1
}
play a &
first=$!
play b &
second=$!
status=0
wait "$first" || status=1
wait "$second" || status=1
for run in a b; do
  echo "run $run: $(find "$work/$run/shots" -name '*.png' | wc -l) screenshots"
  grep -E '^stats, (whole run|scene changes):|^textures: at most' "$work/$run/out" || true
done
exit "$status"
