#!/usr/bin/env bash
# Cross-builds the engine, the game and their tests for ARM and runs the tests under qemu-user:
#   bash tools/cross-test.sh arm64    64-bit ARM (Android's arm64-v8a)
#   bash tools/cross-test.sh armhf    32-bit ARMv7 (Android's armeabi-v7a)
# The build goes to build-ARCH/. The asset generator is a host tool, so the tests read the pack of
# the host build in build/ (made here if it is missing or out of date).
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:-}"
case "$arch" in
  arm64 | armhf) ;;
  *) echo "usage: bash tools/cross-test.sh arm64|armhf" >&2; exit 2 ;;
esac
jobs="${JOBS:-$(nproc)}"
# 32-bit ARM code is Thumb by default, where every function's address is odd; the alignment check
# takes a reference bound to a function (a std::function made from one) for a misaligned object.
# ARM-mode code has the same data layout and even addresses, so the check stays on for data.
extra=""
[ "$arch" = armhf ] && extra="-marm"

bash tools/deps.sh --cross "$arch"

[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja
cmake --build build -j "$jobs" --target assets

# The undefined-behaviour checks are on: under qemu a misaligned access or an out-of-range float
# conversion runs as if nothing were wrong, where a device may trap or give another number. Their
# runtime is linked in, since the target's shared copy is not where the target's loader looks.
# Release, as the host build is.
cmake -S . -B "build-$arch" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$arch.cmake" \
  -DVX_BUILD_SDL=OFF -DVX_BUILD_BENCH=OFF -DVX_WERROR=ON -DVX_ASSET_PACK="$PWD/build/assets" \
  -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS=-fsanitize=undefined,float-cast-overflow -fno-sanitize-recover=all $extra" \
  "-DCMAKE_EXE_LINKER_FLAGS=-static-libubsan"
cmake --build "build-$arch" -j "$jobs"
ctest --test-dir "build-$arch" --output-on-failure --no-tests=error -j "$jobs"
