#!/usr/bin/env bash
# End-to-end checks of tessaro-cli on the example catalogs: output, exit codes, messages.
# Usage: TESSARO_CLI=path/to/tessaro-cli TESSARO_VERSION=x.y.z cli_test.sh PROJECT_ROOT
source "$(dirname "$0")/cli_common.sh"
root=$1
version=${TESSARO_VERSION:?}
ex=$root/examples

# help and usage errors
run 0 --help
expect_out "Aufruf: tessaro-cli BEFEHL"
expect_out "  --version                    Versionsnummer anzeigen"
# the build's version, wherever the option stands
run 0 --version
expect_out_is "tessaro-cli $version"
run 0 info --version "$ex/dn4/DATANORM.001"
expect_out_is "tessaro-cli $version"
run 2
expect_err "Kein Befehl angegeben."
run 2 tanzen "$ex/dn4/DATANORM.001"
expect_err "Unbekannter Befehl „tanzen“."
run 2 info
expect_err "Keine Datei angegeben."
run 2 info --farbe "$ex/dn4/DATANORM.001"
run 2 show "$ex/dn5.zip"

# info: the whole DATANORM 4 set through --related, summary line first
run 0 info --related "$ex/dn4/DATANORM.001"
expect_out "DATANORM 4  ·  Orvandis Haustechnik-Großhandel GmbH  ·  Stand 15.01.2025  ·  34 Artikel"
expect_out ", 9 Preise aus Preispflege, 1 defekter Satz repariert"
expect_out "DATPREIS.001: DATANORM 4, DOS (CP850), 4 Sätze, Stand 01.03.2025"
# without --related only the one file
run 0 info "$ex/dn4/DATANORM.001"
grep -qF "DATPREIS" "$tmp/out" && fail "ohne --related wurde DATPREIS.001 geladen"

# JSON: the ZIP reads like the folder
run 0 info --json "$ex/dn5.zip"
/usr/bin/python3 - "$tmp/out" <<'PY' || fail "JSON von info --json"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["Format"] == "DATANORM 5", d["Format"]
assert d["Articles"] == 32, d["Articles"]
assert d["CntPreise"] == 8 and d["CntPreiseOhneArtikel"] == 1 and d["CntRepaired"] == 1
assert d["CountRabatt"] == 9 and d["CountWG"] == 21
assert [s["Name"] for s in d["Sources"]] == ["dn5.zip › DATANORM.001", "dn5.zip › DATPREIS.001"]
assert d["Sources"][0]["Codepage"] == "Windows-1252" and d["Sources"][0]["EndCount"] == 104
assert d["CntStaffeln"] == 8 and d["CntStaffelnOhneArtikel"] == 0, d["CntStaffeln"]
assert "Staffelpreise" in d["ColumnsWithData"] and "ZuAbschlag" in d["ColumnsWithData"]
assert d["ColumnsWithData"][:3] == ["ArtNr", "Kurztext1", "Kurztext2"]
# copper weights, but no quote or markup: no surcharge and no selling price
assert d["ColumnsWithData"][-2:] == ["Metallgewicht", "Metallbasis"], d["ColumnsWithData"]
for k in ["Lieferant", "Datum", "Waehrung", "Info", "CntDeleted", "CntTextLines", "CntRenamed", "CntHtml"]:
    assert k in d, k
PY

# log: summary lines in reverse reading order, then the reader's lines
run 0 log --related "$ex/dn4/DATANORM.001"
head -1 "$tmp/out" | grep -qF "DATPREIS.001: DATANORM 4" || fail "log beginnt nicht mit DATPREIS.001"
expect_out "DATANORM.001, Zeile 39: Zeilenumbruch im Satz repariert"
expect_out "2 Preissätze ohne passenden Artikel"

# show
run 0 show "$ex/dn5.zip" --article 0331110
expect_out "0331110  –  Thermostatkopf"
expect_out "EK 17,43 EUR"
expect_out "Adapter bitte separat bestellen."
# show: the quantity steps under the price line
run 0 show "$ex/dn5.zip" --article 0221015
sed -n 3,5p "$tmp/out" >"$tmp/steps"
[[ $(cat "$tmp/steps") == "$(printf '%s\n' \
  "Staffelpreis ab 25 bis 49 m: 9,45 EUR je m (−6,6 % zum Nettopreis)" \
  "Staffelpreis ab 50 bis 99 m: 8,95 EUR je m (−11,6 % zum Nettopreis)" \
  "Staffelpreis ab 100 m: 8,50 EUR je m (−16,0 % zum Nettopreis)")" ]] ||
  fail "show listet die Staffeln nicht unter der Preiszeile: $(cat "$tmp/out")"
# show, log and export: steps of price 0 (a roofing catalog's filler slots) are no prices
steps=$root/tests/data/steps/DATANORM.001
run 0 show "$steps" --article 2OM330P
grep -F "Staffelpreis" "$tmp/out" >"$tmp/steps"
[[ $(cat "$tmp/steps") == "$(printf '%s\n' \
  "Staffelpreis ab 750 bis 1.499 m²: 3,99 EUR je m² (−30,0 % zum Nettopreis)" \
  "Staffelpreis ab 1.500 m²: 3,68 EUR je m² (−35,4 % zum Nettopreis)")" ]] ||
  fail "show zeigt Staffeln ohne Preis: $(cat "$tmp/out")"
run 0 log "$steps"
[[ $(grep -cF "ohne Preis" "$tmp/out") == 1 ]] || fail "log: $(cat "$tmp/out")"
expect_out "4 Staffelsätze ohne Preis (Wert 0) übergangen"
run 0 export "$steps" -o "$tmp/steps.csv" --columns ArtNr,Staffelpreise --encoding utf8
[[ $(cat "$tmp/steps.csv") == $'Artikelnummer;Staffelpreise\r\n2OM330P;ab 750 m²: 3,99 · ab 1.500 m²: 3,68\r\n2OM450P;\r\n2OM520P;ab 1.800 m²: 7,45\r\n2OM600P;\r' ]] ||
  fail "Export der Staffelpreise: $(cat "$tmp/steps.csv")"
# show and export: the copper surcharge at a quote and the selling price with a markup
run 0 show "$ex/dn5.zip" --article 0111015 --metal-quote 879,01.12.2026 --markup 25 \
  --markup EL1=30
expect_out "Metall: 4,32 kg Kupfer je 100 m, Basis 150,00 €/100 kg – Zuschlag bei 879,00 €/100 kg: 31,49 EUR je 100 m  ·  VK 100,14 EUR je 100 m (Aufschlag 30 %)"
run 2 show "$ex/dn5.zip" --article 0111015 --markup 25%
expect_err "Aufschlag „25%“ ungültig (erwartet Prozent wie 25 oder Rabattgruppe=Prozent wie E10=30)"
run 0 export "$ex/dn5.zip" -o "$tmp/vk.csv" --columns ArtNr,EK,Metallgewicht,Metallbasis,Metallzuschlag,VK \
  --metal-quote 879 --markup 25 --markup EL1=30
[[ $(sed -n 2,3p "$tmp/vk.csv" | tr -d "\r") == "$(printf '%s\n' "0111015;45,54;4,32;150,00;31,49;100,14" \
  "0111025;136,17;12,00;150,00;87,48;290,75")" ]] || fail "Metallzuschlag und VK: $(head -3 "$tmp/vk.csv")"
grep -q "^0112020;29,19;;;;36,49" "$tmp/vk.csv" || fail "VK ohne Metall: $(grep 0112020 "$tmp/vk.csv")"
run 1 show "$ex/dn5.zip" --article 4711
expect_err "Kein Artikel mit der Nummer „4711“ gefunden."

# load failures
run 1 info "$tmp/fehlt.001"
expect_err_is "Die Datei konnte nicht gelesen werden:" "$tmp/fehlt.001" "Die Datei wurde nicht gefunden."
printf 'kein zip' >"$tmp/kaputt.zip"
run 1 log "$tmp/kaputt.zip"
expect_err_is "Die Datei konnte nicht gelesen werden:" "$tmp/kaputt.zip" "Die Datei ist kein ZIP-Archiv."

# inputs without a single DATANORM record fail like unreadable ones, alone or together
: >"$tmp/leer.001"
printf 'Bitte bis Freitag pr\xc3\xbcfen.\r\n' >"$tmp/notiz.txt"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >"$tmp/bild.png"
for input in leer.001 notiz.txt bild.png; do
  for cmd in info log "export -o $tmp/nie.csv"; do
    # shellcheck disable=SC2086
    run 1 $cmd "$tmp/$input"
    expect_err_is "Die Datei konnte nicht gelesen werden:" \
      "Die Datei „$tmp/$input“ enthält keine DATANORM-Sätze."
    expect_out_is ""
  done
done
[[ -e $tmp/nie.csv ]] && fail "export schrieb eine Datei ohne Katalog"
run 1 info "$tmp/bild.png" "$tmp/leer.001"
expect_err_is "Die Datei konnte nicht gelesen werden:" \
  "Die Dateien „$tmp/bild.png“, „$tmp/leer.001“ enthalten keine DATANORM-Sätze."
# one file with records is enough
run 0 info "$tmp/notiz.txt" "$ex/dn5/DATANORM.001" "$tmp/leer.001"
expect_out "DATANORM 5  ·  Kelmora Installationsbedarf GmbH & Co. KG  ·  Stand 03.02.2025"

# a header without supplier and date: no empty parts in the summary line
printf 'V;050\r\nA;N;1;Rohr\r\nE;3\r\n' >"$tmp/ohne.001"
run 0 info "$tmp/ohne.001"
[[ $(head -1 "$tmp/out") == "DATANORM 5  ·  1 Artikel, 0 mit Langtext, 0 Warengruppen, 0 Rabattgruppen" ]] ||
  fail "Zusammenfassung ohne Lieferant: $(head -1 "$tmp/out")"

# invalid price fields: one line each, the values read as before
printf '%s\r\n' 'V;050;A;20250101;EUR;;;;Muster' 'A;N;4711;Rohr;;Stk;1;0;12x5' \
  'A;N;4712;Muffe;;Stk;7;5;250' 'P;4712;1;;300;;1;1O;;' 'E;5' >"$tmp/preise.001"
run 0 log "$tmp/preise.001"
expect_out_is "preise.001: DATANORM 5, DOS (CP850), 4 Sätze, Stand 01.01.2025" \
  "preise.001, Zeile 2: Preis „12x5“ bei Artikel 4711 ungültig" \
  "preise.001, Zeile 3: Preiseinheit „5“ bei Artikel 4712 ungültig" \
  "preise.001, Zeile 3: Preiskennzeichen „7“ bei Artikel 4712 ungültig" \
  "preise.001, Zeile 4: Rabatt „1O“ bei Artikel 4712 ungültig"
run 0 export "$tmp/preise.001" -o "$tmp/preise.csv" --columns ArtNr,Listenpreis,PE,Rabatt \
  --encoding utf8
[[ $(cat "$tmp/preise.csv") == $'Artikelnummer;Listenpreis;Preiseinheit;Rabatt\r\n4711;;1;\r\n4712;3,00;1;\r' ]] ||
  fail "Export mit ungültigen Preisfeldern: $(cat "$tmp/preise.csv")"
# the examples have no invalid field
for set in dn4/DATANORM.001 dn5/DATANORM.001; do
  run 0 log --related "$ex/$set"
  grep -qF "ungültig" "$tmp/out" && fail "log von $set meldet ungültige Felder"
done

# export
run 0 export "$ex/dn5.zip" -o "$tmp/artikel"
expect_out_is "32 Artikel wurden exportiert:" "$tmp/artikel.xlsx"
# no progress line when stderr is no terminal
[[ -s $tmp/err ]] && fail "export schrieb ohne Terminal auf stderr: $(cat "$tmp/err")"
[[ -s $tmp/artikel.xlsx ]] || fail "export ohne Endung schrieb keine .xlsx"
run 0 export "$ex/dn5.zip" -o "$tmp/a.csv" --columns artnr,EK --decimal point --encoding utf8
head -1 "$tmp/a.csv" | grep -qF $'Artikelnummer;Einkaufspreis (berechnet)\r' || fail "CSV-Kopfzeile"
grep -qF $'0331110;17.43\r' "$tmp/a.csv" || fail "CSV-Zeile von 0331110"
# the step columns: quantities with the thousands point, as in the table; prices per unit on request
run 0 export "$ex/dn5.zip" -o "$tmp/s.csv" --columns ArtNr,Staffelpreise,ZuAbschlag --per-unit
grep -qF $'0111015;ab 500 m: 0,685 · ab 1.000 m: 0,649;\r' "$tmp/s.csv" || fail "CSV-Staffelpreise"
grep -qF $'0113110;;−5,00 % auf Listenpreis ab 100 Stück\r' "$tmp/s.csv" || fail "CSV-Zu-/Abschläge"
# values after "=", and "--" before file names that start with "-"
run 0 export "$ex/dn5.zip" --output="$tmp/gleich" --format=csv --columns=ArtNr,EK --decimal=point
expect_out_is "32 Artikel wurden exportiert:" "$tmp/gleich.csv"
grep -qF $'0331110;17.43\r' "$tmp/gleich.csv" || fail "CSV mit --option=wert"
cp "$ex/dn5/DATANORM.001" "$tmp/-katalog.001"
pushd "$tmp" >/dev/null || exit 1
run 0 info -- -katalog.001
expect_out "DATANORM 5  ·  Kelmora Installationsbedarf GmbH & Co. KG  ·  Stand 03.02.2025"
run 2 info -katalog.001
expect_err_is "tessaro-cli: Unbekannte Option „-katalog.001“." "Hilfe: tessaro-cli --help"
popd >/dev/null || exit 1
# German order: "Übergangsstück" among the U, else after "Wechselschalter" at the end
run 0 export "$ex/dn5.zip" -o "$tmp/de.csv" --columns ArtNr,Kurztext --sort Kurztext --german-order
[[ $(tail -n 1 "$tmp/de.csv" | cut -d';' -f1) == 0113010 ]] ||
  fail "--german-order: letzte Zeile $(tail -n 1 "$tmp/de.csv")"
[[ $(sed -n 30p "$tmp/de.csv" | cut -d';' -f1) == 0222215 ]] ||
  fail "--german-order: Zeile 30 $(sed -n 30p "$tmp/de.csv")"
run 0 export "$ex/dn5.zip" -o "$tmp/ue.csv" --columns ArtNr,Kurztext --sort Kurztext
[[ $(tail -n 1 "$tmp/ue.csv" | cut -d';' -f1) == 0222215 ]] ||
  fail "--sort Kurztext: letzte Zeile $(tail -n 1 "$tmp/ue.csv")"
# ß = ss in the search
run 0 export "$ex/dn5.zip" -o "$tmp/ss.csv" --columns ArtNr --search reinweiss --search-folding
expect_out_is "6 Artikel wurden exportiert:" "$tmp/ss.csv"
run 0 export "$ex/dn5.zip" -o "$tmp/ss.csv" --columns ArtNr --search reinweiss
expect_out_is "0 Artikel wurden exportiert:" "$tmp/ss.csv"
run 2 export "$ex/dn5.zip" -o "$tmp/b.csv" --columns ArtNr,Unsinn
expect_err "Unbekannte Spalte „Unsinn“. Gültige Spalten: ArtNr, Kurztext1"
run 3 export "$ex/dn5.zip" -o "$tmp/kaputt.zip/x.csv"
expect_err_is "Die Datei konnte nicht geschrieben werden:" \
  "Die Datei „$tmp/kaputt.zip/x.csv“ kann nicht geschrieben werden: „$tmp/kaputt.zip“ ist kein Ordner."

finish "Alle Kommandozeilen-Prüfungen bestanden."
