#!/usr/bin/env bash
# Opens workbooks written by tessaro-cli in two independent readers: LibreOffice converts them
# to CSV, openpyxl checks sheet, panes, filter, styles and cell types.
# Usage: TESSARO_CLI=path/to/tessaro-cli xlsx_readers_test.sh PROJECT_ROOT
# Exit code 77 (skipped) only when a reader is not installed.
set -uo pipefail
root=$1
cli=${TESSARO_CLI:?}
fixture=$root/tests/data/export/DATANORM.001
# Debian's Python, which has python3-openpyxl; the python3 on PATH may be another one.
python=/usr/bin/python3

if ! command -v soffice >/dev/null; then
  echo "übersprungen: soffice (LibreOffice) ist nicht installiert" >&2
  exit 77
fi
if ! "$python" -c 'import openpyxl' 2>/dev/null; then
  echo "übersprungen: $python hat kein openpyxl" >&2
  exit 77
fi

source "$(dirname "$0")/../test_common.sh"

# with header, long texts with line breaks
"$cli" export "$fixture" -o "$tmp/kopf.xlsx" --longtext breaks \
  --columns ArtNr,Kurztext1,PE,Listenpreis,Rabatt,EAN,Langtext >/dev/null ||
  fail "Export kopf.xlsx"
# without header, prices per unit
"$cli" export "$fixture" -o "$tmp/ohne.xlsx" --no-header --per-unit \
  --columns ArtNr,PE,Listenpreis >/dev/null ||
  fail "Export ohne.xlsx"

# LibreOffice: UTF-8, ';', raw values (not as shown); one start for both files.
mkdir -p "$tmp/csv"
soffice --headless "-env:UserInstallation=file://$tmp/lo-profil" \
  --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false' \
  --outdir "$tmp/csv" "$tmp/kopf.xlsx" "$tmp/ohne.xlsx" >"$tmp/soffice.log" 2>&1 ||
  fail "soffice: $(cat "$tmp/soffice.log")"

printf '%s\n' \
  'Artikelnummer;Kurztext 1;Preiseinheit;Listenpreis;Rabatt;EAN/GTIN;Langtext' \
  '1001;"Rohr 1/2"" verzinkt";1;12.5;10.00 %;0401234567890;"Erste Zeile des Langtexts' \
  '  eingerückte zweite Zeile' \
  'dritte Zeile"' \
  '1002;Ventil ä ß € Ω;100;1234.5;x 0.850;;' \
  '1003;Schelle, verzinkt;1;;;;' >"$tmp/kopf.erwartet"
printf '%s\n' '1001;1;12.5' '1002;1;12.345' '1003;1;' >"$tmp/ohne.erwartet"
for name in kopf ohne; do
  if [[ ! -f $tmp/csv/$name.csv ]]; then
    fail "LibreOffice hat $name.xlsx nicht umgewandelt"
  elif ! cmp -s "$tmp/csv/$name.csv" "$tmp/$name.erwartet"; then
    fail "LibreOffice liest $name.xlsx anders: $(diff "$tmp/$name.erwartet" "$tmp/csv/$name.csv")"
  fi
done

# openpyxl
"$python" - "$tmp/kopf.xlsx" "$tmp/ohne.xlsx" <<'EOF' || fail "openpyxl"
import sys
import openpyxl

errors = []
def check(what, got, want):
    if got != want:
        errors.append(f"{what}: {got!r} statt {want!r}")

wb = openpyxl.load_workbook(sys.argv[1])
check("Blätter", wb.sheetnames, ["Artikel"])
ws = wb["Artikel"]
check("fixierter Bereich", ws.freeze_panes, "A2")
check("Filter", ws.auto_filter.ref, "A1:G4")
check("Titel", wb.properties.title, "DATANORM Muster & Söhne GmbH 03.02.2025")
check("Autor", wb.properties.creator, "Tessaro")
check("Kopf fett", ws["A1"].font.b, True)
check("Kopf Füllung", ws["A1"].fill.fgColor.rgb, "FFE7E6E6")
check("Kopf", [c.value for c in ws[1]],
      ["Artikelnummer", "Kurztext 1", "Preiseinheit", "Listenpreis", "Rabatt", "EAN/GTIN",
       "Langtext"])
check("Breite A", ws.column_dimensions["A"].width, 18.5)
check("Breite G", ws.column_dimensions["G"].width, 80)
# numbers: the price unit without format, prices with the price format
check("PE", (ws["C3"].value, ws["C3"].data_type, ws["C3"].number_format), (100, "n", "General"))
check("Preis", (ws["D3"].value, ws["D3"].data_type, ws["D3"].number_format),
      (1234.5, "n", "#,##0.00##"))
check("leerer Preis", ws["D4"].value, None)
# inline strings
check("Artikelnummer", (ws["A2"].value, ws["A2"].data_type), ("1001", "s"))
check("EAN", (ws["F2"].value, ws["F2"].data_type), ("0401234567890", "s"))
check("Rabatt", (ws["E2"].value, ws["E2"].data_type), ("10.00 %", "s"))
check("Zollzeichen", ws["B2"].value, 'Rohr 1/2" verzinkt')
check("Sonderzeichen", ws["B3"].value, "Ventil ä ß € Ω")
check("Langtext", ws["G2"].value,
      "Erste Zeile des Langtexts\n  eingerückte zweite Zeile\ndritte Zeile")
check("Umbruch", (ws["G2"].alignment.wrap_text, ws["G2"].alignment.vertical), (True, "top"))

wb = openpyxl.load_workbook(sys.argv[2])
ws = wb["Artikel"]
check("ohne Kopf: fixiert", ws.freeze_panes, None)
check("ohne Kopf: Filter", ws.auto_filter.ref, None)
check("ohne Kopf: Zeilen", [[c.value for c in row] for row in ws.iter_rows()],
      [["1001", 1, 12.5], ["1002", 1, 12.345], ["1003", 1, None]])

for e in errors:
    print("openpyxl:", e, file=sys.stderr)
sys.exit(1 if errors else 0)
EOF

finish "LibreOffice und openpyxl lesen die Arbeitsmappen wie erwartet."
