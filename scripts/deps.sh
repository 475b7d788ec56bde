#!/usr/bin/env bash
# Installs the Debian packages Shelfwise needs to build, test and run.
# Only what is missing is installed, so a prepared machine pays nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev
  libqt6multimedia6 qt6-qpa-plugins
  gstreamer1.0-plugins-good gstreamer1.0-plugins-base
  libquazip1-qt6-dev
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  libgtest-dev
  clang libclang-rt-14-dev
  poppler-utils libsqlite3-dev
  qt6-tools-dev qt6-tools-dev-tools libqt6help6 qt6-documentation-tools libqt6sql6-sqlite help2man lintian dpkg-dev
  qt6-charts-dev libqt6opengl6-dev
  libzint-dev zbar-tools
  qt6-translations-l10n
  xvfb xauth fonts-dejavu-core fonts-liberation2
  libyaz-dev yaz idzebra-2.0 idzebra-2.0-examples libidzebra-2.0-mod-dom
  qt6-httpserver-dev qt6-websockets-dev chromium libxml2-utils
)
if [ "${1:-}" = "--server" ]; then
  PACKAGES+=(firebird3.0-server procps)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo -E)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
