#!/usr/bin/env bash
# Sets up, builds and runs every test. TAVLO_SANITIZE=1 builds and runs them under
# AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/), TAVLO_SANITIZE=thread under
# ThreadSanitizer (in build-tsan/; with -L threads for the tests of the program threads). Extra
# arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup-debian.sh

build=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${TAVLO_SANITIZE:-0}" = "thread" ]; then
  build=build-tsan
  options+=(-DTAVLO_SANITIZE=thread -DTAVLO_BENCHMARKS=OFF)
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$PWD/tools/tsan.supp}"
elif [ "${TAVLO_SANITIZE:-0}" = "1" ]; then
  build=build-asan
  options+=(-DTAVLO_SANITIZE=ON -DTAVLO_BENCHMARKS=OFF)
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi

cmake -S . -B "$build" -G Ninja "${options[@]}"
cmake --build "$build"
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
