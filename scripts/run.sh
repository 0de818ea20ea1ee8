#!/usr/bin/env bash
# Installs what is missing, builds the program optimised with debug information in its own build
# folder (build-run, reused by later runs; configured only the first time, later changes to the
# build files are picked up by the build itself) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ ! -f build-run/build.ninja ]; then
  cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_TESTS=OFF \
      -DORVEX_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build build-run -j "$(nproc)" --target orvex
# The start-up makes tens of thousands of small objects: huge pages for the heap spare most of the
# page faults that cost a third of the time to the first window (on the machines where the kernel
# offers them on request; elsewhere the setting does nothing).
export GLIBC_TUNABLES="glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}"
exec ./build-run/orvex "$@"
