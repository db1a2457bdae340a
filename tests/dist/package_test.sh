#!/usr/bin/env bash
# The Debian package as "cmake --build build --target package" makes it, built here into a
# scratch folder: its metadata, the file list against every file the install should bring, no
# maintainer scripts, and, unpacked, a tessaro-cli that runs and a manual page that man reads.
# Usage: package_test.sh BUILD_DIR VERSION APP_ID
set -euo pipefail
build=$1
version=$2
id=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failed=0
fail() {
  echo "FEHLER: $*"
  failed=$((failed + 1))
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log"
  exit 1
}
arch=$(dpkg --print-architecture)
deb=$tmp/out/tessaro_${version}-1_${arch}.deb
[[ -f $deb ]] || {
  echo "Kein Paket $deb:"
  ls "$tmp/out"
  exit 1
}

# Every file the install brings, and nothing else.
expected=(
  usr/bin/tessaro
  usr/bin/tessaro-cli
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  "usr/share/mime/packages/$id.xml"
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
  usr/share/man/man1/tessaro-cli.1.gz
  usr/share/doc/tessaro/copyright
)
sizes=(16 22 24 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${s}x$s/apps/$id.png"); done
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$tmp/files"
printf '%s\n' "${expected[@]}" | sort >"$tmp/expected"
if ! diff -u "$tmp/expected" "$tmp/files" >"$tmp/diff"; then
  fail "Dateiliste des Pakets (- fehlt, + zu viel):"
  cat "$tmp/diff"
fi

# Metadata: field | expected value as an extended regular expression.
fields=(
  "Package|tessaro"
  "Version|${version//./\\.}-1"
  "Architecture|$arch"
  "Section|misc"
  "Priority|optional"
  "Maintainer|.+ <[^@ ]+@[^@ ]+>"
  "Homepage|https://.+"
  "Recommends|qt6-translations-l10n"
  # dpkg-shlibdeps found the libraries the programs link.
  "Depends|(.*, )?libqt6widgets6 [^,]+(, .*)?"
  "Depends|(.*, )?libqt6core6 [^,]+(, .*)?"
  "Depends|(.*, )?libzip4 [^,]+(, .*)?"
  "Depends|(.*, )?libc6 [^,]+(, .*)?"
)
for f in "${fields[@]}"; do
  IFS='|' read -r name pattern <<<"$f"
  value=$(dpkg-deb -f "$deb" "$name")
  [[ $value =~ ^($pattern)$ ]] || fail "Feld $name: \"$value\" passt nicht zu $pattern"
done
description=$(dpkg-deb -f "$deb" Description)
[[ $(head -1 <<<"$description") =~ ^[A-Z].{10,78}$ ]] || fail "Kurzbeschreibung: $description"
(($(wc -l <<<"$description") >= 2)) || fail "keine lange Beschreibung: $description"

# Only the control files dpkg itself writes: the caches are Debian's triggers' business.
dpkg-deb -e "$deb" "$tmp/control"
members=$(ls "$tmp/control" | tr '\n' ' ')
[[ $members == "control md5sums " ]] || fail "Steuerdateien: $members"

# Unpacked: the programs are stripped, tessaro-cli runs, man reads the page, the icons are PNG
# files of their folder's size.
dpkg-deb -x "$deb" "$tmp/root"
for p in tessaro tessaro-cli; do
  file -b "$tmp/root/usr/bin/$p" | grep -q ', stripped' || fail "$p ist nicht gestrippt"
done
out=$("$tmp/root/usr/bin/tessaro-cli" --version 2>&1) || fail "tessaro-cli --version: Exit-Code $?"
[[ $out == "tessaro-cli $version" ]] || fail "tessaro-cli --version: \"$out\""
page=$tmp/root/usr/share/man/man1/tessaro-cli.1.gz
manout=$(MANWIDTH=80 man --warnings -l "$page" 2>"$tmp/man.err") || fail "man -l: Exit-Code $?"
[[ -s $tmp/man.err ]] && fail "man -l warnt: $(cat "$tmp/man.err")"
grep -q 'tessaro-cli - DATANORM' <<<"$manout" || fail "man -l: keine Bezeichnung"
lexgrog "$page" | grep -q '"tessaro-cli - ' || fail "lexgrog findet keine Bezeichnung für whatis"
for s in "${sizes[@]}"; do
  png=$tmp/root/usr/share/icons/hicolor/${s}x$s/apps/$id.png
  [[ -f $png ]] || continue
  file -b "$png" | grep -q "^PNG image data, $s x $s, 8-bit/color RGBA" ||
    fail "$png: $(file -b "$png")"
done

grep -q '^License: MIT$' "$tmp/root/usr/share/doc/tessaro/copyright" ||
  fail "copyright nennt die MIT-Lizenz nicht"

if ((failed > 0)); then
  echo "$failed Prüfungen fehlgeschlagen"
  exit 1
fi
echo "Paket $(basename "$deb") in Ordnung"
