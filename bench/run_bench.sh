#!/usr/bin/env bash
# Measures loading and exporting on a generated 1,000,000-article DATANORM 5 catalog, side by
# side with an iconv pass over the same file, and prints the ratios that the targets name.
# Usage: bench/run_bench.sh [ARTICLES]   (build first: bash scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARO_BUILD_DIR:-$root/build}
articles=${1:-1000000}
data=$build/bench-data/dn5-$articles
if [[ ! -s $data/DATANORM.001 ]]; then
  mkdir -p "$data"
  "$build/bench/gen_catalog" --version 5 --articles "$articles" --out "$data"
fi
main=$data/DATANORM.001
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Best of three for the reference pass.
best=999
for _ in 1 2 3; do
  t=$( { /usr/bin/time -f %e iconv -f CP850 -t UTF-16LE "$main" >/dev/null; } 2>&1 )
  best=$(/usr/bin/python3 -c "print(min($best, $t))")
done
echo "iconv -f CP850 -t UTF-16LE: $best s"

run() {  # one benchmark per process, so that its peak memory is its own
  TESSARO_BENCH_FILES=$1 "$build/bench/tessaro_bench" --benchmark_filter="^$2/" \
    --benchmark_format=json >"$results/$2.json" 2>/dev/null
}
run "$main" BM_LoadFiles
run "$main" BM_LoadAsWindow
run "$main" BM_SearchTexts
run "$main" BM_ColumnsWithData
run "$main" BM_LangtextFirstCall
run "$main" BM_CellValueDefaultColumns
run "$main" BM_ExportCsv
run "$main" BM_ExportXlsx
run "$main" BM_ExportDatanorm5
run "$main" BM_ExportDatanorm5Zip
for b in BM_FilterEmpty BM_FilterTwoWords BM_BuildSearchLang BM_FilterTwoWordsInLangtext \
  BM_FilterTwoWordsFolded BM_FilterTwoWordsInLangtextFolded BM_SortByPrice BM_SortByText \
  BM_SortByArtNr BM_SortByUnit BM_SortByGroupName BM_SortByLangtext BM_SortByPurchasePrice \
  BM_SortByDiscount BM_SortByTextGerman BM_HeaderClickText; do
  run "$main" "$b"
done

/usr/bin/python3 - "$results" "$best" "$(stat -c %s "$main")" <<'PY'
import json, os, sys
d, iconv, size = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
def bench(name):
    with open(os.path.join(d, name + ".json")) as f:
        b = json.load(f)["benchmarks"][0]
    if b.get("error_occurred"):
        raise SystemExit(name + ": " + b.get("error_message", "error"))
    return b
ms = lambda b: b["real_time"] / 1000.0 if b["time_unit"] == "ms" else b["real_time"]
load, win = bench("BM_LoadFiles"), bench("BM_LoadAsWindow")
st, cwd = bench("BM_SearchTexts"), bench("BM_ColumnsWithData")
lt, cv = bench("BM_LangtextFirstCall"), bench("BM_CellValueDefaultColumns")
csv, xlsx = bench("BM_ExportCsv"), bench("BM_ExportXlsx")
n = load["articles"]
print(f"catalog: {size/1e6:.1f} MB, {n:.0f} articles")
print(f"LoadFiles:               {ms(load):6.2f} s = {ms(load)/iconv:5.2f} x iconv (target <= 4), "
      f"{load['MB_per_s']:.0f} MB/s, {load['ns_per_article']:.0f} ns/article")
print(f"  RSS after load:        {load['rss_after_x_input']:.2f} x input (target <= 3.5), "
      f"{load['rss_bytes_per_article']:.0f} bytes/article")
print(f"  RSS peak during load:  {load['rss_peak_x_input']:.2f} x input (target <= 6)")
extra = ms(st) + ms(cwd)
print(f"search texts + columns:  {ms(st):.2f} s + {ms(cwd):.3f} s = {100*extra/ms(load):.0f} % of LoadFiles (target <= 25 %)")
print(f"load as the window does: {ms(win):6.2f} s, RSS after {win['rss_after_x_input']:.2f} x input, "
      f"peak {win['rss_peak_x_input']:.2f} x input (target <= 2.5)")
print(f"Langtext, first call:    {lt['items_per_second']/1e6:.2f} M articles/s (target >= 1)")
print(f"CellValue, 14 columns:   {cv['items_per_second']/1e6:.2f} M cells/s (target >= 2)")
print(f"CSV export, 14 columns:  {ms(csv):6.2f} s = {ms(csv)/iconv:5.2f} x iconv (target <= 0.8), "
      f"processor {csv['cpu_s']:.2f} s, peak +{csv['peak_added_MB']:.0f} MB, {csv['file_MB']:.0f} MB file")
print(f"XLSX export, 14 columns: {ms(xlsx):6.2f} s = {ms(xlsx)/iconv:5.2f} x iconv (target <= 2.5), "
      f"processor {xlsx['cpu_s']:.2f} s, peak +{xlsx['peak_added_MB']:.0f} MB (target <= 300), "
      f"{xlsx['file_MB']:.0f} MB file")
for name, label in (("BM_ExportDatanorm5", "folder"), ("BM_ExportDatanorm5Zip", "ZIP")):
    dn = bench(name)
    print(f"DATANORM 5 written + checked ({label}): {ms(dn):6.2f} s = {ms(dn)/ms(csv):5.2f} x CSV export "
          f"(target <= 2), peak +{dn['peak_added_MB']:.0f} MB (target <= 64), "
          f"{dn['report_rows']:.0f} report rows, {dn['file_MB']:.0f} MB written")
print(f"filter, empty search:    {ms(bench('BM_FilterEmpty'))*1000:6.1f} ms (target <= 10)")
def filt(label, name, target):
    b = bench(name)
    extra = f", {b['first_s']:.2f} s the first time" if "first_s" in b else ""
    print(f"{label:25s}{ms(b)*1000:6.1f} ms = {ms(b)/iconv:6.3f} x iconv (target <= {target}){extra}")
filt("filter, two words:", "BM_FilterTwoWords", 0.02)
filt("  with ss = \u00df, ae = \u00e4:", "BM_FilterTwoWordsFolded", 0.02)
print(f"long-text search texts:  {ms(bench('BM_BuildSearchLang')):6.2f} s to build (target <= 2)")
filt("filter, two words, long:", "BM_FilterTwoWordsInLangtext", 0.05)
filt("  with ss = \u00df, ae = \u00e4:", "BM_FilterTwoWordsInLangtextFolded", 0.05)
# Sorts: all articles, both directions in turn, the column's keys prepared by a first sort.
def sort(label, name, target):
    b = bench(name)
    print(f"sort by {label:17s}{ms(b)*1000:6.1f} ms = {ms(b)/iconv:6.3f} x iconv (target <= {target}), "
          f"first sort {b['first_s']:.2f} s (+{b['first_peak_added_MB']:.0f} MB for a moment), "
          f"keys {b['key_bytes_per_article']:.0f} bytes/article")
sort("list price:", "BM_SortByPrice", 0.12)
sort("purchase price:", "BM_SortByPurchasePrice", 0.12)
sort("discount:", "BM_SortByDiscount", 0.12)
sort("short text:", "BM_SortByText", 0.25)
sort("article number:", "BM_SortByArtNr", 0.25)
sort("unit:", "BM_SortByUnit", 0.25)
sort("group name:", "BM_SortByGroupName", 0.25)
sort("long text:", "BM_SortByLangtext", 0.25)
sort("text, German:", "BM_SortByTextGerman", 0.25)
hc = bench("BM_HeaderClickText")
print(f"header click, short text: {ms(hc)*1000:5.1f} ms = {ms(hc)/iconv:6.3f} x iconv (view rebuilt, then sorted)")
PY
if [[ -x $build/bench/bench_window ]]; then
  echo "window (offscreen):"
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_window" "$main" 2>/dev/null >"$results/window.txt"
  sed 's/^/  /' "$results/window.txt"
  /usr/bin/python3 - "$results/window.txt" "$best" <<'PY'
import re, sys
text, iconv = open(sys.argv[1]).read(), float(sys.argv[2])
table = float(re.search(r"OpenFiles to filled table: ([0-9.]+) s", text).group(1))
print(f"  filled table after the files are chosen: {table/iconv:.2f} x iconv (target <= 1.8)")
PY
fi
