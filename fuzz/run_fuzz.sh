#!/usr/bin/env bash
# Runs fuzz targets for a while each, on a fresh copy of their seed corpus with the record
# dictionary, and prints per target its inputs per second, coverage and any finding.
# Usage: run_fuzz.sh BUILD_DIR SECONDS_EACH [TARGET ...]   (default: every target)
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-10}
shift 2 || true
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(fuzz_load fuzz_zip fuzz_fileset fuzz_settings fuzz_markup fuzz_writers)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in "${targets[@]}"; do
  corpus=$work/${target#fuzz_}
  mkdir -p "$corpus"
  cp "$root/fuzz/corpus/${target#fuzz_}/"* "$corpus/"
  log=$work/$target.log
  mkdir -p "$build/findings"
  if ! (cd "$work" && "$build/fuzz/$target" "$corpus" -dict="$root/fuzz/datanorm.dict" \
    -artifact_prefix="$build/findings/$target-" \
    -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
    -print_final_stats=1 >"$log" 2>&1); then
    echo "$target: Befund (Eingabe in $build/findings/)"
    tail -40 "$log"
    status=1
    continue
  fi
  execs=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  echo "$target: $runs Eingaben, $execs/s, Abdeckung $cov"
done
exit $status
