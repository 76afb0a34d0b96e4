#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop program need, when missing.
set -euo pipefail
pkgs=(
  cmake ninja-build g++ pkg-config
  zlib1g-dev libpugixml-dev libstb-dev rapidjson-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev fonts-dejavu-core
  espeak-ng lame python3 xvfb xauth
  default-jdk-headless junit4
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
