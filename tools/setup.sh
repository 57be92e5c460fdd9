#!/usr/bin/env bash
# Installs every Debian package Reefdash needs to build, play and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  clang libclang-rt-14-dev llvm
  libcli11-dev
  libpq-dev postgresql
  libmicrohttpd-dev openssl
  libsqlite3-dev libssl-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  fonts-nanum libfontconfig-dev
  librsvg2-bin desktop-file-utils appstream debhelper dpkg-dev lintian
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool xauth
  libreoffice-calc-nogui gnuplot-nox
  emscripten chromium nodejs vorbis-tools
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
