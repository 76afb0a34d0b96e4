#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop program need, when missing.
#   bash tools/deps.sh                     the host's packages
#   bash tools/deps.sh --cross arm64 ...   what the ARM builds need besides (arm64, armhf): the
#                                          cross compiler, qemu-user and the target's libraries
set -euo pipefail

# Libraries the engine, the game and the tests link against: the host gets them, and every cross
# target gets them again for its own architecture. Header-only ones go in the host list below.
target_libs=(
  zlib1g-dev libpugixml-dev libgtest-dev libgmock-dev libspng-dev libzip-dev
)

host_pkgs=(
  cmake ninja-build g++ pkg-config
  "${target_libs[@]}" libstb-dev rapidjson-dev googletest libbenchmark-dev
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev fonts-dejavu-core
  espeak-ng lame python3 xvfb xauth
  default-jdk-headless junit4
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
need_update=0

# Debian's name for the cross compiler's target.
triplet() {
  case "$1" in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    *) echo "deps.sh: unknown architecture '$1' (arm64 or armhf)" >&2; exit 2 ;;
  esac
}

pkgs=()
if [ "${1:-}" = "--cross" ]; then
  shift
  [ $# -gt 0 ] || { echo "usage: bash tools/deps.sh --cross arm64|armhf..." >&2; exit 2; }
  pkgs+=(qemu-user)
  for arch in "$@"; do
    pkgs+=("g++-$(triplet "$arch")")
    for lib in "${target_libs[@]}"; do pkgs+=("$lib:$arch"); done
    # The target's packages are only listed once the architecture is known to dpkg.
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "adding architecture: $arch"
      $SUDO dpkg --add-architecture "$arch"
      need_update=1
    fi
  done
else
  pkgs=("${host_pkgs[@]}")
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  $SUDO apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  # A library's packages for two architectures must be of one version: apt may upgrade the host's.
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
