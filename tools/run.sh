#!/usr/bin/env bash
# Sets up, builds and starts Tavlo with a demo program folder (build/demo).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup-debian.sh
# The same build as tools/test.sh makes (and CI), so either command reuses the other's build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLO_SANITIZE=OFF -DTAVLO_WERROR=ON
cmake --build build

# The demo program folder gets a fresh settings database with one expert account the first
# time; its name and random password are shown this once (only their hash is stored).
demo=build/demo
if [ ! -f "$demo/data/data.mdb" ]; then
  mkdir -p "$demo"/{data,programs,logs,utils,images,docs}
  cp build/bin/data/data.mdb "$demo/data/data.mdb"
  # A machine without a motor chain: the demo runs three virtual motors (the login dialog
  # still lets the user choose no virtual motors and a real port).
  sqlite3 "$demo/data/data.mdb" "UPDATE Config SET keyValue = '3' WHERE keyName = 'softwareMotors';"
  if ! build/bin/tavlo-accounts user "$demo/data/data.mdb" demo expert --random-password; then
    rm -f "$demo/data/data.mdb"
    exit 1
  fi
  echo "Keep this password: it is not shown again."
fi

# The motion sound of virtual mode, when the demo folder lacks it.
if [ ! -f "$demo/data/tavlo.wav" ]; then
  cp build/bin/data/tavlo.wav "$demo/data/tavlo.wav"
fi

# The demo plant's EBC I/O module: no HEI library exists for Linux, so the simulated one serves
# the demo device file, and the demo settings name the module's address (each only when the
# demo folder lacks it).
if [ ! -f "$demo/data/ebc_devices.json" ]; then
  cp data/ebc_demo_devices.json "$demo/data/ebc_devices.json"
fi
ebc_ip=$(sed -n 's/.*"ip": *"\([0-9.]*\)".*/\1/p' "$demo/data/ebc_devices.json" | head -n 1)
if [ -n "$ebc_ip" ]; then
  sqlite3 "$demo/data/data.mdb" "INSERT INTO Config (keyName, keyValue) SELECT 'ioIP', '$ebc_ip'
    WHERE NOT EXISTS (SELECT 1 FROM Config WHERE keyName = 'ioIP');"
fi

# The keyword colouring file that the main program reads at every start; a demo folder made
# before the real file shipped holds a small placeholder table, which the real file replaces.
if [ ! -f "$demo/data/smp_syntax.txt" ] ||
  grep -q "A small table; the full keyword lists of the motor language replace it" \
    "$demo/data/smp_syntax.txt"; then
  cp build/bin/data/smp_syntax.txt "$demo/data/smp_syntax.txt"
fi

# The templates of program generation, each when the demo folder lacks it.
for template in bcd_template.txt smp_template.txt smp_homing.txt mmp_pre_template.txt \
  mmp_post_template.txt; do
  if [ ! -f "$demo/data/$template" ]; then
    cp "build/bin/data/$template" "$demo/data/$template"
  fi
done
mkdir -p "$demo/data/wizards"
for template in build/bin/data/wizards/*_template.txt; do
  if [ ! -f "$demo/data/wizards/$(basename "$template")" ]; then
    cp "$template" "$demo/data/wizards/"
  fi
done

# The tuning utility, where the main program's tools start it.
mkdir -p "$demo/utils"
ln -sfn "$PWD/build/bin/utils/Tuner" "$demo/utils/Tuner"
# The pages of the Help menu, one folder per profile, brought up to date at every start.
mkdir -p "$demo/docs"
cp -R build/bin/docs/. "$demo/docs/"

TAVLO_HOME="$PWD/$demo" exec build/bin/tavlo "$@"
