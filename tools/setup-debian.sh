#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tavlo need.
# Non-interactive and idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang clang-format lld
  libclang-rt-14-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-serialbus-dev qt6-charts-dev libqt6opengl6-dev
  qt6-multimedia-dev libqt6sql6-sqlite
  # libraries
  libsqlite3-dev sqlite3 libfreexl-dev libdxflib-dev libgsf-1-dev
  libcurl4-openssl-dev libsodium-dev libmodbus-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-ezdxf python3-xlwt python3-aiosmtpd python3-olefile
  # gsf createole: compound files of another writer for the tuner's history tests
  libgsf-bin
  lua5.4 xvfb xauth
  # the printed pages of the program editors, read back from PDF files (pdfinfo, pdftotext)
  poppler-utils
  # faces metric-compatible with the fonts the windows name (Courier New of the dataset view)
  fonts-liberation2
  # screenshots of the real program under Xvfb (tools/screenshots.sh)
  xdotool x11-apps imagemagick
  # the German locale definition, compiled by tests that run under a comma decimal point
  locales
  # the Debian package (tools/package.sh, tools/check-package.sh)
  dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
