#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus (fuzz/corpus/<target>/) from the example catalogs and a
few inputs made here. Run again after the examples change; the output is the same each time."""
import io
import os
import shutil
import zipfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = os.path.join(root, "fuzz", "corpus")
examples = os.path.join(root, "examples")


def read(*parts):
    with open(os.path.join(examples, *parts), "rb") as f:
        return f.read()


def head(data, limit=3000):
    """The first lines of data, at most limit bytes, cut at a line end."""
    if len(data) <= limit:
        return data
    cut = data.rfind(b"\n", 0, limit)
    return data[: cut + 1] if cut > 0 else data[:limit]


def put(target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def zipped(members):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2025, 2, 3, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    return buf.getvalue()


shutil.rmtree(out, ignore_errors=True)
dn4 = {n: head(read("dn4", n)) for n in sorted(os.listdir(os.path.join(examples, "dn4")))}
dn5 = {n: head(read("dn5", n)) for n in sorted(os.listdir(os.path.join(examples, "dn5")))}

# One file.
for name, data in dn4.items():
    put("load", "dn4-" + name, data)
for name, data in dn5.items():
    put("load", "dn5-" + name, data)
put("load", "dn5-utf8", dn5["DATANORM.001"].decode("cp850").encode("utf-8"))
put("load", "dn4-crlf-broken", dn4["DATANORM.001"].replace(b"\r\n", b"\n", 3)[:-40])

# ZIP archives: a set, one member in a folder, a ZIP inside the ZIP, a member that is no catalog.
put("zip", "dn5", zipped(sorted(dn5.items())))
put("zip", "dn4", zipped(sorted(dn4.items())))
put("zip", "folder", zipped([("Lieferung/2025/DATANORM.001", dn5["DATANORM.001"])]))
put("zip", "nested", zipped([("innen.zip", zipped([("DATANORM.001", dn4["DATANORM.001"])])),
                             ("liesmich.txt", b"Preisstand 2025\r\n")]))

# File sets: the first byte picks the order of the names (see fuzz_fileset.cpp).
sep = b"\n#~\n"
order = ["DATANORM.001", "DATPREIS.001", "DATANORM.WRG", "DATANORM.RAB"]
put("fileset", "dn4", b"\x00" + sep.join(dn4[n] for n in order))
put("fileset", "dn4-rotated", b"\x01" + sep.join(dn4[n] for n in order[1:] + order[:1]))
put("fileset", "dn5", b"\x00" + dn5["DATANORM.001"] + sep + dn5["DATPREIS.001"])

# Settings files.
put("settings", "full", "\ufeff[Allgemein]\r\nLetzterOrdner=/home/anna/Kataloge\r\n"
    "LetzterExportOrdner=/home/anna/Export\r\nZugehoerigeDateien=1\r\nLangtextDurchsuchen=0\r\n"
    "[Tabelle]\r\nSpalten=ArtNr,Kurztext,ME,Listenpreis\r\n[Hauptfenster]\r\nX=40\r\nY=30\r\n"
    "Breite=1280\r\nHoehe=840\r\nMaximiert=0\r\nDetailHoehe=220\r\n"
    "Spaltenbreiten=ArtNr:120,Kurztext:340\r\n[CSV]\r\nSpalten=ArtNr,Kurztext\r\n"
    "Trennzeichen=1\r\nDezimalKomma=0\r\nZeichensatz=2\r\nLangtext=1\r\nKopfzeile=1\r\n"
    "PreisJeEinheit=1\r\nDateiformat=1\r\n[Zuletzt]\r\nDatei1=/home/anna/Kataloge/DATANORM.001\r\n"
    "Datei2=/home/anna/a.zip|/home/anna/DATPREIS.001\r\n[Fremd]\r\nSchluessel=Wert\r\n"
    .encode("utf-8"))
put("settings", "damaged", b"[Allgemein\nLetzterOrdner\n=x\n[CSV]\nTrennzeichen=abc\n"
    b"Dateiformat=99999999999\n[Zuletzt]\nDatei9=x\nDatei1=\n")

# Long texts with markup and placeholders.
put("markup", "html", "<p>Rohrschelle <b>verzinkt</b><br>f\u00fcr Rohre DN 15&nbsp;\u2013 DN 50</p>"
    "\n<ul><li>Schallschutz</li><li>M8/M10</li></ul>\n&lt;kein Tag&gt; &amp; mehr".encode("utf-8"))
put("markup", "plain", "Kupferrohr hart\nnach DIN EN 1057\n\n  einger\u00fcckt\n".encode("utf-8"))
put("markup", "broken", b"<table><tr><td>Ma\xc3\x9f<td>10</table><br/<br><script>x</script>&#x;&#99999999;")

# Writers: first byte picks the options (see fuzz_writers.cpp), then one catalog.
for pick, name in [(0, "dn5-xlsx-csv"), (0x7F, "dn5-all-options")]:
    put("writers", name, bytes([pick]) + dn5["DATANORM.001"])
put("writers", "dn4", b"\x15" + dn4["DATANORM.001"])
