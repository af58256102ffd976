#!/usr/bin/env bash
# The installed program, away from its build tree.
#   install_test.sh install BUILD VERSION         installs BUILD into a temporary prefix with
#                                                 `cmake --install` and checks it there
#   install_test.sh check PREFIX VERSION [BUILD]  checks an installed prefix (the package: /usr)
# Each program must find every library inside the prefix or the system (ldd), carry no RUNPATH
# into the build tree (readelf), and run with the build tree out of reach: where the test may make
# a mount namespace (root), the build tree is covered by an empty folder for each program it runs.
# The checks: tavlo --version, tavlo-basic runs a program, tavlo-smpc compiles one,
# tavlo-accounts makes an account in a copy of the fresh database, and tavlo started with a fresh
# HOME (no TAVLO_HOME) makes ~/.local/share/tavlo from the installed data, which a second start
# leaves as it is. Waits are bounded by TAVLO_INSTALL_TEST_TIMEOUT seconds (default 120).
set -euo pipefail

mode=${1:-}
timeout=${TAVLO_INSTALL_TEST_TIMEOUT:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$mode" in
  install)
    build=$(realpath "$2")
    version=$3
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" > "$work/install.log"
    ;;
  check)
    prefix=$(realpath "$2")
    version=$3
    build=${4:+$(realpath "$4")}
    ;;
  *)
    echo "usage: $0 install BUILD VERSION | check PREFIX VERSION [BUILD]" >&2
    exit 2
    ;;
esac

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs a command with the build tree hidden where a mount namespace can be made, in a clean
# environment (only what the command needs, and the sanitizers' settings of a sanitizer build).
hidden=0
if [ -n "$build" ] && [ "$(id -u)" -eq 0 ] &&
  unshare -m --propagation private bash -c 'mount -t tmpfs -o size=1m tmpfs "$0"' "$build" \
    2> /dev/null; then
  hidden=1
fi
# The command line of such a run, in the array "prepared": every step execs the next, so the
# process id of a run started in the background is the program's own.
prepare() {
  local environment=(PATH=/usr/bin:/bin HOME="${RUN_HOME:-$work}" LANG=C.UTF-8)
  local name
  for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    if [ -n "${!name:-}" ]; then environment+=("$name=${!name}"); fi
  done
  environment+=("${RUN_ENV[@]}")
  prepared=(env -i "${environment[@]}")
  if [ "$hidden" = 1 ]; then
    prepared+=(unshare -m --propagation private
      bash -c 'mount -t tmpfs -o size=1m tmpfs "$0" && exec "$@"' "$build")
  fi
  prepared+=("$@")
}
run() {
  prepare "$@"
  "${prepared[@]}"
}
RUN_ENV=()

# --- where the installed files are
commands=(tavlo tavlo-accounts tavlo-smpc tavlo-basic)
libdir=$(find "$prefix/lib" -mindepth 1 -maxdepth 2 -type d -name tavlo | head -n 1)
libdir=${libdir:+$(realpath "$libdir")}
data=$prefix/share/tavlo
for command in "${commands[@]}"; do
  [ -x "$prefix/bin/$command" ] || fail "$prefix/bin/$command is not installed"
done
[ -n "$libdir" ] || fail "no library folder lib/<multiarch>/tavlo below $prefix"
[ -x "$prefix/libexec/tavlo/korrin-xls-reader" ] || fail "the sheet reader is not in libexec/tavlo"
if [ -x "$prefix/libexec/tavlo/Tuner" ] && [ ! -x "$prefix/libexec/tavlo/tuner-history-reader" ]; then
  fail "the Tuner's history reader is not beside it in libexec/tavlo"
fi
for file in data.mdb smp_syntax.txt tavlo.wav smp_template.txt examples/ebc_demo_devices.json \
  docs/tavlo/topic1.html docs/Ovix/topic11.html; do
  [ -f "$data/$file" ] || fail "$data/$file is not installed"
done
for file in applications/tavlo.desktop icons/hicolor/scalable/apps/tavlo.svg \
  doc/tavlo/copyright doc/tavlo/README.md doc/tavlo/LICENSE man/man1/tavlo.1.gz; do
  [ -f "$prefix/share/$file" ] || fail "$prefix/share/$file is not installed"
done
if [ "$failures" -gt 0 ]; then exit 1; fi

# --- every program and library finds its libraries in the prefix or the system
programs=("${commands[@]/#/$prefix/bin/}")
mapfile -t -O "${#programs[@]}" programs < <(find "$prefix/libexec/tavlo" "$libdir" -type f)
for program in "${programs[@]}"; do
  runpath=$(readelf -d "$program" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  if [ -n "$build" ] && [[ "$runpath" == *"$build"* ]]; then
    fail "$program has a RUNPATH into the build tree: $runpath"
  fi
  for entry in ${runpath//:/ }; do
    [[ "$entry" == '$ORIGIN'* ]] || fail "$program has a RUNPATH outside the install: $entry"
  done
  libraries=$(run ldd "$program")
  if grep -q "not found" <<< "$libraries"; then
    fail "$program misses libraries: $(grep "not found" <<< "$libraries" | tr -s ' \t' ' ')"
  fi
  if [ -n "$build" ] && grep -qF "$build" <<< "$libraries"; then
    fail "$program loads libraries from the build tree: $(grep -F "$build" <<< "$libraries")"
  fi
  while read -r library path; do
    [[ "$(realpath "$path")" == "$libdir/"* ]] ||
      fail "$program finds the project's $library at $path"
  done < <(awk '$1 ~ /^lib(korrin|DRIEngine|tavlo_platform|tavlo_platform_ui|VrelEBCComm)\.so$/ {
             print $1, $3 }' <<< "$libraries")
done

# --- the commands
stamp=$work/stamp
touch "$stamp"
output=$(run "$prefix/bin/tavlo" --version) || fail "tavlo --version failed"
[ "$output" = "tavlo $version" ] || fail "tavlo --version printed '$output', not 'tavlo $version'"

printf 'Sub Main()\r\n  Debug.Print "installed " & CStr(6 * 7)\r\nEnd Sub\r\n' > "$work/answer.mmp"
output=$(run "$prefix/bin/tavlo-basic" "$work/answer.mmp") || fail "tavlo-basic failed: $output"
[ "$output" = "installed 42" ] || fail "tavlo-basic printed '$output', not 'installed 42'"

printf 'MP\r\nA=100\r\nV=1000\r\nP=4000\r\nG\r\nTWAIT\r\nEND\r\n' > "$work/move.txt"
if ! output=$(run "$prefix/bin/tavlo-smpc" -o "$work/move.dvx" "$work/move.txt" 2>&1); then
  fail "tavlo-smpc did not compile the program: $output"
fi
[ -s "$work/move.dvx" ] || fail "tavlo-smpc wrote no compiled program"

cp "$data/data.mdb" "$work/accounts.mdb"
if ! output=$(printf 'installed-secret\n' |
  run "$prefix/bin/tavlo-accounts" user "$work/accounts.mdb" anna expert 2>&1); then
  fail "tavlo-accounts failed: $output"
fi
accounts=$(sqlite3 "$work/accounts.mdb" "SELECT name || ':' || role FROM USER;")
[ "$accounts" = "anna:1" ] || fail "the copied database holds the accounts '$accounts', not anna:1"

# --- the main program's first start in a fresh HOME, then a second start
home=$work/home
folder=$home/.local/share/tavlo
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
start_main_program() {
  local log=$folder/logs/logs.txt
  local before=0
  if [ -f "$log" ]; then before=$(grep -c "Loading SMP syntax file" "$log" || true); fi
  RUN_HOME=$home
  RUN_ENV=(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime")
  prepare "$prefix/bin/tavlo"
  "${prepared[@]}" > "$work/tavlo.out" 2>&1 &
  local pid=$! waited=0
  RUN_HOME=
  RUN_ENV=()
  # The start has made the folder and started the library once the log shows the keyword
  # colouring file being read; the program is then stopped as a service manager stops it.
  until [ -f "$log" ] && [ "$(grep -c "Loading SMP syntax file" "$log" || true)" -gt "$before" ]; do
    if ! kill -0 "$pid" 2> /dev/null || [ "$waited" -ge $((timeout * 10)) ]; then
      fail "tavlo did not start in $folder: $(cat "$work/tavlo.out")"
      kill -KILL "$pid" 2> /dev/null || true
      wait "$pid" || true
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  [ "$status" = 143 ] || fail "tavlo ended with status $status after SIGTERM, not 143"
}
fingerprint() {
  (cd "$folder" && find . -path ./logs -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
}

if start_main_program; then
  for subfolder in data programs logs utils images docs; do
    [ -d "$folder/$subfolder" ] || fail "the first start made no folder $subfolder"
  done
  [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder may be entered by others"
  for file in "$data"/*; do
    [ -f "$file" ] || continue
    [ -f "$folder/data/${file##*/}" ] || fail "the first start copied no ${file##*/}"
  done
  for file in smp_syntax.txt tavlo.wav smp_template.txt; do
    cmp -s "$data/$file" "$folder/data/$file" || fail "the first start's $file differs"
  done
  cmp -s "$data/docs/tavlo/topic1.html" "$folder/docs/tavlo/topic1.html" ||
    fail "the first start brought no help pages"
  # A user's change survives the next start, as does every other byte of the folder.
  printf "' the plant's own line\r\n" >> "$folder/data/smp_template.txt"
  first=$(fingerprint)
  if start_main_program; then
    [ "$(fingerprint)" = "$first" ] || fail "the second start changed files of the first:
$(diff <(echo "$first") <(fingerprint))"
  fi
fi
# Nothing was written into the install.
changed=$(find "${programs[@]}" "$prefix/libexec/tavlo" "$libdir" "$data" -newer "$stamp" \
  -print -quit 2> /dev/null)
[ -z "$changed" ] || fail "the programs wrote into the install: $changed"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "The installed program in $prefix passed every check$([ "$hidden" = 1 ] &&
  echo ", with the build tree hidden")."
