#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole suite, then the core tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the thread tests under ThreadSanitizer, then
# each fuzz target for a short fixed number of inputs (libFuzzer, where clang has it).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/support/tsan.supp

echo "== build and run all tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEX_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The sanitizer builds keep line tables only (-g1): enough for their reports, and much less to build.
echo "== core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEX_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DORVEX_SANITIZE=address,undefined -DORVEX_BUILD_UI=OFF -DORVEX_BUILD_BENCHMARKS=OFF -DORVEX_TEST_LABELS=core >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L core

echo "== thread tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEX_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DORVEX_SANITIZE=thread -DORVEX_BUILD_UI=OFF -DORVEX_BUILD_BENCHMARKS=OFF -DORVEX_TEST_LABELS=threads >/dev/null
cmake --build build-tsan -j "$jobs"
# ThreadSanitizer's shadow memory does not fit the widest address-space randomisation.
setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

echo "== fuzz targets, a short fixed number of inputs each (libFuzzer)"
if command -v clang++ >/dev/null; then
  bash scripts/fuzz.sh
else
  echo "no clang++: the fuzz targets ran over their seed corpus only (core tests)"
fi
