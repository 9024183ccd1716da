#!/usr/bin/env bash
# Build and test entry point.
#   ./build.sh test    install what is missing, build (normal and sanitizer), run all tests
#   ./build.sh build   install what is missing and build the normal tree only
#   ./build.sh deps    install what is missing only
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
JOBS="$(nproc 2>/dev/null || echo 4)"
# What the build needs, one group per line.
PACKAGES=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev)

# Windowed programs: the toolkit, a virtual display and screenshot tools.
PACKAGES+=(libfltk1.3-dev xvfb x11-apps netpbm xdotool)

# Fuzz harnesses.
PACKAGES+=(clang)

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

configure_build() {  # dir, extra cmake args...
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

run_tests() {  # dir
  (cd "$1" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

cmd="${1:-test}"
case "$cmd" in
  deps) deps ;;
  build)
    deps
    configure_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ;;
  test)
    deps
    echo "== normal build =="
    configure_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_tests "$ROOT/build/release"
    echo "== sanitizer build (address, undefined) =="
    configure_build "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DTVR_SANITIZE=ON -DTVR_BENCH=OFF
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      run_tests "$ROOT/build/asan"
    ;;
  *)
    echo "usage: $0 [test|build|deps]" >&2
    exit 2
    ;;
esac
