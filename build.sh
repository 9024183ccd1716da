#!/usr/bin/env bash
# Build and test entry point.
#   ./build.sh test    install what is missing, build (normal and sanitizer), run all tests
#   ./build.sh build   install what is missing and build the normal tree only
#   ./build.sh deps    install what is missing only
#   ./build.sh sample  install what is missing, build the normal tree, make the
#                      sample workzone in build/sample from samples/pocket.stl
#                      and run zrough on it
#   ./build.sh fuzz [seconds [harness...]]
#                      build the fuzz harnesses (clang, libFuzzer, address and
#                      undefined sanitizers) and run each (or the ones named,
#                      e.g. fuzz_zone) for the given time (default 60 s), in
#                      parallel; fails on a crash, a sanitizer report or a hang
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 4)}"
# What the build needs, one group per line.
PACKAGES=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev)

# Windowed programs: the toolkit, a virtual display and screenshot tools.
PACKAGES+=(libfltk1.3-dev xvfb x11-apps netpbm xdotool)

# Fuzz harnesses.
PACKAGES+=(clang libclang-rt-14-dev)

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

# ---- Fuzz harnesses (fuzz/): a clang tree of their own.
FUZZ_DIR="$ROOT/build/fuzz"
FUZZ_JOBS="${FUZZ_JOBS:-$JOBS}"

fuzz_build() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTVR_SANITIZE=ON -DTVR_BENCH=OFF -DTVR_FUZZ=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
  cmake --build "$FUZZ_DIR" -j "$JOBS" --target fuzzers
}

# One harness for a number of seconds: seeds written by the harness itself,
# the corpus kept under build/fuzz/runs/<name>, findings in its artifacts.
fuzz_one() {  # name seconds
  local name="$1" secs="$2" bin="$FUZZ_DIR/fuzz/$1" out="$FUZZ_DIR/runs/$1" rc=0
  rm -rf "$out/seeds" "$out/artifacts"
  mkdir -p "$out/corpus" "$out/artifacts"
  if ! TVR_FUZZ_SEEDS="$out/seeds" "$bin" >"$out/seeds.log" 2>&1; then
    echo "$name: writing the seeds failed (see $out/seeds.log)"
    return 1
  fi
  rm -f "$out/note"
  local dict=()
  [[ -f "$ROOT/fuzz/$name.dict" ]] && dict=(-dict="$ROOT/fuzz/$name.dict")
  TVR_FUZZ_NOTE="$out/note" \
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    timeout -k 10 $((secs * 2 + 120)) "$bin" "${dict[@]}" -max_total_time="$secs" -timeout=10 \
      -rss_limit_mb=2560 -close_fd_mask=3 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds" >"$out/log" 2>&1 || rc=$?
  local runs cov
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log")"
  cov="$(grep -o 'cov: [0-9]*' "$out/log" | tail -1)"
  if ((rc != 0)); then
    echo "$name: FAILED (exit $rc) after ${runs:-?} inputs; see $out/log and $out/artifacts"
    grep -m 3 -E 'ERROR|SUMMARY|runtime error' "$out/log" || true
    return 1
  fi
  if [[ -f "$out/note" ]]; then
    echo "$name: $(cat "$out/note"), $cov, no finding"
  else
    echo "$name: ${runs:-?} inputs, $cov, no finding"
  fi
}

fuzz_all() {  # seconds [harness...]
  local secs="$1" names=() failed=0 name
  shift
  fuzz_build
  if (($#)); then
    names=("$@")
  else
    for bin in "$FUZZ_DIR"/fuzz/fuzz_*; do
      [[ -f $bin && -x $bin ]] && names+=("$(basename "$bin")")
    done
  fi
  echo "== fuzz harnesses: ${#names[@]}, ${secs} s each, ${FUZZ_JOBS} at a time =="
  mkdir -p "$FUZZ_DIR/runs"
  for name in "${names[@]}"; do
    while (($(jobs -rp | wc -l) >= FUZZ_JOBS)); do wait -n || true; done
    rm -f "$FUZZ_DIR/runs/$name.ok"
    (fuzz_one "$name" "$secs" && touch "$FUZZ_DIR/runs/$name.ok") &
  done
  wait || true
  for name in "${names[@]}"; do
    [[ -f "$FUZZ_DIR/runs/$name.ok" ]] || failed=1
  done
  return "$failed"
}

# ---- The sample run: a workzone made from samples/pocket.stl, roughed.
sample_run() {
  local dir="build/sample" rc=0
  cd "$ROOT"
  rm -rf "$dir"
  mkdir -p "$dir/zone" "$dir/tmp"
  export TVRHOME="$ROOT/install" TVRZONE="$ROOT/$dir/zone" TVRTMPDIR="$ROOT/$dir/tmp"
  build/release/mkworkzone --stl samples/pocket.stl
  build/release/zrough || rc=$?
  local res="$dir/zone/outil1.res"
  if [[ -f $res ]]; then
    tr -d '\r' <"$res" | awk -v rc="$rc" -v res="$res" '
      NR > 1 { n++; k[$4]++ }
      END { printf "zrough exit %d; tool path %s: %d records (%d rapid, %d approach, %d cutting, %d markers)\n",
              rc, res, n, k[-1001], k[-1002], k[-1003], k[-1004] }'
  else
    echo "zrough exit $rc; tool path $res: not written"
  fi
  return "$rc"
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
    echo "== fuzz harnesses (short run) =="
    fuzz_all "${FUZZ_SECONDS:-20}"
    ;;
  sample)
    deps
    configure_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    sample_run
    ;;
  fuzz)
    deps
    fuzz_all "${2:-60}" "${@:3}"
    ;;
  *)
    echo "usage: $0 [test|build|deps|sample|fuzz [seconds]]" >&2
    exit 2
    ;;
esac
