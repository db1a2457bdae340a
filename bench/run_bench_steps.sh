#!/usr/bin/env bash
# What the quantity steps (Z records) cost when loading: the 1,000,000-article DATANORM 5
# catalog against the same catalog with three steps on a third of its articles (gen_catalog
# --steps 333 writes the same records plus the Z records). Loads both alternately, one process
# per load, and prints the median load times, their ratio and the memory per step.
# Usage: bench/run_bench_steps.sh [ARTICLES] [RUNS]   (build tessaro_bench and gen_catalog first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARO_BUILD_DIR:-$root/build}
articles=${1:-1000000}
runs=${2:-5}
plain=${TESSARO_BENCH_PLAIN:-$build/bench-data/dn5-$articles}
steps=$build/bench-data/dn5-$articles-steps333
for spec in "$plain:" "$steps:--steps 333"; do
  dir=${spec%%:*}
  opt=${spec#*:}
  if [[ ! -s $dir/DATANORM.001 ]]; then
    mkdir -p "$dir"
    # shellcheck disable=SC2086
    "$build/bench/gen_catalog" --version 5 --articles "$articles" --out "$dir" --no-prices $opt
  fi
done
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# A and B alternate, so that a slow phase of a noisy machine hits both alike.
for ((i = 1; i <= runs; i++)); do
  for kind in plain steps; do
    [[ $kind == plain ]] && dir=$plain || dir=$steps
    TESSARO_BENCH_FILES=$dir/DATANORM.001 "$build/bench/tessaro_bench" \
      --benchmark_filter='^BM_LoadFiles/' --benchmark_format=json >"$results/$kind-$i.json" \
      2>/dev/null
  done
done

/usr/bin/python3 - "$results" "$runs" <<'PY'
import json, os, statistics, sys
d, runs = sys.argv[1], int(sys.argv[2])
def load(kind):
    out = []
    for i in range(1, runs + 1):
        with open(os.path.join(d, f"{kind}-{i}.json")) as f:
            out.append(json.load(f)["benchmarks"][0])
    return out
plain, steps = load("plain"), load("steps")
t = lambda rows: [r["real_time"] / 1000.0 for r in rows]
tp, ts = t(plain), t(steps)
mp, ms = statistics.median(tp), statistics.median(ts)
n = steps[0]["steps"]
print(f"articles: {plain[0]['articles']:.0f}, steps: {n:.0f} "
      f"(without steps: {plain[0]['steps']:.0f})")
print("load, s, without steps: " + " ".join(f"{x:.2f}" for x in tp))
print("load, s, with steps:    " + " ".join(f"{x:.2f}" for x in ts))
print(f"median: {mp:.2f} s against {ms:.2f} s = +{100 * (ms / mp - 1):.1f} % (target <= 15 %)")
store = steps[0]["step_store_bytes"] / n
rss = (statistics.median(r["rss_after_bytes"] for r in steps) -
       statistics.median(r["rss_after_bytes"] for r in plain)) / n
print(f"step store: {store:.1f} bytes/step; RSS after load: +{rss:.1f} bytes/step (target <= 40)")
PY
