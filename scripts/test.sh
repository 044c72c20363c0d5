#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test:
#   1. the Release build: unit, component, module, validator and editor-window tests;
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the processor's thread hand-over test built with ThreadSanitizer;
#   4. the fuzz targets (libFuzzer, clang), each for a bounded time;
#   5. the Windows x64 build, cross-built with MinGW-w64, with its tests and the SDK's validator
#      run under Wine.
# ORVIK_TEST_STAGES="release asan tsan fuzz windows" picks stages; FUZZ_SECONDS sets the fuzzing
# time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
STAGES=${ORVIK_TEST_STAGES:-release asan tsan fuzz windows}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
orvik_setup

stage() { echo; echo "=== $* ==="; }
# CTest marks a skipped test without saying why; the reason that the test printed is in its log.
report_skips() {
  local log=$1/Testing/Temporary/LastTest.log
  [[ -f $log ]] || return 0
  awk '/^[0-9]+\/[0-9]+ Testing: /{name=$3} /: Skipped$/{getline why; print "skipped: " name ": " why}' "$log"
}
has_stage() { [[ " $STAGES " == *" $1 "* ]]; }

if has_stage release; then
  stage "Release build and tests"
  B=$(orvik_release_dir); mkdir -p "$B"
  # The tests on again, should install.sh have configured this tree without them.
  orvik_configure "$B" -DCMAKE_BUILD_TYPE=Release "${ORVIK_WITH_TESTS[@]}"
  cmake --build "$B" -j"$JOBS"
  ctest --test-dir "$B" --output-on-failure -j"$JOBS"
  report_skips "$B"
fi

if has_stage asan; then
  stage "AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
  B=$ROOT/build-asan; mkdir -p "$B"
  orvik_configure "$B" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_SANITIZE=address -DORVIK_BUILD_BENCHMARKS=OFF
  cmake --build "$B" -j"$JOBS"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    ctest --test-dir "$B" --output-on-failure -j"$JOBS" -LE no_asan
  report_skips "$B"
fi

if has_stage tsan; then
  stage "ThreadSanitizer build of the thread hand-over tests"
  B=$ROOT/build-tsan; mkdir -p "$B"
  orvik_configure "$B" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_SANITIZE=thread -DORVIK_BUILD_BENCHMARKS=OFF
  cmake --build "$B" --target orvik_processor_tests -j"$JOBS"
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
    ctest --test-dir "$B" --output-on-failure -L thread
fi

if has_stage fuzz; then
  stage "Fuzzing, ${FUZZ_SECONDS}s per target"
  B=$ROOT/build-fuzz; mkdir -p "$B"
  orvik_configure "$B" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DORVIK_SANITIZE=address -DORVIK_FUZZ=ON -DORVIK_BUILD_TESTS=OFF -DORVIK_BUILD_BENCHMARKS=OFF
  cmake --build "$B" --target orvik_fuzzers -j"$JOBS"
  for f in "$B"/tests/fuzz/fuzz_*; do
    [[ -x $f && -f $f ]] || continue
    echo "--- $(basename "$f")"
    corpus=$(mktemp -d)
    "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
    rm -rf "$corpus"
  done
fi
if has_stage windows; then
  stage "Windows x64 build (MinGW-w64) with its tests and the validator under Wine"
  # Setup's own copy of the SDK with the Windows build's patch; the build tree keeps its own Wine
  # prefix, made on first use, and no display is needed.
  WINDOWS_SDK=$(bash "$ROOT/scripts/setup.sh" windows | tail -n1)
  B=$ROOT/build-windows; mkdir -p "$B"
  (SDK_ROOT=$WINDOWS_SDK
   orvik_configure "$B" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
     -DCMAKE_BUILD_TYPE=Release -DORVIK_BUILD_BENCHMARKS=OFF)
  cmake --build "$B" -j"$JOBS"
  ctest --test-dir "$B" --output-on-failure -j"$JOBS"
  report_skips "$B"
fi

echo
echo "All test stages passed: $STAGES"
