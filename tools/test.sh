#!/usr/bin/env bash
# The test command: installs what it needs, then builds the Release configuration (as a packager
# builds it, with warnings as errors) and runs every test; then builds everything again with the
# address and undefined-behaviour sanitizers, SDL backend and desktop program included, and runs the
# tests there too, replaying every fuzz corpus; then cross-builds the engine, the game and their
# tests for 64-bit and 32-bit ARM and runs them under qemu-user. `--quick` skips the sanitizer and
# ARM passes. VX_JOBS caps the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=${VX_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${1:-}" != "--quick" ]; then
  # The benchmarks measure speed, which a sanitizer build cannot tell. GCC's may-be-uninitialized
  # analysis misfires on instrumented code (inside <regex>, for one), so that warning stays a warning.
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_WERROR=ON -DVX_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wno-error=maybe-uninitialized"
  cmake --build build-sanitize -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -E '_xvfb$'
  # A real window loads the X and GL drivers, which leak where no stack can name them: leaks are
  # checked everywhere but there.
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -R '_xvfb$'

  for arch in arm64 armhf; do
    JOBS="$jobs" bash tools/cross-test.sh "$arch"
  done
fi
