#!/usr/bin/env bash
# Makes the README's pictures: runs the main program under Xvfb in a fresh program folder (three
# virtual motors, one expert account, the dataset Demo with its path Square, the program
# Square.mmp), types a login as a user would, opens the windows of the README's tour from the main
# window and saves each window alone as a small PNG into the given folder (default docs/images):
# main.png (the main window with the teach pendant), datasets.png (Datasets), program.png (a
# multi-motor program window after a run) and configuration.png (Configuration). The run's log goes
# to build/screenshots.log. Needs a build (tools/run.sh or tools/test.sh) and the packages of
# tools/setup-debian.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/images}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

home=$work/home
mkdir -p "$home"/{data,programs,logs,utils,images,docs} "$work/config" "$work/xdg"
cp build/bin/data/data.mdb build/bin/data/smp_syntax.txt "$home/data/"
# Points are stored in encoder counts: 400 to the millimetre on the fresh database's slides (a
# pitch of 10 mm, 4000 counts a turn), so the square runs from 5 mm to 45 mm of their 50 mm.
sqlite3 "$home/data/data.mdb" <<'SQL'
UPDATE Config SET keyValue = '3' WHERE keyName = 'softwareMotors';
INSERT INTO Dataset (datasetKey, datasetName) VALUES (2, 'Demo');
INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES (1, 'Square', 1, 2);
INSERT INTO Node (nodeName, p1, p2, pathKey, datasetKey, orderNumber) VALUES
  ('P1', 2000, 2000, 1, 2, 1), ('P2', 18000, 2000, 1, 2, 2), ('P3', 18000, 18000, 1, 2, 3),
  ('P4', 2000, 18000, 1, 2, 4), ('P5', 2000, 2000, 1, 2, 5);
INSERT INTO Node (nodeName, p1, p2, pathKey, datasetKey, orderNumber) VALUES
  ('Centre', 10000, 10000, 0, 2, -1);
SQL
printf '%s\r\n' \
  "' Runs the path Square of the dataset Demo with motors 1 and 2, then goes to its centre." \
  "Sub Main" \
  "  tavlo.DoPath Demo.Square, 40, 400" \
  "  Debug.Print \"Square done\"" \
  "  tavlo.DoPositionMove 1, 25, 40, 400" \
  "  tavlo.DoPositionMove 2, 25, 40, 400" \
  "  tavlo.WaitForStop" \
  "  Debug.Print \"At the centre\"" \
  "  tavlo.LogMessage \"Square.mmp is at the centre\", 1" \
  "End Sub" > "$home/programs/Square.mmp"
password=shot-$RANDOM$RANDOM
echo "$password" | build/bin/tavlo-accounts user "$home/data/data.mdb" shot expert > /dev/null

export TAVLO_HOME=$home XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/xdg
export SHOT_OUT=$out SHOT_PASSWORD=$password SHOT_PROGRAM=$home/programs/Square.mmp
export SHOT_LOG=$home/logs/logs.txt
status=0
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -euo pipefail
  # One window alone, in 64 colours: the pictures stay small.
  shot() { import -window "$1" png:- | /usr/bin/convert - -strip +dither -colors 64 "PNG8:$SHOT_OUT/$2"; }
  # The first window whose caption matches, once it shows.
  window() { xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
  # Waits (at most 30 s) until the log holds the line.
  logged() {
    for _ in $(seq 300); do grep -qF "$1" "$SHOT_LOG" && return 0; sleep 0.1; done
    echo "screenshots: the log never said: $1" >&2; return 1
  }
  build/bin/tavlo & program=$!
  login=$(window "^Login - Tavlo Operating Software$")
  sleep 1
  xdotool windowfocus --sync "$login"
  xdotool type --delay 20 shot
  xdotool key Tab
  xdotool type --delay 20 "$SHOT_PASSWORD"
  xdotool key Return
  main=$(window "^Tavlo Operating Software$")
  sleep 1
  shot "$main" main.png

  # The toolbar buttons where the main window lays them out at its first start, at the top left
  # of the screen (there is no window manager to move it).
  click() { xdotool windowraise "$1"; xdotool mousemove "$2" "$3" click 1; }
  click "$main" 145 42  # Datasets
  datasets=$(window "^Create Datasets$")
  sleep 1
  click "$datasets" 31 124  # open Demo
  sleep 0.5
  click "$datasets" 51 124  # check Demo: its points and paths are drawn
  sleep 0.5
  click "$datasets" 51 152  # open its paths
  sleep 0.5
  click "$datasets" 124 166  # select Square
  sleep 1
  shot "$datasets" datasets.png

  xdotool windowraise "$main"
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+o
  open=$(window "^Open")
  xdotool windowfocus --sync "$open"
  xdotool type --delay 20 "$SHOT_PROGRAM"
  xdotool key Return
  editor=$(window "Square.mmp$")
  xdotool windowfocus --sync "$editor"
  xdotool key F5
  logged "Square.mmp is at the centre"
  sleep 1
  shot "$editor" program.png

  click "$main" 53 42  # Configuration
  configuration=$(window "^Application Configuration$")
  sleep 1
  shot "$configuration" configuration.png

  kill "$program"
  wait "$program" || true
' || status=$?
cp "$home/logs/logs.txt" build/screenshots.log
if [ "$status" -ne 0 ]; then
  echo "screenshots: failed; the program's log is in build/screenshots.log" >&2
  exit "$status"
fi
echo "Screenshots in $out: main.png, datasets.png, program.png, configuration.png (the run's log in build/screenshots.log)."
