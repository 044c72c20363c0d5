# Shared by install.sh and test.sh: sets up the machine, then configures a build tree.
# shellcheck shell=bash
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 4)}

# orvik_setup [build|test]: the packages for building the plug-in only, or for the tests as well
# (the default), then the SDK.
orvik_setup() {
  SDK_ROOT=$(bash "$ROOT/scripts/setup.sh" "${1:-test}" | tail -n1)
  [[ -n $SDK_ROOT ]] || { echo "setup did not provide an SDK" >&2; exit 1; }
}

# orvik_configure DIR [cmake args...]
orvik_configure() {
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S "$ROOT" -B "$dir" -DVST3_SDK_ROOT="$SDK_ROOT" "$@" >"$dir/configure.log" 2>&1 \
    || { cat "$dir/configure.log" >&2; echo "cmake configure of $dir failed" >&2; exit 1; }
}

# The Release tree ($ORVIK_BUILD_DIR, default build/). The tests and benchmarks are switched on or
# off explicitly each time, because CMake's cache would keep whatever the last configure chose.
orvik_release_dir() { echo "${ORVIK_BUILD_DIR:-$ROOT/build}"; }
ORVIK_WITH_TESTS=(-DORVIK_BUILD_TESTS=ON -DORVIK_BUILD_BENCHMARKS=ON)
ORVIK_WITHOUT_TESTS=(-DORVIK_BUILD_TESTS=OFF -DORVIK_BUILD_BENCHMARKS=OFF)

# orvik_build_release TARGET...: sets the machine up for the tests and builds the targets in the
# Release tree with the tests configured (the window host is one of them); BUILD names the tree.
orvik_build_release() {
  orvik_setup test
  BUILD=$(orvik_release_dir)
  orvik_configure "$BUILD" -DCMAKE_BUILD_TYPE=Release "${ORVIK_WITH_TESTS[@]}"
  cmake --build "$BUILD" --target "$@" -j"$JOBS"
}

# The window host that screenshots.sh and uiload.sh drive, after orvik_build_release built it.
orvik_window_host() {
  local host
  host=$(find "$BUILD/bin" -name orvik_windowhost -type f | head -n1)
  [[ -x $host ]] || { echo "orvik_windowhost was not built in $BUILD" >&2; exit 1; }
  echo "$host"
}
