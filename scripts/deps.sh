#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those missing.
# Usage: scripts/deps.sh [extra-package ...]
set -euo pipefail

pkgs=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libpcre2-dev
  libfreetype-dev libfontconfig-dev libbrotli-dev libexpat1-dev libsane-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libmypaint-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev xvfb xauth fonts-dejavu-core fonts-wqy-microhei
  python3 python3-numpy python3-pil python3-scipy imagemagick xclip
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n desktop-file-utils libxml2-utils shared-mime-info
  "$@"
)

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
