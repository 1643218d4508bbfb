#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing.
set -euo pipefail
pkgs=(
  g++ cmake ninja-build pkg-config
  libwxgtk3.2-dev wx-common
  zlib1g-dev libtinyxml-dev
  libgl1-mesa-dev libglu1-mesa-dev
  libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev googletest
  xvfb xauth
)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
