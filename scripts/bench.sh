#!/usr/bin/env bash
# Builds every benchmark optimised with debug information (folder build-bench, apart from the test
# builds), runs them one after the other and prints one table: each figure beside the limit its
# benchmark computes from first principles. Arguments go to every benchmark (for example
# --benchmark_filter=Polling). Then the running program's polling CPU: the whole program connected
# to the simulated controller over a pseudo-terminal at 38400 baud, nothing changing on the screen,
# under a virtual X server, measured over POLL_SECONDS (default 60; 0 leaves it out) beside its
# goal of 5 % of one core. The machine should be otherwise idle.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_BENCHMARKS=ON -DORVEX_FUZZ=OFF >/dev/null
mapfile -t benches < <(find tests -name '*Bench.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
poll_seconds=${POLL_SECONDS:-60}
cmake --build build-bench -j "$(nproc)" --target "${benches[@]}" orvex_poll_probe >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for b in "${benches[@]}"; do
    echo "running $b" >&2
    QT_QPA_PLATFORM=offscreen "build-bench/tests/$b" --benchmark_format=json "$@" >"$out/$b.json" || true
done
python3 - "$out" <<'PY'
import json, os, sys
folder = sys.argv[1]
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "family_index",
        "per_family_instance_index", "iterations", "time_unit", "aggregate_name", "aggregate_unit"}
print(f"{'benchmark':58} {'time':>14}  figures")
for f in sorted(os.listdir(folder)):
    try:
        data = json.load(open(os.path.join(folder, f)))
    except ValueError:
        print(f"{f[:-5]:58} {'(no output)':>14}")
        continue
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            print(f"{b['name'][:58]:58} {'ERROR':>14}  {b.get('error_message', '')}")
            continue
        time = f"{b['real_time']:.3f} {b['time_unit']}"
        figures = "  ".join(f"{k}={v:.4g}" for k, v in b.items()
                            if k not in skip and k not in ("real_time", "cpu_time") and isinstance(v, (int, float)))
        print(f"{b['name'][:58]:58} {time:>14}  {figures}")
PY

if [ "$poll_seconds" -gt 0 ]; then
    echo "running the program connected for ${poll_seconds} s" >&2
    home=$(mktemp -d)
    poll=$(xvfb-run -a -s "-screen 0 1280x1024x24" env HOME="$home" XDG_RUNTIME_DIR="$home" \
        QT_QPA_PLATFORM=xcb build-bench/tests/orvex_poll_probe --seconds "$poll_seconds" | tail -n 1) || true
    rm -rf "$home"
    python3 - "$poll" <<'PY'
import sys
line = sys.argv[1].split()
if not line:
    print(f"{'program polling, connected':58} {'ERROR':>14}  (no figures)")
    sys.exit()
f = {k: float(v) for k, v in (p.split("=") for p in line)}
print(f"{'program polling, connected, 38400 baud':58} {f['seconds']:>12.0f} s  "
      f"cpu={f['cpu_percent']:.2f}% (goal <= 5%)  ui_thread={f['ui_thread_percent']:.2f}%  "
      f"other_threads={f['other_threads_percent']:.2f}%  exchanges/s={f['exchanges_per_s']:.1f}")
PY
fi
