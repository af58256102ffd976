#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to ctest.
#   TAVLO_SANITIZE=address (or 1)  every test under AddressSanitizer, UndefinedBehaviorSanitizer
#                                  and LeakSanitizer, built with clang in build-asan/
#   TAVLO_SANITIZE=thread          the basic, engine and program-thread (threads) tests under
#                                  ThreadSanitizer, built with clang in build-tsan/ (only the
#                                  programs those tests run; -L threads narrows it to one label)
#   TAVLO_WERROR=0                 compiler warnings are not errors (by default they are, as in
#                                  CI: the same flags let CI's compiler cache reuse this build)
# The sanitizer builds are Debug builds: unoptimised code compiles in half the time, which more
# than pays for the slower test run.
# ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS, when set, replace the defaults here.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./tools/setup-debian.sh

build=build
options=()
compiler=
labels=()
case "${TAVLO_SANITIZE:-0}" in
  0 | "" | off | OFF)
    options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLO_SANITIZE=OFF)
    ;;
  1 | address)
    build=build-asan
    compiler=clang++
    options+=(-DCMAKE_BUILD_TYPE=Debug -DTAVLO_SANITIZE=address -DTAVLO_BENCHMARKS=OFF)
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    ;;
  thread)
    build=build-tsan
    compiler=clang++
    options+=(-DCMAKE_BUILD_TYPE=Debug -DTAVLO_SANITIZE=thread -DTAVLO_BENCHMARKS=OFF)
    labels=(basic engine threads)
    # Qt is not built with the sanitizer: its own accesses are not checked, ours all are.
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$root/tools/sanitizers/tsan.supp}"
    ;;
  *)
    echo "TAVLO_SANITIZE=${TAVLO_SANITIZE}: use address (or 1) or thread" >&2
    exit 2
    ;;
esac
if [ "${TAVLO_WERROR:-1}" = "1" ]; then
  options+=(-DTAVLO_WERROR=ON)
else
  options+=(-DTAVLO_WERROR=OFF)
fi

fresh=()
if [ -n "$compiler" ]; then
  options+=(-DCMAKE_C_COMPILER="${compiler%++}" -DCMAKE_CXX_COMPILER="$compiler")
  # A build folder first made with another compiler (build-asan once used gcc) starts afresh:
  # CMake would otherwise drop every other setting along with the compiler.
  if [ -f "$build/CMakeCache.txt" ] &&
     [ "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")" != \
       "$(command -v "$compiler")" ]; then
    fresh=(--fresh)
  fi
fi
cmake "${fresh[@]}" -S . -B "$build" -G Ninja "${options[@]}"

if [ ${#labels[@]} -gt 0 ]; then
  # Only the programs that the chosen labels' tests run (targets tests_<label>).
  cmake --build "$build" --target "${labels[@]/#/tests_}"
  label_regex="^($(IFS='|'; echo "${labels[*]}"))\$"
  cd "$build"
  ctest --output-on-failure --timeout 600 -j "$(nproc)" -L "$label_regex" "$@"
else
  cmake --build "$build"
  cd "$build"
  ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
fi
