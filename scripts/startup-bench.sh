#!/usr/bin/env bash
# Start-up of the program (splash screen included, as its main block starts it) against a bare Qt
# Widgets window started the same way (offscreen, a throw-away home folder; a program linked with Qt
# Widgets alone): time from the launch to the first painted main window and resident memory then,
# each run alternately RUNS times (default 10); prints the medians and the ratios to the bare window
# beside their goals (3x the time, 3x the memory). Builds the probes optimised with debug
# information in build-bench first.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}

bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_BENCHMARKS=ON -DORVEX_FUZZ=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target orvex_startup_probe orvex_bare_probe >/dev/null

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Both started as scripts/run.sh starts the program (huge pages for the heap).
probe() {
    local program=$1
    env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
        GLIBC_TUNABLES="glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}" \
        "build-bench/tests/$program" --launched "$(date +%s%N)"
}
probe orvex_bare_probe >/dev/null
probe orvex_startup_probe >/dev/null  # the first runs fill the file cache
for ((i = 0; i < runs; i++)); do
    probe orvex_bare_probe | sed 's/^/bare /'
    probe orvex_startup_probe | tail -n 1 | sed 's/^/orvex /'
done | python3 -c '
import statistics, sys
runs = {"bare": [], "orvex": []}
for line in sys.stdin:
    who, *pairs = line.split()
    runs[who].append({k: float(v) for k, v in (p.split("=") for p in pairs)})
med = {w: {k: statistics.median(r[k] for r in rs) for k in rs[0]} for w, rs in runs.items()}
limits = {"first_paint_ms": 3.0, "rss_kib": 3.0, "hwm_kib": 3.0}
print("%-16s %10s %10s %7s %6s" % ("figure", "bare", "orvex", "ratio", "goal"))
for k, limit in limits.items():
    b, o = med["bare"][k], med["orvex"][k]
    print(f"{k:16} {b:10.1f} {o:10.1f} {o / b:7.2f} {limit:6.2f}")
'
