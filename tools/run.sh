#!/usr/bin/env bash
# Sets up, builds and starts Tavlo.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ -x build/bin/tavlo ]; then
  exec build/bin/tavlo "$@"
fi
echo "Built everything in build/bin. The main program tavlo is not part of this version yet."
