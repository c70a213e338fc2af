#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and a windowed run need.
# Safe to run again: it only installs what is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  libepoxy-dev libglm-dev libgl-dev libegl-dev libgles-dev libegl1-mesa-dev libgl1-mesa-dri
  libbox2d-dev nlohmann-json3-dev libcpp-httplib-dev libssl-dev libtweeny-dev
  libstb-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
  python3
  xvfb xauth
  clang libclang-rt-dev)  # the sanitizer and fuzzing stage (tools/sanitize.sh, tools/fuzz.sh)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
