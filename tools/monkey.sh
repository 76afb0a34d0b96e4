#!/usr/bin/env bash
# The long random player: builds the Release configuration and plays EVENTS input events in all
# (default 1,000,000) over the four seeds of the monkey test, drawing through the software renderer
# every 300 frames. Prints per seed the events, frames, screens reached, the longest stretch with
# input off and the seconds it took; exits non-zero when an invariant broke.
set -euo pipefail
cd "$(dirname "$0")/.."
events=${1:-1000000}
jobs=${VX_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_WERROR=ON >/dev/null
cmake --build build -j "$jobs" --target monkey_tests
start=$(date +%s%N)
VX_MONKEY_EVENTS=$((events / 4)) build/tests/monkey_tests --gtest_filter=Monkey.LongRandomPlayKeepsEveryInvariant
end=$(date +%s%N)
ms=$(((end - start) / 1000000))
echo "monkey: $events events in $((ms / 1000)).$(printf %03d $((ms % 1000))) s"
