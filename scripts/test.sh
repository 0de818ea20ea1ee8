#!/usr/bin/env bash
# Installs what is missing, checks the layout of every C++ file, builds and runs every test:
#   0. every tracked C++ file as the project's clang-format lays it out;
#   1. one build of everything with AddressSanitizer and UndefinedBehaviorSanitizer, whose fuzz
#      targets are libFuzzer programs (folder build);
#   2. the whole suite in it, each fuzz target over its seeds included;
#   3. each fuzz target for a short fixed number of new inputs;
#   4. one build of the libraries and the thread tests with ThreadSanitizer (folder build-tsan),
#      which also checks that the benchmarks compile;
#   5. the thread tests in it.
# Both builds use clang (it builds these about twice as fast as gcc, and has libFuzzer), shared
# libraries built with -O1 and tests with -O0, line tables only (-g1: enough for the sanitizers'
# reports) and lld. Compiler warnings are errors here, but not in other builds. Each stage prints
# its wall time.
set -euo pipefail
cd "$(dirname "$0")/.."

# CTest gives each test its environment (offscreen, the sanitizers' options and suppressions).
jobs=$(nproc)

# The processor time the finished children took, user and system, in whole seconds, into cpu (the
# shell's own "times", so not in a subshell): on a machine with fewer cores the wall time comes
# near it.
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
cpu=0
to_seconds() { local m=${1%%m*} s=${1#*m}; s=${s%s}; echo $(( 10#$m * 60 + 10#${s%.*} )); }
read_cpu() {
  local self children
  times >"$cpu_file"
  { read -r self; read -r children; } <"$cpu_file"
  cpu=$(( $(to_seconds "${children% *}") + $(to_seconds "${children#* }") ))
}

started=$SECONDS
stage_started=$SECONDS
stage_cpu=0
stage_name=""
stage() {
  read_cpu
  if [ -n "$stage_name" ]; then
    printf '== %s: %d s (processor time %d s)\n' "$stage_name" $((SECONDS - stage_started)) $((cpu - stage_cpu))
  fi
  stage_name=$1
  stage_started=$SECONDS
  stage_cpu=$cpu
  [ -n "$stage_name" ] && printf '== %s\n' "$stage_name"
  return 0
}

# A build folder made by another compiler is configured afresh.
configure() {
  local dir=$1 compiler=$2
  shift 2
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$compiler")$" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DORVEX_LIBRARY_FLAGS=-O1 -DORVEX_WERROR=ON -DORVEX_SHARED_LIBS=ON "$@" >/dev/null
}

stage "set-up"
bash scripts/setup.sh

stage "format: every tracked C++ file as clang-format lays it out"
bash scripts/format.sh --check

# The fuzz targets' coverage here is the light kind (edge counters, no comparison tracing), and only
# in what they reach (the core, the fuzz support, the targets): the full kind doubles the suite's
# time, and counters in the UI and the tests would cost their build two fifths; scripts/fuzz.sh has
# the full kind.
stage "build: everything with AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer targets"
configure build clang++ -DORVEX_SANITIZE=address,undefined -DORVEX_FUZZ=ON -DORVEX_BUILD_BENCHMARKS=OFF \
    -DORVEX_FUZZ_COVERAGE_FLAGS=-fsanitize-coverage=inline-8bit-counters,pc-table
cmake --build build -j "$jobs"

stage "all tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build --output-on-failure -j "$jobs" -LE fuzz

stage "fuzz targets, a short fixed number of new inputs each"
ctest --test-dir build --output-on-failure -j "$jobs" -L fuzz

stage "build: libraries and thread tests with ThreadSanitizer"
configure build-tsan clang++ -DORVEX_SANITIZE=thread -DORVEX_BUILD_UI=OFF -DORVEX_TEST_LABELS=threads
cmake --build build-tsan -j "$jobs"

stage "thread tests under ThreadSanitizer"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

stage ""
read_cpu
printf '== all stages: %d s (processor time %d s)\n' $((SECONDS - started)) "$cpu"
