#!/usr/bin/env bash
# End-to-end checks of DATANORM deliveries written by tessaro-cli: export --format datanorm5 and
# datanorm4 into a folder and a ZIP archive, read back by tessaro-cli itself, --report, the
# change delivery of compare, refused options and exit codes.
# Usage: TESSARO_CLI=path/to/tessaro-cli datanorm_test.sh PROJECT_ROOT
source "$(dirname "$0")/cli_common.sh"
root=$1
ex=$root/examples
python=/usr/bin/python3

# the example in its own version, into a folder: the delivery's files, CR LF, an empty check
# (in UTF-8: code page 850, the default, lacks the example's dash)
run 0 export --related "$ex/dn5/DATANORM.001" -o "$tmp/dn5" --format datanorm5 --encoding utf8
expect_out "Artikel als DATANORM-Lieferung geschrieben:"
expect_err "keine Abweichung"
for f in DATANORM.001 DATANORM.WRG DATANORM.RAB; do
  [[ -s $tmp/dn5/$f ]] || fail "$f fehlt im Ordner"
done
head -c 2 "$tmp/dn5/DATANORM.001" | grep -q "V;" || fail "DATANORM.001 beginnt nicht mit V;"
[[ $(head -1 "$tmp/dn5/DATANORM.001" | tail -c 2 | od -An -c | tr -d ' ') == '\r\n' ]] ||
  fail "keine CR LF im DATANORM.001"
tail -1 "$tmp/dn5/DATANORM.001" | grep -q "^E;$(wc -l <"$tmp/dn5/DATANORM.001")" ||
  fail "Endesatz nennt nicht die Zeilenzahl"

# what was written reads back as the same article table
run 0 export --related "$ex/dn5/DATANORM.001" -o "$tmp/a.csv"
cp "$tmp/out" "$tmp/a.out"
run 0 export "$tmp/dn5/DATANORM.001" --related -o "$tmp/b.csv"
cmp -s "$tmp/a.csv" "$tmp/b.csv" || fail "die geschriebene Lieferung liest sich anders"

# version 4 into a ZIP archive, read back from it
run 0 export --related "$ex/dn5/DATANORM.001" -o "$tmp/dn4.zip" --format datanorm4 --encoding win1252 \
  --report "$tmp/bericht.csv"
expect_err "DATANORM 4 hat kein Feld dafür"
"$python" - "$tmp/dn4.zip" <<'PY' || fail "ZIP-Archiv der DATANORM-4-Lieferung"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
assert names[0] == "DATANORM.001", names
first = z.read("DATANORM.001").split(b"\r\n")[0]
assert first.startswith(b"V "), first
PY
run 0 info "$tmp/dn4.zip"
expect_out "DATANORM 4"
# what version 4 cannot hold is in the report: UTF-8 with BOM, ';', the header line
head -c 3 "$tmp/bericht.csv" | od -An -tx1 | grep -q "ef bb bf" || fail "Bericht ohne BOM"
head -1 "$tmp/bericht.csv" | grep -q "Artikelnummer;Spalte;Grund;Vorher;Nachher" ||
  fail "Kopfzeile des Berichts"
grep -q ";Hersteller;DATANORM 4 hat kein Feld dafür;" "$tmp/bericht.csv" ||
  fail "Bericht nennt den Hersteller nicht"
# without a difference the report holds the header line only
run 0 export --related "$ex/dn4/DATANORM.001" -o "$tmp/dn4b.zip" --format datanorm4 --report "$tmp/leer.csv"
[[ $(wc -l <"$tmp/leer.csv") == 1 ]] || fail "Bericht ohne Abweichung hat mehr als die Kopfzeile"

# a search writes only the articles found
run 0 export --related "$ex/dn5/DATANORM.001" -o "$tmp/teil" --format datanorm5 --search Rohr
n=$(grep -c "^A;" "$tmp/teil/DATANORM.001")
run 0 export --related "$ex/dn5/DATANORM.001" -o "$tmp/teil.csv" --search Rohr
[[ $n -gt 0 && $n == $(($(wc -l <"$tmp/teil.csv") - 1)) ]] ||
  fail "Suche: $n Artikel geschrieben, nicht so viele wie gefunden"

# the change delivery from dn4-alt to dn4: new, changed and removed articles
run 0 compare "$ex/dn4-alt/DATANORM.001" "$ex/dn4/DATANORM.001" --related -o "$tmp/delta.zip" \
  --format datanorm4
expect_out "Artikel zum Löschen gemeldet"
expect_err "keine Abweichung"
"$python" - "$tmp/delta.zip" <<'PY' || fail "Änderungslieferung"
import sys, zipfile
lines = zipfile.ZipFile(sys.argv[1]).read("DATANORM.001").split(b"\r\n")
assert any(l.startswith(b"A;L;") for l in lines), "no delete record"
assert any(l.startswith(b"A;A;") for l in lines), "no change record"
assert any(l.startswith(b"A;N;") for l in lines), "no new record"
PY
run 0 compare "$ex/dn4-alt/DATANORM.001" "$ex/dn4/DATANORM.001" --related -o "$tmp/delta5" \
  --format datanorm5
grep -q "^B;L;" "$tmp/delta5/DATANORM.001" || fail "Version 5 löscht nicht mit B;L"

# refused: --sort and other table options, unknown encodings, --report without DATANORM
run 2 export --related "$ex/dn5/DATANORM.001" -o "$tmp/x" --format datanorm5 --sort Listenpreis
expect_err "--sort gilt nicht für DATANORM."
[[ ! -e $tmp/x ]] || fail "trotz Aufruffehler geschrieben"
run 2 export --related "$ex/dn5/DATANORM.001" -o "$tmp/x" --format datanorm5 --encoding latin9
expect_err "Unbekannter Zeichensatz „latin9“ für DATANORM"
run 2 export --related "$ex/dn5/DATANORM.001" -o "$tmp/x.csv" --report "$tmp/r.csv"
expect_err "--report gilt nur für DATANORM."
run 2 compare "$ex/dn4-alt/DATANORM.001" "$ex/dn4/DATANORM.001" -o "$tmp/x" --format datanorm6

# a file where a folder is wanted: exit 3, the file kept
echo vorher >"$tmp/datei"
run 3 export --related "$ex/dn5/DATANORM.001" -o "$tmp/datei" --format datanorm5
expect_err "ist eine Datei, kein Ordner"
[[ $(cat "$tmp/datei") == vorher ]] || fail "Datei überschrieben"
# a report that cannot be written: exit 3, the delivery is there
run 3 export --related "$ex/dn5/DATANORM.001" -o "$tmp/r5" --format datanorm5 --report "$tmp/datei/bericht.csv"
[[ -s $tmp/r5/DATANORM.001 ]] || fail "Lieferung fehlt trotz Berichtsfehler"

finish "Alle DATANORM-Prüfungen der Kommandozeile bestanden."
