#!/usr/bin/env bash
# Measures the comparison of two deliveries: a generated 1,000,000-article DATANORM 5 catalog
# and a copy of it with 5 % of its articles changed (bench/gen/derive_catalog.py). Prints the
# comparison's time and extra memory per article (bench_compare), then times "tessaro-cli
# compare" against loading both sides alone ("tessaro-cli info" twice), alternately, so that
# a busy machine hits both alike.
# Usage: bench/run_compare_bench.sh [ARTICLES] [ROUNDS]   (build gen_catalog, bench_compare
# and tessaro-cli first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARO_BUILD_DIR:-$root/build}
articles=${1:-1000000}
rounds=${2:-3}
old=$build/bench-data/dn5-$articles
new=$build/bench-data/dn5-$articles-changed
if [[ ! -s $old/DATANORM.001 ]]; then
  mkdir -p "$old"
  "$build/bench/gen_catalog" --version 5 --articles "$articles" --out "$old"
fi
if [[ ! -s $new/DATANORM.001 ]]; then
  /usr/bin/python3 "$root/bench/gen/derive_catalog.py" "$old" "$new"
fi

"$build/bench/bench_compare" "$old/DATANORM.001" "$new/DATANORM.001" 5

cli=$build/tessaro-cli
seconds() { { /usr/bin/time -f %e "$@" >/dev/null; } 2>&1 | tail -1; }
for ((r = 1; r <= rounds; r++)); do
  c=$(seconds "$cli" compare --related "$old/DATANORM.001" "$new/DATANORM.001")
  a=$(seconds "$cli" info --related "$old/DATANORM.001")
  b=$(seconds "$cli" info --related "$new/DATANORM.001")
  /usr/bin/python3 -c "print(f'round $r: compare {$c:.2f} s, loading both {$a + $b:.2f} s, "\
"difference {$c - $a - $b:+.2f} s (target <= +1)')"
done
