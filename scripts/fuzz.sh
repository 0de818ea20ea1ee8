#!/usr/bin/env bash
# The fuzz targets as libFuzzer programs (clang, with AddressSanitizer and UndefinedBehaviorSanitizer)
# in their own build folder, build-fuzz, with the full coverage instrumentation (comparisons traced),
# which suits long runs; the test command runs every target briefly in its own build.
#   bash scripts/fuzz.sh                  every target for a short fixed number of inputs (CTest)
#   bash scripts/fuzz.sh NAME [SECONDS]   one target (e.g. FrameAnswerFuzz) for a long run, 600 s
#                                         by default; new inputs go to build-fuzz/fuzz-corpus/NAME,
#                                         crashes to build-fuzz/fuzz-crashes/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# -O1 and line tables: the usual libFuzzer build, quicker to make than the default -O2 -g.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DORVEX_FUZZ=ON -DORVEX_SANITIZE=address,undefined -DORVEX_BUILD_UI=OFF -DORVEX_BUILD_TESTS=OFF \
    -DORVEX_BUILD_BENCHMARKS=OFF >/dev/null
jobs=$(nproc)
if [ $# -eq 0 ]; then
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz
  exit 0
fi

name=$1
seconds=${2:-600}
cmake --build build-fuzz -j "$jobs" --target "$name"
corpus=fuzz/corpus/${name%Fuzz}
mkdir -p "build-fuzz/fuzz-corpus/${name%Fuzz}" build-fuzz/fuzz-crashes
exec "./build-fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/fuzz-crashes/ "build-fuzz/fuzz-corpus/${name%Fuzz}" "$corpus"
