#!/usr/bin/env bash
# End-to-end checks of tessaro-cli on the example catalogs: output, exit codes, messages.
# Usage: TESSARO_CLI=path/to/tessaro-cli TESSARO_VERSION=x.y.z cli_test.sh PROJECT_ROOT
set -uo pipefail
root=$1
cli=${TESSARO_CLI:?}
version=${TESSARO_VERSION:?}
ex=$root/examples
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FEHLER: $*" >&2
  failures=$((failures + 1))
}

# run EXPECTED_RC CMD... : stdout in $tmp/out, stderr in $tmp/err
run() {
  local expected=$1
  shift
  "$cli" "$@" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  [[ $rc == "$expected" ]] || fail "'$*' endete mit $rc statt $expected: $(cat "$tmp/err")"
}

expect_out() { grep -qF -- "$1" "$tmp/out" || fail "Ausgabe enthält nicht: $1"; }
expect_err() { grep -qF -- "$1" "$tmp/err" || fail "Fehlerausgabe enthält nicht: $1"; }
# the whole stdout or stderr, each argument one line
expect_out_is() { [[ $(cat "$tmp/out") == "$(printf '%s\n' "$@")" ]] || fail "Ausgabe ist nicht: $*"; }
expect_err_is() { [[ $(cat "$tmp/err") == "$(printf '%s\n' "$@")" ]] || fail "Fehlerausgabe ist nicht: $*"; }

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
expect_out ", 9 Preise aus Preispflege, 1 defekte Sätze repariert"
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
assert d["Sources"][0]["Codepage"] == "Windows-1252" and d["Sources"][0]["EndCount"] == 92
assert d["ColumnsWithData"][:3] == ["ArtNr", "Kurztext1", "Kurztext2"]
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
run 1 show "$ex/dn5.zip" --article 4711
expect_err "Kein Artikel mit der Nummer „4711“ gefunden."

# load failures
run 1 info "$tmp/fehlt.001"
expect_err_is "Die Datei konnte nicht gelesen werden:" "$tmp/fehlt.001" "Die Datei wurde nicht gefunden."
printf 'kein zip' >"$tmp/kaputt.zip"
run 1 log "$tmp/kaputt.zip"
expect_err_is "Die Datei konnte nicht gelesen werden:" "$tmp/kaputt.zip" "Die Datei ist kein ZIP-Archiv."

# export
run 0 export "$ex/dn5.zip" -o "$tmp/artikel"
expect_out_is "32 Artikel wurden exportiert:" "$tmp/artikel.xlsx"
[[ -s $tmp/artikel.xlsx ]] || fail "export ohne Endung schrieb keine .xlsx"
run 0 export "$ex/dn5.zip" -o "$tmp/a.csv" --columns artnr,EK --decimal point --encoding utf8
head -1 "$tmp/a.csv" | grep -qF $'Artikelnummer;Einkaufspreis (berechnet)\r' || fail "CSV-Kopfzeile"
grep -qF $'0331110;17.43\r' "$tmp/a.csv" || fail "CSV-Zeile von 0331110"
run 2 export "$ex/dn5.zip" -o "$tmp/b.csv" --columns ArtNr,Unsinn
expect_err "Unbekannte Spalte „Unsinn“. Gültige Spalten: ArtNr, Kurztext1"
run 3 export "$ex/dn5.zip" -o "$tmp/kaputt.zip/x.csv"
expect_err_is "Die Datei konnte nicht geschrieben werden:" \
  "Die Datei „$tmp/kaputt.zip/x.csv“ kann nicht geschrieben werden: „$tmp/kaputt.zip“ ist kein Ordner."

if ((failures > 0)); then
  echo "$failures Prüfung(en) fehlgeschlagen" >&2
  exit 1
fi
echo "Alle Kommandozeilen-Prüfungen bestanden."
