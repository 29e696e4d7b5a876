#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail
pkgs=(cmake g++ ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev libgl-dev xvfb xauth dbus dbus-x11 socat
      libdbus-1-dev ola libola-dev pkg-config clang libclang-rt-14-dev
      libzip-dev libpugixml-dev
      dpkg-dev file desktop-file-utils shared-mime-info man-db x11-utils util-linux xdg-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
