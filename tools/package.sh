#!/usr/bin/env bash
# Builds the Debian package build/tavlo_<version>_<arch>.deb: a Release build without tests or
# benchmarks (in build-package/), installed into the package by CPack with stripped binaries and
# the dependencies that dpkg-shlibdeps finds. Install it with `sudo apt install ./build/tavlo_*.deb`.
#   TAVLO_PACKAGE_BUILD=FOLDER   packs an existing build folder instead of making the Release
#                                build (CI packs the build its tests ran on)
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup-debian.sh

build=${TAVLO_PACKAGE_BUILD:-}
if [ -z "$build" ]; then
  build=build-package
  werror=OFF
  if [ "${TAVLO_WERROR:-0}" = "1" ]; then werror=ON; fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLO_SANITIZE=OFF \
    -DTAVLO_TESTS=OFF -DTAVLO_BENCHMARKS=OFF -DTAVLO_WERROR="$werror"
  cmake --build "$build"
fi

mkdir -p build
rm -f build/tavlo_*.deb
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$staging" > "$staging/cpack.log" ||
  { cat "$staging/cpack.log" >&2; exit 1; }
mv "$staging"/tavlo_*.deb build/
ls build/tavlo_*.deb
