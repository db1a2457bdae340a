#!/usr/bin/env bash
# End-to-end checks of "tessaro-cli compare" on the DATANORM 4 example and its older delivery
# (examples/dn4-alt): summary, JSON, the change table as CSV and as XLSX (read back with
# openpyxl), --only, and bad input.
# Usage: TESSARO_CLI=path/to/tessaro-cli compare_test.sh PROJECT_ROOT
source "$(dirname "$0")/cli_common.sh"
root=$1
ex=$root/examples
old=$ex/dn4-alt/DATANORM.001
new=$ex/dn4/DATANORM.001
python=/usr/bin/python3

# the wrong way round: a note on standard error, the comparison all the same
run 0 compare "$new" "$old"
expect_err "Hinweis: Die als ältere gewählte Lieferung (Stand 15.01.2025) ist neuer als die andere (Stand 15.07.2024); neue und entfernte Artikel wären vertauscht."
expect_out "Neue Artikel:"

# the summary of the example: two new, two removed (one dropped, one deleted in the newer
# delivery); the renamed one is a changed article under its new number
run 0 compare --related "$old" "$new"
expect_out "Neue Artikel:                      2"
expect_out "Entfernte Artikel:                 2"
expect_out "Geänderte Artikel:                 14"
expect_out "  davon neue Artikelnummer:        1"
expect_out "    Listenpreis:                   11"
expect_out "    Kurztext (1+2):                1"
expect_out "Unveränderte Artikel:              18"
expect_out "Durchschnittliche Änderung des Listenpreises: +1,2 % (30 Artikel in beiden Lieferungen mit Listenpreis)"
expect_out "     +5,7 %  3010211  24,50 → 25,90  Thermostatkopf mit Flüssigfühler weiß M30 x 1,5, Nullstellung"
expect_out "     +5,7 %  1020150  112,50 → 118,90  Mantelleitung NYM-J 3x1,5 mm² grau Ring 100 m"
expect_out "     −3,8 %  1010412  10,60 → 10,20  Leitungsführungskanal 40x60 lichtgrau"
# without --related the price maintenance file of the newer delivery is not read
run 0 compare "$old" "$new"
expect_out "    Listenpreis:                   4"

# JSON: the same counts, the rises in order
run 0 compare --json --related "$old" "$new"
"$python" - "$tmp/out" <<'PY' || fail "JSON von compare --json"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert (d["New"], d["Removed"], d["Changed"], d["Unchanged"]) == (2, 2, 14, 18), d
assert d["Renamed"] == 1, d
assert d["ChangedByKind"]["price"] == 13 and d["ChangedByKind"]["text"] == 1, d["ChangedByKind"]
assert d["ChangedByField"]["Listenpreis"] == 11, d["ChangedByField"]
assert d["Older"]["Datum"] == "15.07.2024" and d["Newer"]["Datum"] == "15.01.2025"
rises = d["LargestRises"]
assert rises[1]["ArtNr"] == "1020150" and rises[1]["Old"] == 112.5 and rises[1]["New"] == 118.9
assert rises[0]["ArtNr"] == "3010211", rises[0]
assert [r["Percent"] for r in rises] == sorted((r["Percent"] for r in rises), reverse=True)
assert [f["ArtNr"] for f in d["LargestFalls"]] == ["1010412"], d["LargestFalls"]
assert abs(d["AverageListPriceChange"] - 1.2) < 0.05, d["AverageListPriceChange"]
PY

# the same file twice: nothing changed, with a note; versions differ: a note, all new and removed
run 0 compare --related "$new" "$new"
expect_err "Hinweis: Beide Lieferungen sind dieselben Dateien; der Vergleich findet keine Änderungen."
expect_out "Geänderte Artikel:                 0"
expect_out "Unveränderte Artikel:              34"
run 0 compare "$new" "$ex/dn5.zip"
expect_out "Hinweis: Die Lieferungen haben verschiedene DATANORM-Versionen (DATANORM 4 und DATANORM 5)"
expect_out "Neue Artikel:                      32"
expect_out "Entfernte Artikel:                 34"
# one side without articles
printf 'V;050;A;20250101;EUR;leer;;;Lieferant\r\n' >"$tmp/DATANORM.001"
run 0 compare "$tmp/DATANORM.001" "$new"
expect_out "Hinweis: Die ältere Lieferung enthält keine Artikel."
expect_out "Neue Artikel:                      34"

# a side that cannot be read: the German load error, exit 1
run 1 compare "$old" "$tmp/fehlt.001"
expect_err "Die Datei konnte nicht gelesen werden:"
expect_err "fehlt.001"
printf 'kein DATANORM\n' >"$tmp/text.001"
run 1 compare "$tmp/text.001" "$new"
expect_err "enthält keine DATANORM-Sätze"
# wrong calls
run 2 compare "$old"
expect_err "compare braucht genau zwei Dateien"
run 2 compare "$old" "$new" --only preis -o "$tmp/x.csv"
expect_err "Unbekannte Auswahl „preis“ für --only."
run 2 compare "$old" "$new" --only new
expect_err "--only gilt nur mit -o ZIELDATEI."
run 3 compare "$old" "$new" -o "$tmp/text.001/x.csv"
expect_err "Die Datei konnte nicht geschrieben werden:"

# CSV with the export's options: only new, removed and price changes
run 0 compare --related "$old" "$new" -o "$tmp/preise.csv" --only new,removed,price \
  --decimal point --encoding utf8 --delimiter tab
expect_out "17 Artikel wurden exportiert (2 neu, 2 entfernt, 13 geändert):"
head -1 "$tmp/preise.csv" | grep -qF $'Status\tArtikelnummer\tKurztext\tListenpreis alt\tListenpreis neu\tListenpreis Änderung %' ||
  fail "CSV-Kopfzeile: $(head -1 "$tmp/preise.csv")"
grep -qF $'geändert\t1030110\tAus-/Wechselschalter UP reinweiß 10 AX 250 V~, Schraubklemmen\t8.10\t8.45\t4.32' "$tmp/preise.csv" ||
  fail "CSV-Zeile von 1030110"
grep -qF $'neu\t9010110\t' "$tmp/preise.csv" || fail "CSV: neuer Artikel 9010110 fehlt"
grep -qF $'entfernt\t1030125\t' "$tmp/preise.csv" || fail "CSV: entfernter Artikel 1030125 fehlt"
grep -qF "1030210" "$tmp/preise.csv" && fail "CSV: Textänderung trotz --only price"
# only the chosen fields get columns: the discount group changed with a price, but is no price
head -1 "$tmp/preise.csv" | grep -qF "Rabattgruppe" && fail "CSV: Rabattgruppe trotz --only price"

# "--output=" like -o; without a terminal no progress line
run 0 compare "$old" "$new" --output="$tmp/gleich" --format=csv
expect_out "10 Artikel wurden exportiert (2 neu, 2 entfernt, 6 geändert):"
expect_out "$tmp/gleich.csv"
[[ -s $tmp/err ]] && fail "compare -o schrieb ohne Terminal auf stderr: $(cat "$tmp/err")"

# XLSX read back: sheet, frozen header, filter, numbers as numbers, percentages as percent
if "$python" -c 'import openpyxl' 2>/dev/null; then
  run 0 compare --related "$old" "$new" -o "$tmp/vergleich.xlsx"
  "$python" - "$tmp/vergleich.xlsx" <<'PY' || fail "XLSX des Vergleichs"
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
assert ws.title == "Vergleich", ws.title
assert ws.freeze_panes == "A2", ws.freeze_panes
head = [c.value for c in ws[1]]
assert head[:6] == ["Status", "Artikelnummer", "Kurztext", "Listenpreis alt", "Listenpreis neu",
                    "Listenpreis Änderung %"], head
assert ws.auto_filter.ref == "A1:%s%d" % (openpyxl.utils.get_column_letter(len(head)), ws.max_row)
assert all(c.font.b for c in ws[1])
rows = {r[1].value: r for r in ws.iter_rows(min_row=2)}
assert ws.max_row == 1 + 18, ws.max_row
r = rows["1030110"]
assert r[0].value == "geändert"
assert r[3].value == 8.1 and r[4].value == 8.45 and r[3].data_type == "n", (r[3].value, r[4].value)
assert abs(r[5].value - 0.0432) < 0.0001 and r[5].number_format == "0.00%", (r[5].value, r[5].number_format)
k = head.index("Kurztext (1+2) alt")
t = rows["1030210"]
assert t[k].value.endswith("Berührungsschutz, 16 A") and "erhöhter" in t[k + 1].value
assert rows["9010110"][0].value == "neu" and rows["1030125"][0].value == "entfernt"
# new and removed articles carry their prices on their side; the renamed one its former number
assert rows["9010110"][3].value is None and rows["9010110"][4].data_type == "n", rows["9010110"][4].value
assert rows["1030125"][3].data_type == "n" and rows["1030125"][4].value is None
assert rows["3010211"][0].value == "geändert" and rows["3010211"][len(head) - 1].value == "3010210"
assert head[-1] == "Artikelnummer vorher", head
PY
else
  echo "übersprungen: XLSX-Prüfung ($python hat kein openpyxl)" >&2
fi

finish "Alle Vergleichs-Prüfungen bestanden."
