#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, when any is missing.
#   install-deps.sh [PACKAGE...]   (with packages named: those instead)
set -euo pipefail

packages=(
  build-essential clang cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libbox2d-dev zlib1g-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  fonts-comfortaa fonts-dejavu-core
  xvfb xdotool xclip imagemagick sox
  clang-14 libclang-rt-14-dev
)
if [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
