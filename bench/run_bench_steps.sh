#!/usr/bin/env bash
# What the quantity steps (Z records) cost when loading: the 1,000,000-article DATANORM 5
# catalog against the same catalog with three steps on a third of its articles (gen_catalog
# --steps 333 writes the same records plus the Z records), and against that file with its Z
# records renamed to K, which the reader skips: the bytes alone, without the steps. Loads the
# three alternately, one process per load, and prints the median load times, their ratios and
# the memory per step.
# Usage: bench/run_bench_steps.sh [ARTICLES] [RUNS]   (build tessaro_bench and gen_catalog first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARO_BUILD_DIR:-$root/build}
articles=${1:-1000000}
runs=${2:-5}
plain=${TESSARO_BENCH_PLAIN:-$build/bench-data/dn5-$articles}
steps=$build/bench-data/dn5-$articles-steps333
for entry in "$plain:" "$steps:--steps 333"; do
  dir=${entry%%:*}
  opt=${entry#*:}
  if [[ ! -s $dir/DATANORM.001 ]]; then
    mkdir -p "$dir"
    # shellcheck disable=SC2086
    "$build/bench/gen_catalog" --version 5 --articles "$articles" --out "$dir" --no-prices $opt
  fi
done
unread=$steps-unread
if [[ ! -s $unread/DATANORM.001 ]]; then
  mkdir -p "$unread"
  sed 's/^Z;/K;/' "$steps/DATANORM.001" >"$unread/DATANORM.001"
fi
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# A and B alternate, so that a slow phase of a noisy machine hits both alike.
for ((i = 1; i <= runs; i++)); do
  for kind in plain unread steps; do
    case $kind in
      plain) dir=$plain ;;
      unread) dir=$unread ;;
      *) dir=$steps ;;
    esac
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
plain, unread, steps = load("plain"), load("unread"), load("steps")
n = steps[0]["steps"]
print(f"articles: {plain[0]['articles']:.0f}, steps: {n:.0f} "
      f"(without steps: {plain[0]['steps']:.0f}, Z skipped: {unread[0]['steps']:.0f})")
med = lambda rows, key: statistics.median(r[key] for r in rows)
for name, rows in (("without steps", plain), ("Z skipped", unread), ("with steps", steps)):
    print(f"load, s, {name + ':':15} " + " ".join(f"{r['real_time'] / 1000.0:.2f}" for r in rows) +
          f"   processor s: " + " ".join(f"{r['cpu_s']:.2f}" for r in rows))
for key, label in (("real_time", "load time"), ("cpu_s", "processor time")):
    p, u, s = med(plain, key), med(unread, key), med(steps, key)
    print(f"{label}, median: with steps {100 * (s / p - 1):+.1f} % against without steps "
          f"(target <= +15 %); Z skipped {100 * (u / p - 1):+.1f} %; steps against Z skipped "
          f"{100 * (s / u - 1):+.1f} %")
store = steps[0]["step_store_bytes"] / n
rss = (statistics.median(r["rss_after_bytes"] for r in steps) -
       statistics.median(r["rss_after_bytes"] for r in plain)) / n
print(f"step store: {store:.1f} bytes/step; RSS after load: {rss:+.1f} bytes/step (target <= 40)")
PY
