#!/usr/bin/env bash
# Line coverage of the fuzz corpora: replays what ./build.sh fuzz left in
# build/fuzz/runs/<harness> (corpus and seeds) once through a build with
# source-based coverage, and reports the lines reached in the modules each
# harness is about. Needs llvm-profdata and llvm-cov (of the clang in use).
#   [FUZZ_RUNS=<runs dir>] fuzz/coverage.sh [harness...]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DIR="$ROOT/build/fuzzcov"
JOBS="${JOBS:-4}"
FLAGS="-fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping"

# The modules of each harness (regular expression on paths under lib/).
declare -A MODULES=(
  [fuzz_fbseq]='foundation/(fb[a-z]*|rw_seq)\.cpp'
  [fuzz_fbdirect]='foundation/fb[a-z]*\.cpp'
  [fuzz_zone]='foundation/(zone|journal|recstore|rw_seq)\.cpp'
  [fuzz_recio]='recio/[a-z]*\.cpp'
  [fuzz_messages]='foundation/(messages|environ|expand|forfile)\.cpp'
  [fuzz_texts]='partdata/(litext|chtexg)\.cpp'
  [fuzz_toolfiles]='partdata/(outildat|reperes|multvu|zsecu|litran)\.cpp'
  [fuzz_basepart]='partdata/basesurf\.cpp'
  [fuzz_partmodel]='partdata/(libbase|outbase)\.cpp'
)

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTVR_BENCH=OFF -DTVR_FUZZ=ON -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
cmake --build "$DIR" -j "$JOBS" --target fuzzers >/dev/null

names=("$@")
if ((${#names[@]} == 0)); then
  for bin in "$DIR"/fuzz/fuzz_*; do [[ -f $bin && -x $bin ]] && names+=("$(basename "$bin")"); done
fi
mkdir -p "$DIR/prof"
for name in "${names[@]}"; do
  runs="${FUZZ_RUNS:-$ROOT/build/fuzz/runs}/$name"
  [[ -d $runs ]] || { echo "$name: no corpus"; continue; }
  rm -f "$DIR/prof/$name".*
  LLVM_PROFILE_FILE="$DIR/prof/$name.profraw" "$DIR/fuzz/$name" -runs=0 -close_fd_mask=3 \
    "$runs/corpus" "$runs/seeds" >/dev/null 2>&1 || true
  llvm-profdata merge -sparse "$DIR/prof/$name.profraw" -o "$DIR/prof/$name.profdata"
  mapfile -t files < <(find "$ROOT/lib" -name '*.cpp' | grep -E "lib/(${MODULES[$name]:-.*})$" | sort)
  inputs=$(find "$runs/corpus" "$runs/seeds" -type f | wc -l)
  llvm-cov report "$DIR/fuzz/$name" -instr-profile="$DIR/prof/$name.profdata" "${files[@]}" \
    | awk -v n="$name" -v k="$inputs" '/^TOTAL/ {print n ": " k " corpus inputs, " $8 - $9 " of " $8 " lines, line coverage " $10}'
done
