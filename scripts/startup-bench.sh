#!/usr/bin/env bash
# Start-up of the program (splash screen included, as its main block starts it) against a bare Qt
# Widgets window started the same way (a throw-away home folder; a program linked with Qt Widgets
# alone): time from the launch to the first painted main window, resident memory then and the
# shared libraries mapped then, each run alternately RUNS times (default 10); prints the medians and
# the ratios to the bare window beside their goals (3x the time, 3x the memory). Measured twice:
# offscreen, and on a virtual X server (xcb, one server for all the runs of both programs). Builds
# the probes optimised with debug information in build-bench first.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}

# Both started as scripts/run.sh starts the program (huge pages for the heap), on the platform
# QT_QPA_PLATFORM names; prints one line per run, "bare ..." or "orvex ...". The script runs itself
# with --alternate for the X server's runs (xvfb-run starts a command, not a shell function). The
# program's probe runs from a complete installation in the throw-away home (see below).
probe() {
    local program="build-bench/tests/$1"
    [ "$1" = orvex_startup_probe ] && program="$BENCH_HOME/install/$1"
    env HOME="$BENCH_HOME" XDG_RUNTIME_DIR="$BENCH_HOME" \
        GLIBC_TUNABLES="glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}" \
        "$program" --launched "$(date +%s%N)"
}
alternate() {
    probe orvex_bare_probe >/dev/null
    probe orvex_startup_probe >/dev/null  # the first runs fill the file cache
    for ((i = 0; i < BENCH_RUNS; i++)); do
        probe orvex_bare_probe | sed 's/^/bare /'
        probe orvex_startup_probe | tail -n 1 | sed 's/^/orvex /'
    done
}
if [ "${1:-}" = "--alternate" ]; then
    alternate
    exit
fi

bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_BENCHMARKS=ON -DORVEX_FUZZ=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target orvex_startup_probe orvex_bare_probe orvex_locale >/dev/null

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export BENCH_HOME=$home BENCH_RUNS=$runs

# A complete installation, as a workshop's machine has it: a build tree lacks the firmware files and
# trouble-code lists, and the program would ask about them at every start. Stand-ins: one firmware
# file with a valid trailer ("###", type 3, target 1, the sum of bytes 3..56, the size's low byte),
# two short code lists and the build's catalogues.
install=$home/install
mkdir -p "$install/Data" "$install/Resource"
cp build-bench/tests/orvex_startup_probe "$install/"
cp -r build-bench/locale "$install/locale"
python3 -c '
import sys
trailer = bytearray(59)
trailer[0:3] = b"###"
trailer[3], trailer[4], trailer[57], trailer[58] = 3, 1, 4, 16 + 59
open(sys.argv[1], "wb").write(b"\x5a" * 16 + trailer)
' "$install/Data/bench.sua"
printf 'P0301 Misfire\r\n' >"$install/Resource/OBD-Codes-en.lng"
printf 'P0301\r\n' >"$install/Resource/OBD-Codes-AutoClear.lng"

table() {
    python3 -c '
import statistics, sys
runs = {"bare": [], "orvex": []}
for line in sys.stdin:
    who, *pairs = line.split()
    runs[who].append({k: float(v) for k, v in (p.split("=") for p in pairs)})
med = {w: {k: statistics.median(r[k] for r in rs) for k in rs[0]} for w, rs in runs.items()}
limits = {"first_paint_ms": 3.0, "rss_kib": 3.0, "hwm_kib": 3.0, "libs": None}
print(sys.argv[1])
print("%-16s %10s %10s %7s %6s" % ("figure", "bare", "orvex", "ratio", "goal"))
for k, limit in limits.items():
    b, o = med["bare"][k], med["orvex"][k]
    goal = "%6.2f" % limit if limit else "%6s" % "-"
    print(f"{k:16} {b:10.1f} {o:10.1f} {o / b:7.2f} {goal}")
' "$1"
}

QT_QPA_PLATFORM=offscreen alternate | table "offscreen"
echo
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/startup-bench.sh --alternate | table "virtual X server (xcb)"
