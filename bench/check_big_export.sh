#!/usr/bin/env bash
# Exports a generated catalog of more articles than one worksheet holds (1,100,000 by default)
# with tessaro-cli, as XLSX and as CSV, and reads the workbook back with openpyxl in read-only
# mode: every sheet's row count, header row, and first and last article, against the CSV file.
# Usage: bench/check_big_export.sh [ARTICLES]   (build tessaro-cli and gen_catalog first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARO_BUILD_DIR:-$root/build}
articles=${1:-1100000}
data=$build/bench-data/dn5-$articles
if [[ ! -s $data/DATANORM.001 ]]; then
  mkdir -p "$data"
  "$build/bench/gen_catalog" --version 5 --articles "$articles" --out "$data"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cli=$build/tessaro-cli

/usr/bin/time -f "XLSX export: %e s, %M KB peak" \
  "$cli" export "$data/DATANORM.001" -o "$out/big.xlsx" --columns ArtNr,Kurztext1,Listenpreis \
  | tee "$out/xlsx.txt"
/usr/bin/time -f "CSV export:  %e s, %M KB peak" \
  "$cli" export "$data/DATANORM.001" -o "$out/big.csv" --columns ArtNr,Kurztext1,Listenpreis \
  --encoding utf8 | tee "$out/csv.txt"

/usr/bin/python3 - "$out" "$articles" <<'PY'
import sys, time, openpyxl
out, n = sys.argv[1], int(sys.argv[2])
limit = 1048576
with open(f"{out}/big.csv", encoding="utf-8", newline="") as f:
    numbers = [line.split(";", 1)[0] for line in f.read().split("\r\n")[1:] if line]
assert len(numbers) == n, (len(numbers), n)
t = time.time()
wb = openpyxl.load_workbook(f"{out}/big.xlsx", read_only=True)
expected_names = ["Artikel"] + [f"Artikel {i}" for i in range(2, 100)]
per_sheet = limit - 1
sheets = -(-n // per_sheet)
assert wb.sheetnames == expected_names[:sheets], wb.sheetnames
ok = True
for i, name in enumerate(wb.sheetnames):
    rows = wb[name].iter_rows(values_only=True)
    header = next(rows)
    first = last = None
    count = 0
    for r in rows:
        if first is None:
            first = r[0]
        last = r[0]
        count += 1
    lo = i * per_sheet
    hi = min(n, lo + per_sheet)
    good = (header[0] == "Artikelnummer" and count == hi - lo and first == numbers[lo]
            and last == numbers[hi - 1])
    ok &= good
    print(f"{name}: {count + 1} rows (header + {count} articles), first {first}, last {last}"
          f" -> {'OK' if good else 'FALSCH'}")
print(f"openpyxl read-only read both sheets in {time.time() - t:.0f} s")
sys.exit(0 if ok else 1)
PY
grep -q "Excel" "$out/csv.txt" || { echo "CSV: no note about Excel's row limit" >&2; exit 1; }
echo "all checks passed"
