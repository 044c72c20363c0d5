#!/usr/bin/env bash
# Prepares a Debian machine for building OrvikVelmo, and for testing it:
#   1. installs the Debian packages that are missing: with "build", those that building and
#      installing the plug-in needs; with "test" (the default), those and the ones the tests need;
#   2. provides the VST3 SDK source (Debian's vst3sdk source package, pinned), unpacked once into a
#      cache outside the work tree and reused from there.
# Prints the SDK root as its last line. VST3_SDK_ROOT=/path/to/your/sdk skips step 2.
# Usage: bash scripts/setup.sh [build|test|windows]: the packages for building the plug-in only,
# for the tests as well (the default), or also for the test command's Windows stage, which installs
# the MinGW-w64 cross compiler and Wine on top and prints instead the root of its own copy of the
# SDK with scripts/windows-sdk.patch applied, made once next to the SDK it copies.
set -euo pipefail

SDK_PACKAGE=vst3sdk
SDK_VERSION='3.7.10.14+~4.13.3-4'
SDK_SUITE=trixie
CACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/orvikvelmo

fail() { echo "setup: $*" >&2; exit 1; }
note() { echo "setup: $*" >&2; }

# What building the plug-in and installing it need.
BUILD_PACKAGES=(
  build-essential cmake pkg-config dpkg-dev ca-certificates gpgv debian-archive-keyring
  libcairo2-dev libpango1.0-dev libfontconfig-dev libfreetype-dev
  libxcb1-dev libxcb-util-dev libxcb-cursor-dev libxcb-keysyms1-dev libxcb-xkb-dev
  libxkbcommon-dev libxkbcommon-x11-dev libglib2.0-dev libexpat1-dev libx11-dev libx11-xcb-dev
  libxcb-shm0-dev # the lamp's shared-memory pixmap
  # The SDK's CMake always configures VSTGUI's standalone library, which requires these two,
  # although the plug-in never links it.
  libgtkmm-3.0-dev libsqlite3-dev
  # The fonts that the editor's UI description names (DejaVu Sans, Sans Condensed and Sans Mono).
  fonts-dejavu-core fonts-dejavu-extra
)

# What only the tests, the benchmarks and the fuzzers need, on top of the above.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb x11-utils xauth
)

# Only for the Windows stage of the test command: the cross compiler (posix threads: the SDK uses
# std::thread), Wine to run what it builds, GoogleTest's sources to build with it, and patch.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 googletest patch
)

WINDOWS=
case ${1:-test} in
  build) PACKAGES=("${BUILD_PACKAGES[@]}") ;;
  test) PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  windows) PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"); WINDOWS=1 ;;
  *) fail "unknown set '$1'; use build, test or windows" ;;
esac

as_root() {
  if [[ $(id -u) == 0 ]]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else fail "missing packages and no root rights; run as root: $*"
  fi
}

install_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  note "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq >/dev/null || fail "apt-get update failed (no network?); check the machine's apt sources"
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
    || fail "could not install ${missing[*]}; run: apt-get install ${missing[*]}"
}

# The machine's own Debian mirror, read from its apt sources.
debian_mirror() {
  cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null \
    | grep -E '^(URIs:|deb )' | grep -i debian | grep -v -i security | head -n1 \
    | sed -E 's/^URIs: *//; s/^deb (\[[^]]*\] )?//; s/ .*//'
  true
}

fetch_sdk() {
  local dest=$CACHE_DIR/$SDK_PACKAGE-$SDK_VERSION
  if [[ -f $dest/.complete ]]; then echo "$dest"; return 0; fi
  local uri; uri=$(debian_mirror)
  [[ -n $uri ]] || fail "no Debian mirror found in /etc/apt/sources*; set VST3_SDK_ROOT to an SDK checkout"
  mkdir -p "$CACHE_DIR" || fail "cannot create $CACHE_DIR"
  local work; work=$(mktemp -d "$CACHE_DIR/.fetch.XXXXXX")
  trap 'rm -rf "$work"' RETURN
  # A private apt configuration: its own sources file, lists and cache, so the machine's apt
  # setup is neither read for anything but the mirror nor changed. Signatures are checked
  # against Debian's archive keyring as for any apt source.
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" "$work/src"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $SDK_SUITE main" > "$work/apt/sources.list"
  local opts=(-o "Dir::Etc::sourcelist=$work/apt/sources.list" -o "Dir::Etc::sourceparts=$work/apt/sources.list.d"
              -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o "APT::Sandbox::User=root")
  note "fetching the VST3 SDK source ($SDK_PACKAGE $SDK_VERSION)"
  apt-get "${opts[@]}" update -qq >"$work/log" 2>&1 \
    || fail "could not read the $SDK_SUITE source index from $uri (no network?): $(tail -n1 "$work/log")"
  (cd "$work/src" && apt-get "${opts[@]}" source --download-only "$SDK_PACKAGE=$SDK_VERSION" >>"$work/log" 2>&1) \
    || fail "could not download $SDK_PACKAGE $SDK_VERSION (version gone from the archive?); set VST3_SDK_ROOT to an SDK checkout"
  # apt has checked every file against the signed source index; dpkg-source checks them again
  # against the .dsc and applies Debian's patches.
  (cd "$work/src" && dpkg-source -x ./*.dsc sdk >>"$work/log" 2>&1) \
    || fail "could not unpack $SDK_PACKAGE: $(tail -n1 "$work/log")"
  # The SDK's CMake refers to its public-sdk folder as public.sdk.
  [[ -e $work/src/sdk/public.sdk ]] || ln -s public-sdk "$work/src/sdk/public.sdk"
  touch "$work/src/sdk/.complete"
  rm -rf "$dest"
  mv "$work/src/sdk" "$dest" || fail "cannot move the SDK into $dest"
  echo "$dest"
}

# windows_sdk SDK_ROOT: prints the root of the patched copy for the MinGW-w64 build, remade when
# the patch or the SDK it comes from changes. The SDK itself is only read.
windows_sdk() {
  local src=$1 patch_file; patch_file=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/windows-sdk.patch
  local dest=$CACHE_DIR/$(basename "$src")-win
  local stamp; stamp="$src $(sha256sum <"$patch_file" | cut -d' ' -f1)"
  if [[ -f $dest/.complete && $(cat "$dest/.complete") == "$stamp" ]]; then echo "$dest"; return 0; fi
  mkdir -p "$CACHE_DIR" || fail "cannot create $CACHE_DIR"
  local work; work=$(mktemp -d "$CACHE_DIR/.windows.XXXXXX")
  trap 'rm -rf "$work"' RETURN
  note "making the Windows build's copy of the SDK in $dest"
  cp -a "$src/." "$work/sdk" && rm -f "$work/sdk/.complete" || fail "cannot copy $src"
  patch -d "$work/sdk" -p1 --forward --batch --no-backup-if-mismatch <"$patch_file" >"$work/log" 2>&1 \
    || fail "scripts/windows-sdk.patch does not apply to $src: $(tail -n3 "$work/log")"
  echo "$stamp" > "$work/sdk/.complete"
  rm -rf "$dest"
  mv "$work/sdk" "$dest" || fail "cannot move the SDK copy into $dest"
  echo "$dest"
}

install_packages
if [[ -n ${VST3_SDK_ROOT:-} ]]; then
  [[ -f $VST3_SDK_ROOT/CMakeLists.txt && -d $VST3_SDK_ROOT/vstgui4 ]] || fail "VST3_SDK_ROOT=$VST3_SDK_ROOT is not a full VST3 SDK checkout"
  sdk=$VST3_SDK_ROOT
else
  sdk=$(fetch_sdk)
fi
if [[ -n $WINDOWS ]]; then windows_sdk "$sdk"; else echo "$sdk"; fi
