#!/usr/bin/env bash
# Runs the main program under Xvfb in a fresh program folder (three virtual motors, one expert
# account), types a login as a user would and saves screenshots of the login dialog and of the
# main window into the given folder (default build/screenshots). Needs a build (tools/run.sh or
# tools/test.sh) and the packages of tools/setup-debian.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

home=$work/home
mkdir -p "$home"/{data,programs,logs,utils,images,docs} "$work/config" "$work/xdg"
cp build/bin/data/data.mdb build/bin/data/smp_syntax.txt "$home/data/"
sqlite3 "$home/data/data.mdb" "UPDATE Config SET keyValue = '3' WHERE keyName = 'softwareMotors';"
password=shot-$RANDOM$RANDOM
echo "$password" | build/bin/tavlo-accounts user "$home/data/data.mdb" shot expert > /dev/null

export TAVLO_HOME=$home XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/xdg
export SHOT_OUT=$out SHOT_PASSWORD=$password
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -euo pipefail
  shot() { xwd -root -silent | /usr/bin/convert xwd:- "$SHOT_OUT/$1"; }
  build/bin/tavlo & program=$!
  login=$(xdotool search --sync --name "^Login - Tavlo Operating Software$" | head -n 1)
  sleep 1
  shot login.png
  xdotool windowfocus --sync "$login"
  xdotool type --delay 20 shot
  xdotool key Tab
  xdotool type --delay 20 "$SHOT_PASSWORD"
  shot login-filled.png
  xdotool key Return
  xdotool search --sync --name "^Tavlo Operating Software$" > /dev/null
  sleep 1
  shot main.png
  kill "$program"
  wait "$program" || true
'
cp "$home/logs/logs.txt" "$out/logs.txt"
echo "Screenshots in $out: login.png, login-filled.png, main.png (and the run's logs.txt)."
