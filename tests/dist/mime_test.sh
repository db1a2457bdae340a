#!/usr/bin/env bash
# The MIME types of DATANORM files as a file manager sees them: the definition is compiled into
# a scratch MIME database (update-mime-database must accept it without a word), then GIO names
# the type of each file in the table below, by name and, where the name says nothing, by content.
# Usage: mime_test.sh MIME_XML
set -euo pipefail
xml=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/data/mime/packages" "$tmp/files"
cp "$xml" "$tmp/data/mime/packages/tessaro.xml"
if ! XDG_DATA_HOME="$tmp/data" update-mime-database "$tmp/data/mime" >"$tmp/log" 2>&1 ||
  [[ -s $tmp/log ]]; then
  echo "update-mime-database lehnt die Definition ab:"
  cat "$tmp/log"
  exit 1
fi

# file name | first bytes (printf format) | expected type
cases=(
  "DATANORM.001|V 150125Orvandis\r\n|application/x-datanorm"
  "datanorm.002|A;N;0112025;00;Isolierrohr\r\n|application/x-datanorm"
  "DATANORM.001|ganz anderer Inhalt\n|application/x-datanorm"
  "DATPREIS.001|V;050;A;20250301;EUR\r\n|application/x-datanorm-prices"
  "datpreis.003|V 010325Orvandis\r\n|application/x-datanorm-prices"
  "DATANORM.WRG|V 150125Orvandis\r\n|application/x-datanorm-groups"
  "lieferant.wrg|S;N;01;Elektro\r\n|application/x-datanorm-groups"
  "DATANORM.RAB|V 150125Orvandis\r\n|application/x-datanorm-discounts"
  "katalog.001|V;050;A;20250203;EUR\r\n|application/x-datanorm"
  "katalog.002|V 120825Artikel\r\n|application/x-datanorm"
  "teil3|T;N;123;1;Langtext\r\n|application/x-datanorm"
  "notiz.001|Hallo Welt\n|text/plain"
  "protokoll.001|V fertig\n|text/plain"
  "preise.001|v;050;A;klein geschrieben\n|text/plain"
  "spalten.csv|A;B;C\n|text/csv"
  "DATANORM.txt|V 150125Orvandis\r\n|text/plain"
  "archiv.7z.001|7z\xbc\xaf\x27\x1c\x00\x04|application/x-7z-compressed"
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name content expected <<<"$c"
  rm -f "$tmp/files/"*
  printf "$content" >"$tmp/files/$name"
  got=$(XDG_DATA_HOME="$tmp/data" XDG_DATA_DIRS=/usr/share \
    gio info -a standard::content-type "$tmp/files/$name" | sed -n 's/^ *standard::content-type: //p')
  if [[ $got != "$expected" ]]; then
    echo "FEHLER: $name ($content): $got statt $expected"
    failed=$((failed + 1))
  fi
done
echo "$((${#cases[@]} - failed)) passed, $failed failed"
((failed == 0))
