#!/usr/bin/env python3
"""Writes the example catalogs of Tessaro.

    /usr/bin/python3 examples/make_examples.py

creates, next to this script:

    dn4/DATANORM.001   DATANORM 4 article data      (code page 850, CR LF)
    dn4/DATANORM.WRG   DATANORM 4 goods groups      (code page 850, CR LF)
    dn4/DATANORM.RAB   DATANORM 4 discount groups   (code page 850, CR LF)
    dn4/DATPREIS.001   DATANORM 4 price maintenance (code page 850, CR LF)
    dn4-alt/           an older delivery of the DATANORM 4 set, without price maintenance
    dn5/DATANORM.001   DATANORM 5 article data      (Windows-1252, CR LF)
    dn5/DATPREIS.001   DATANORM 5 price maintenance (Windows-1252, CR LF)
    dn5.zip            the dn5 files plus a picture folder with a readme

Only the Python 3 standard library is used, and the output is the same on
every run (no time stamps, fixed ZIP member dates), so the files can be
regenerated and compared byte for byte.  Only the deflated ZIP members may
come out differently with another zlib version; their content does not.

All suppliers, makers, addresses and EAN codes are invented; the EAN codes
use the GS1 prefix 20 (numbers for internal use), so they never belong to a
real product.

The special cases that the reader has to cope with are listed in README.md
beside this script; the article numbers named there are defined below.
"""

import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CRLF = "\r\n"


# ---------------------------------------------------------------------------
# helpers
# ---------------------------------------------------------------------------

def ean13(body12):
    """Return the 13-digit EAN for a 12-digit body (adds the check digit)."""
    assert len(body12) == 12 and body12.isdigit()
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(body12))
    return body12 + str((10 - total % 10) % 10)


def ean_for(article_no, series):
    """Invented EAN in the internal-use range 20..., derived from the number."""
    digits = "".join(ch for ch in article_no if ch.isdigit())
    return ean13(("20" + series + digits.rjust(8, "0"))[-12:].rjust(12, "0"))


def rec(*fields):
    """One record line: fields joined by ';' with the usual trailing ';'."""
    for f in fields:
        assert ";" not in str(f), f
        assert "\r" not in str(f) and "\n" not in str(f), f
    return ";".join(str(f) for f in fields) + ";"


def write_file(path, lines, codec):
    text = CRLF.join(lines) + CRLF
    data = text.encode(codec)  # raises if a character is not in the code page
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as fh:
        fh.write(data)
    return data


def break_line(record, after):
    """Simulate a text editor's line break: the blank after `after` becomes
    a line end, so the record continues on a second physical line."""
    pos = record.index(after) + len(after)
    assert record[pos] == " ", "break must fall on a blank"
    first, second = record[:pos], record[pos + 1:]
    # the continuation must not look like the start of a record
    assert not (len(second) >= 2 and "A" <= second[0] <= "Z"
                and (second[1] == ";" or second[:2] == "V ")), second
    return [first, second]


def check_short_texts(kt1, kt2, may_join=False):
    """Short text line 1 runs on into line 2 without a blank only when line 1
    fills all 40 columns; keep every other line 1 shorter than that."""
    if may_join:
        assert len(kt1) == 40 and kt2 and kt2[0] != " ", (kt1, kt2)
    else:
        assert len(kt1.rstrip()) < 40, kt1
        assert len(kt2) <= 40, kt2


# ---------------------------------------------------------------------------
# DATANORM 4 set (code page 850)
# ---------------------------------------------------------------------------

DN4_SUPPLIER = "Orvandis Haustechnik-Großhandel GmbH"
DN4_STREET = "Am Rohrlager 5"
DN4_TOWN = "99998 Beispielstadt"


def dn4_header(ddmmyy, col1, col2, col3):
    """Fixed-width DATANORM 4 header record of exactly 128 characters:
    'V', blank, date DDMMYY (columns 3-8), three text columns of 40, 40 and
    35 characters (columns 9-123), version '04', currency 'EUR'."""
    assert len(ddmmyy) == 6 and ddmmyy.isdigit()
    for col, width in ((col1, 40), (col2, 40), (col3, 35)):
        # at least three blanks must follow every column's text
        assert len(col) <= width - 3, col
    line = "V " + ddmmyy + col1.ljust(40) + col2.ljust(40) + col3.ljust(35) + "04" + "EUR"
    assert len(line) == 128
    return line


# Text blocks (T records), referenced from A field 13 or from D lines of
# kind "T".  Key -> lines (numbered from 1).  DATANORM 4 text lines are at
# most 40 characters wide.
DN4_TEXTS = [
    ("00001010", [  # Schalterprogramm, shared by all switches and sockets
        "Schalterprogramm Velantor S1 reinweiß",
        "Thermoplast, bruchsicher, UV-beständig,",
        "Oberfläche glänzend, halogenfrei.",
        "Einsätze mit Schraubklemmen und",
        "Krallenbefestigung, Tragring verzinkt.",
    ]),
    ("00001020", [  # NYM-J, shared by the sheathed cables
        "Mantelleitung NYM-J nach DIN VDE",
        "0250-204, Nennspannung 300/500 V.",
        "Für feste Verlegung über, auf, im und",
        "unter Putz in trockenen, feuchten und",
        "nassen Räumen sowie in Mauerwerk und",
        "Beton, ausgenommen Rüttel- und",
        "Stampfbeton. Mantelfarbe grau RAL 7035.",
    ]),
    ("00002020", [  # press fittings, shared
        "Pressfitting aus Kupfer bzw. Rotguss",
        "mit EPDM-Dichtring und Unverpresst-",
        "Erkennung, für Trinkwasser- und",
        "Heizungsinstallationen. Verpressung",
        "mit Pressbacken M-Kontur.",
    ]),
    ("00003010", [  # ball valve: text taken over from a web shop, with markup
        "<b>Messing-Kugelhahn DN 15</b><br>",
        "Innengewinde Rp 1/2 beidseitig, mit",
        "rotem Stahl-Flügelgriff.<br>",
        "<ul><li>Gehäuse Messing vernickelt</li>",
        "<li>Kugel hartverchromt</li>",
        "<li>Dichtungen PTFE</li>",
        "<li>Betriebsdruck bis PN 40</li>",
        "<li>Temperatur bis 120 °C</li></ul>",
        "Für Trinkwasser und Heizung geeignet.",
        "kleinerbrgrößerLieferung ohne",
        "Verschraubungen.",
    ]),
    ("00003020", [  # radiator valve bodies, shared
        "Thermostat-Ventilunterteil aus Messing",
        "vernickelt, mit Voreinstellung in",
        "6 Stufen, Anschluss M30 x 1,5 für",
        "handelsübliche Thermostatköpfe.",
    ]),
    ("00009001", [  # safety note, inserted by D lines of kind "T"
        "Installation nur durch eine",
        "Elektrofachkraft nach DIN VDE 0100.",
    ]),
]

# Insert blocks (E records) with "$" placeholders, filled from D lines of
# kind "E".  A run of "$" is one placeholder.
DN4_EBLOCKS = [
    ("E001", [  # cable trunking
        "Leitungsführungskanal aus PVC,",
        "schlagfest, mit abnehmbarem Oberteil.",
        "Länge $$$ mm, Farbe $",
    ]),
    ("E002", [  # flexible conduit
        "Flexibles Isolierrohr aus PVC, gewellt,",
        "Druckfestigkeit 320 N, flammwidrig.",
        "Außendurchmesser $$ mm, Farbe $,",
        "Lieferung im Ring zu $$ m.",
    ]),
]

# Articles.  Per article: the A record fields 3 to 13, the B record fields
# 4 to 16, and the own text lines (D records: number, kind, key, text).
#
#  nr, textkz, kurztext1, kurztext2, price kind, price unit code (0 = 1,
#  1 = 10, 2 = 100, 3 = 1000), unit, price in cents, discount group,
#  main goods group, long text key
DN4_ARTICLES = [
    dict(a=("1010120", "50", "Isolierrohr flexibel EN 20 grau", "PVC, 320 N, Ring 50 m",
            1, 2, "m", 4590, "E10", "10", ""),
         b=("ISOROHR EN20", "", "12", "101", "50"),
         d=[(1, "E", "E002", "$ 20 $grau$"), (2, "E", "E002", "$ 50 $")]),
    dict(a=("1010125", "50", "Isolierrohr flexibel EN 25 grau", "PVC, 320 N, Ring 50 m",
            1, 2, "m", 6190, "E10", "10", ""),
         b=("ISOROHR EN25", "", "12", "101", "50"),
         d=[(1, "E", "E002", "$ 25 $grau$ 50 $")]),
    dict(a=("1010320", "00", "Installationsrohr starr 20 mm grau", "PVC, 750 N, Stange 3 m",
            1, 2, "m", 15800, "E10", "10", ""),
         b=("ISOROHR STARR20", "", "13", "101", "0")),
    dict(a=("1010410", "50", "Leitungsführungskanal 40x60 reinweiß",
            "Unterteil mit Oberteil, Länge 2 m", 1, 0, "m", 980, "E15", "10", ""),
         b=("KANAL 40X60 RW", "", "15", "101", "0"),
         d=[(1, "E", "E001", "$ 2000 $reinweiß$")]),
    dict(a=("1010412", "50", "Leitungsführungskanal 40x60 lichtgrau",
            "Unterteil mit Oberteil, Länge 2 m", 1, 0, "m", 1020, "E15", "10", ""),
         b=("KANAL 40X60 LG", "", "15", "101", "0"),
         d=[(1, "E", "E001", "$ 2000 $lichtgrau$")]),
    dict(a=("1020150", "40", "Mantelleitung NYM-J 3x1,5 mm² grau", "Ring 100 m",
            1, 2, "m", 11250, "E20", "10", "00001020"),
         b=("NYM-J 3X1,5", "", "21", "102", "100"), cu=("2", "150", "04320"),
         broken_after="Mantelleitung NYM-J"),
    dict(a=("1020151", "40", "Mantelleitung NYM-J 3x1,5 mm² grau", "Meterware, Zuschnitt nach Maß",
            1, 0, "m", 135, "Z10", "10", "00001020"),
         b=("NYM-J 3X1,5 ZUS", "", "21", "102", "0"), cu=("2", "150", "04320")),
    dict(a=("1020250", "40", "Mantelleitung NYM-J 5x2,5 mm² grau", "Ring 50 m",
            1, 2, "m", 34980, "E20", "10", "00001020"),
         b=("NYM-J 5X2,5", "", "21", "102", "50"), cu=("2", "150", "12000")),
    dict(a=("1020310", "00", "Aderleitung H07V-K 1x6 mm² grün-gelb", "feindrähtig, Ring 100 m",
            1, 2, "m", 16540, "E20", "10", ""),
         b=("H07V-K 1X6 GNGE", "", "22", "102", "100"), cu=("2", "150", "05760")),
    dict(a=("1020410", "00", "Fernmeldeleitung J-Y(St)Y 2x2x0,8", "Ring 100 m",
            1, 2, "m", 8760, "E20", "10", ""),
         b=("JYSTY 2X2X0,8", "", "23", "102", "100"), cu=("2", "150", "01930")),
    dict(a=("1030110", "40", "Aus-/Wechselschalter UP reinweiß", "10 AX 250 V~, Schraubklemmen",
            1, 0, "Stk", 845, "E30", "10", "00001010"),
         b=("S1 WECHSEL RW", "", "31", "103", "10"), anb="s1_wechselschalter.jpg"),
    dict(a=("1030115", "40", "Kreuzschalter UP reinweiß", "10 AX 250 V~, Schraubklemmen",
            1, 0, "Stk", 1890, "E30", "10", "00001010"),
         b=("S1 KREUZ RW", "", "31", "103", "10"), anb="S1-PROGRAMM"),
    dict(a=("1030120", "40", "Serienschalter UP reinweiß", "10 AX 250 V~, Schraubklemmen",
            1, 0, "Stk", 1340, "E30", "10", "00001010"),
         b=("S1 SERIE RW", "", "31", "103", "10")),
    dict(a=("1030210", "60", "Steckdose Schutzkontakt UP reinweiß", "erhöhter Berührungsschutz, 16 A",
            1, 0, "Stk", 695, "E30", "10", "00001010"),
         b=("S1 SSD RW", "", "32", "103", "10"), anb="s1_steckdose.jpg",
         d=[(1, "T", "00009001", "")]),
    dict(a=("1030215", "60", "Steckdose 2-fach Schutzkontakt UP", "reinweiß, waagerecht, 16 A 250 V~",
            1, 0, "Stk", 1790, "E30", "10", "00001010"),
         b=("S1 SSD 2F RW", "", "32", "103", "5"),
         d=[(1, "T", "00009001", "")]),
    dict(a=("1030310", "40", "Abdeckrahmen 1-fach reinweiß", "",
            1, 0, "Stk", 295, "E30", "10", "00001010"),
         b=("S1 RAHMEN 1F RW", "", "33", "103", "10")),
    dict(a=("1030320", "40", "Abdeckrahmen 2-fach reinweiß", "waagerecht und senkrecht",
            1, 0, "Stk", 590, "E30", "10", "00001010"),
         b=("S1 RAHMEN 2F RW", "", "33", "103", "10")),
    dict(a=("1040110", "00", "Geräte-Verbindungsdose UP Ø 68 mm", "61 mm tief, mit Schraublaschen",
            1, 2, "Stk", 3450, "E40", "10", ""),
         b=("GERÄTEDOSE 68", "", "41", "104", "25")),
    dict(a=("1040120", "00", "Abzweigdose AP IP54 grau", "85 x 85 x 40 mm, 7 Einführungen",
            1, 0, "St.", 395, "SO1", "10", ""),
         b=("ABZWEIGDOSE AP", "", "41", "104", "10")),
    dict(a=("1040210", "50", "Verbindungsklemme 3-polig", "0,5-2,5 mm², transparent",
            1, 2, "Stk", 2890, "E40", "10", ""),
         b=("KLEMME 3POL", "", "42", "104", "100"),
         d=[(1, "", "", "Steckklemme für ein- und mehrdrähtige"),
            (2, "", "", "Leiter, Nennspannung 450 V, 24 A."),
            (3, "", "", "Verpackungseinheit 100 Stück.")]),
    dict(a=("2010115", "50", "Kupferrohr 15 x 1,0 mm halbhart", "DIN EN 1057 R250, Stange 5 m",
            2, 0, "m", 985, "S10", "20", ""),
         b=("CU-ROHR 15X1", "", "51", "201", "25"),
         d=[(1, "F", "", "Kupferrohr nach DIN EN 1057, blank,"),
            (2, "F", "", "halbhart (R250), für Trinkwasser-,"),
            (3, "F", "", "Heizungs- und Gasinstallationen."),
            (4, "F", "", "-"),
            (5, "F", "", "Verbindung durch Pressen, Löten oder"),
            (6, "F", "", "Klemmringverschraubung.")]),
    dict(a=("2010122", "50", "Kupferrohr 22 x 1,0 mm halbhart", "DIN EN 1057 R250, Stange 5 m",
            2, 0, "m", 1420, "S10", "20", ""),
         b=("CU-ROHR 22X1", "", "51", "201", "25"),
         d=[(1, "F", "", "Kupferrohr nach DIN EN 1057, blank,"),
            (2, "F", "", "halbhart (R250), für Trinkwasser-,"),
            (3, "F", "", "Heizungs- und Gasinstallationen.")]),
    dict(a=("2010215", "00", "Kupferrohr 15 x 1,0 mm weich", "DIN EN 1057 R220, Ring 50 m",
            1, 0, "m", 1290, "S10", "20", ""),
         b=("CU-ROHR 15X1 W", "", "51", "201", "50")),
    dict(a=("2020115", "40", "Pressbogen 90° 15 mm Kupfer", "beidseitig Pressmuffe, EPDM",
            1, 0, "Stk", 485, "S20", "20", "00002020"),
         b=("PRESSBOGEN 15", "", "55", "202", "10")),
    dict(a=("2020122", "40", "Press-T-Stück 22 mm Kupfer", "dreiseitig Pressmuffe, EPDM",
            1, 0, "Stk", 1160, "S20", "20", "00002020"),
         b=("PRESS-T 22", "", "56", "202", "10")),
    dict(a=("2020128", "40", "Pressmuffe 28 mm Kupfer", "beidseitig Pressmuffe, EPDM",
            1, 0, "Stk", 890, "S20", "20", "00002020"),
         b=("PRESSMUFFE 28", "", "56", "202", "10")),
    dict(a=("2020215", "40", "Übergangsmuffe 15 mm x Rp 1/2", "Rotguss, Pressmuffe x Innengewinde",
            1, 0, "Stk", 1020, "S20", "20", "00002020"),
         b=("PRESS-ÜG 15 RP1/2", "", "57", "202", "10")),
    dict(a=("2030115", "30", "Kugelhahn DN 15 Rp 1/2 IG/IG", "Messing vernickelt, Flügelgriff rot",
            1, 0, "Stk", 1890, "S30", "20", "00003010"),
         b=("KUGELHAHN 15", "", "61", "203", "10"), anb="2030115.jpg"),
    dict(a=("2030120", "00", "Kugelhahn DN 20 Rp 3/4 IG/IG", "Messing vernickelt, Flügelgriff rot",
            1, 0, "Stk", 2580, "S30", "20", ""),
         b=("KUGELHAHN 20", "", "61", "203", "10"), anb="2030120.jpg"),
    dict(a=("2030210", "50", "Eckventil 1/2 x 3/8 verchromt", "mit Rosette, Klemmring 10 mm",
            1, 0, "Stk", 1290, "S30", "20", ""),
         b=("ECKVENTIL 1/2", "", "62", "203", "10"),
         d=[(1, "", "", "Eckventil für den Anschluss von"),
            (2, "", "", "Waschtisch- und Spülenarmaturen,"),
            (3, "", "", "Oberteil mit Keramikdichtung.")]),
    # short text line 1 fills all 40 columns and runs on into line 2
    dict(a=("3010115", "40", "Thermostat-Ventilunterteil DN 15 Durchga", "ngsform, Messing vernickelt",
            1, 0, "Stk", 2190, "H10", "30", "00003020"),
         b=("TV-UNTERTEIL D15", "", "71", "301", "10"), kt_join=True),
    dict(a=("3010120", "40", "Thermostat-Ventilunterteil DN 15 Eck", "Messing vernickelt, Voreinstellung",
            1, 0, "Stk", 2190, "H10", "30", "00003020"),
         b=("TV-UNTERTEIL E15", "", "71", "301", "10")),
    dict(a=("3010210", "00", "Thermostatkopf mit Flüssigfühler weiß", "M30 x 1,5, Nullstellung",
            1, 0, "Stk", 2450, "H10", "30", ""),
         b=("THERMOSTATKOPF", "", "72", "301", "10")),
    dict(a=("3020110", "00", "Rücklaufverschraubung DN 15 Eck", "absperrbar, Messing vernickelt",
            1, 0, "Stk", 1480, "H10", "30", ""),
         b=("RL-VERSCHR 15", "", "73", "302", "10")),
    dict(a=("9010110", "00", "Rohrschelle 15-19 mm M8", "mit Schallschutzeinlage, verzinkt",
            1, 1, "ST", 890, "B10", "90", ""),
         b=("ROHRSCHELLE 15", "", "91", "901", "50")),
]

DN4_DELETED = "1020410"              # A record with flag "L" at the end of the file
DN4_RENAMED = ("3010210", "3010211")  # A record with flag "X"

DN4_GROUPS = [
    ("10", "Elektroinstallation", [
        ("101", "Installationsrohre und Kanäle"),
        ("102", "Kabel und Leitungen"),
        ("103", "Schalter und Steckdosen"),
        ("104", "Dosen und Klemmen"),
    ]),
    ("20", "Sanitärinstallation", [
        ("201", "Kupferrohr"),
        ("202", "Pressfittings"),
        ("203", "Absperrarmaturen"),
    ]),
    ("30", "Heizungsinstallation", [
        ("301", "Heizkörperventile und Thermostatköpfe"),
        ("302", "Heizkörperverschraubungen"),
    ]),
    ("90", "Befestigungstechnik", [
        ("901", "Rohrschellen"),
    ]),
]

# discount group, kind (1 discount %, 2 multiplier, 3 surcharge %), value, name
DN4_DISCOUNTS = [
    ("E10", 1, "3800", "Installationsrohre flexibel"),
    ("E11", 1, "3400", "Installationsrohre starr"),
    ("E15", 1, "3600", "Leitungsführungskanäle"),
    ("E20", 1, "4250", "Kabel und Leitungen"),
    ("E30", 1, "3000", "Schalterprogramm S1"),
    ("E40", 1, "3200", "Dosen und Klemmen"),
    ("S10", 1, "2500", "Kupferrohr"),
    ("S20", 2, "0620", "Pressfittings (Multiplikator)"),
    ("S30", 1, "2800", "Absperrarmaturen"),
    ("H10", 1, "3000", "Heizkörperarmaturen"),
    ("B10", 1, "2000", "Befestigungstechnik"),
    ("Z10", 3, "1000", "Zuschnitt Meterware (Zuschlag)"),
]

# Price entries: article, price kind, price in cents, three discount pairs
# (kind, value); a pair of kind "0" names a discount group instead.
DN4_PRICES = [
    ("1010120", 1, 4790, [("1", "3800"), ("1", "500")]),
    ("1010320", 1, 16200, [("0", "E11")]),
    ("1020150", 1, 11890, []),
    ("1020250", 1, 36200, [("2", "0580")]),
    ("1020410", 1, 9150, []),     # article deleted in DATANORM.001
    ("2010115", 2, 1012, []),
    ("2010122", 2, 1455, []),
    ("3010211", 1, 2590, [("1", "3000"), ("1", "300")]),   # the new number
    ("2020115", 1, 510, []),
    ("1099950", 1, 2870, []),     # no such article in the catalog
    ("2030115", 1, 1950, []),
]


# The older delivery of the DATANORM 4 set (dn4-alt/), half a year before: two articles did
# not exist yet, one was still in the range that the newer delivery drops, the article renamed
# later still has its old number, a few prices and a short text differ, and there is no price
# maintenance file yet.
DN4_ALT_MISSING = {"1030120", "9010110"}   # new in the newer delivery
DN4_ALT_PRICES = {                         # older list prices in cents
    "1030110": 810,
    "1030115": 1850,
    "1020310": 15900,
    "1010412": 1060,
}
DN4_ALT_KURZTEXT2 = {"1030210": "Berührungsschutz, 16 A"}
DN4_ALT_EXTRA = [                          # dropped by the newer delivery
    dict(a=("1030125", "40", "Taster UP reinweiß", "10 A 250 V~, Schraubklemmen",
            1, 0, "Stk", 1260, "E30", "10", "00001010"),
         b=("S1 TASTER RW", "", "31", "103", "10")),
]


def dn4_alt_articles():
    arts = []
    for art in DN4_ARTICLES:
        a = list(art["a"])
        if a[0] in DN4_ALT_MISSING:
            continue
        if a[0] in DN4_ALT_PRICES:
            a[7] = DN4_ALT_PRICES[a[0]]
        if a[0] in DN4_ALT_KURZTEXT2:
            a[3] = DN4_ALT_KURZTEXT2[a[0]]
        arts.append(dict(art, a=tuple(a)))
    return arts + DN4_ALT_EXTRA


def dn4_files(alt=False):
    out = {}
    folder = "dn4-alt/" if alt else "dn4/"
    date = "150724" if alt else "150125"

    # --- DATANORM.001 ------------------------------------------------------
    lines = [dn4_header(date, DN4_SUPPLIER, DN4_STREET, DN4_TOWN)]

    def two_per_record(kind, key, text_lines):
        numbered = list(enumerate(text_lines, start=1))
        for i in range(0, len(numbered), 2):
            (n1, t1) = numbered[i]
            if i + 1 < len(numbered):
                (n2, t2) = numbered[i + 1]
            else:
                (n2, t2) = ("", "")
            for t in (t1, t2):
                assert len(t) <= 40, t
            lines.append(rec(kind, "N", key, "", n1, "", t1, n2, "", t2))

    for key, text_lines in DN4_TEXTS:
        two_per_record("T", key, text_lines)
    for key, text_lines in DN4_EBLOCKS:
        two_per_record("E", key, text_lines)

    seen = set()
    for art in (dn4_alt_articles() if alt else DN4_ARTICLES):
        (nr, tkz, kt1, kt2, pk, pe, me, price, rab, hwg, ltkey) = art["a"]
        assert len(nr) <= 15 and nr not in seen
        seen.add(nr)
        check_short_texts(kt1, kt2, art.get("kt_join", False))
        a_line = rec("A", "N", nr, tkz, kt1, kt2, pk, pe, me, price, rab, hwg, ltkey)
        if "broken_after" in art:
            lines.extend(break_line(a_line, art["broken_after"]))
        else:
            lines.append(a_line)

        (match, altnr, page, wg, vpe) = art["b"]
        cu = art.get("cu", ("0", "0", "0"))
        lines.append(rec("B", "N", nr, match, altnr, page, cu[0], cu[1], cu[2],
                         ean_for(nr, "04"), art.get("anb", ""), wg, "0", vpe, "", ""))

        entries = list(art.get("d", []))
        for i in range(0, len(entries), 2):
            pair = entries[i:i + 2]
            fields = []
            for (no, kz, key, text) in pair:
                assert len(text) <= 40, text
                fields += [no, kz, key, text]
            if len(pair) == 1:
                fields += ["", "", "", ""]
            lines.append(rec("D", "N", nr, *fields))

    if not alt:
        # an article taken out of the range, and an article number change
        lines.append(rec("A", "L", DN4_DELETED))
        old, new = DN4_RENAMED
        lines.append(rec("A", "X", old, "", new))
    out[folder + "DATANORM.001"] = lines

    # --- DATANORM.WRG ------------------------------------------------------
    lines = [dn4_header(date, DN4_SUPPLIER, "Warengruppen", DN4_TOWN)]
    for hwg, hname, groups in DN4_GROUPS:
        lines.append(rec("S", "N", hwg, hname, "", ""))
        for wg, wname in groups:
            # the group lines repeat the main group and its name
            lines.append(rec("S", "N", hwg, hname, wg, wname))
    out[folder + "DATANORM.WRG"] = lines

    # --- DATANORM.RAB ------------------------------------------------------
    lines = [dn4_header(date, DN4_SUPPLIER, "Rabattgruppen", DN4_TOWN)]
    for key, kind, value, name in DN4_DISCOUNTS:
        lines.append(rec("R", "N", key, kind, value, name))
    out[folder + "DATANORM.RAB"] = lines
    if alt:
        return out

    # --- DATPREIS.001 ------------------------------------------------------
    lines = [dn4_header("010325", DN4_SUPPLIER, "Preispflege DATANORM", "gültig ab 01.03.2025")]
    groups = []
    for nr, pk, price, pairs in DN4_PRICES:
        pairs = list(pairs) + [("", "")] * (3 - len(pairs))
        g = [nr, pk, price]
        for kind, value in pairs:
            g += [kind, value]
        assert len(g) == 9
        groups.append(g)
    for i in range(0, len(groups), 3):   # three articles per line
        fields = []
        for g in groups[i:i + 3]:
            fields += g
        lines.append(rec("P", "A", *fields))
    out["dn4/DATPREIS.001"] = lines
    return out


# ---------------------------------------------------------------------------
# DATANORM 5 set (Windows-1252)
# ---------------------------------------------------------------------------

DN5_SUPPLIER = "Kelmora Installationsbedarf GmbH & Co. KG"

DN5_GROUPS = [
    ("01", "Elektroinstallation", [
        ("011", "Kabel und Leitungen"),
        ("012", "Installationsrohre und Kanäle"),
        ("013", "Schalter und Steckdosen"),
        ("014", "Dosen und Klemmen"),
    ]),
    ("02", "Sanitärinstallation", [
        ("021", "Kupferrohr"),
        ("022", "Pressfittings"),
        ("023", "Armaturen"),
    ]),
    ("03", "Heizungsinstallation", [
        ("031", "Heizkörperarmaturen"),
        ("032", "Pumpen und Zubehör"),
    ]),
]

DN5_DISCOUNTS = [
    ("EL1", 1, "4000", "Kabel und Leitungen"),
    ("EL2", 1, "3500", "Installationsrohre und Kanäle"),
    ("EL3", 1, "3000", "Schalterprogramm Corvana R2"),
    ("EL4", 1, "3300", "Dosen und Klemmen"),
    ("SA1", 1, "2200", "Kupferrohr"),
    ("SA2", 2, "0550", "Pressfittings (Multiplikator)"),
    ("SA3", 1, "2800", "Armaturen"),
    ("HZ1", 1, "3000", "Heizkörperarmaturen"),
    ("HZ2", 1, "2500", "Pumpen und Zubehör"),
]

DN5_TEXTS = [
    ("T0111000", [  # NYM-J, shared through field 24
        "Mantelleitung NYM-J nach DIN VDE 0250-204,",
        "PVC-Aderisolierung, PVC-Mantel grau (RAL 7035).",
        "Für die feste Verlegung über, auf, im und unter Putz in",
        "trockenen, feuchten und nassen Räumen sowie in Mauerwerk",
        "und Beton, ausgenommen Rüttel- und Stampfbeton.",
        "Nennspannung 300/500 V, Prüfspannung 2 kV.",
    ]),
    ("T0113000", [  # switch range, shared through field 24 and a "T" D line
        "Schalterprogramm Corvana R2, reinweiß glänzend (RAL 9010).",
        "Bruchsicherer Thermoplast, UV-beständig und halogenfrei.",
        "Einsätze mit Steckklemmen für 1,5 bis 2,5 mm² und Krallen.",
    ]),
    ("T0222000", [  # press fittings, shared
        "Pressfitting aus Kupfer, Pressmuffen mit EPDM-Dichtring und",
        "SC-Kontur (unverpresst undicht). Für Trinkwasser- und",
        "Heizungsinstallationen bis 110 °C, PN 16.",
    ]),
    ("T0331110", [  # thermostatic head: text with markup
        "<p><b>Thermostatkopf mit Flüssigfühler</b></p>",
        "<p>Für Ventilunterteile mit Anschluss M30 x 1,5. Mit Nullstellung,",
        "Frostschutz bei ca. 6 °C, Begrenzung & Blockierung",
        "des Einstellbereichs über Clips.</p>",
        "<table><tr><td>Regelbereich</td><td>6 – 28 °C</td></tr>",
        "<tr><td>Farbe</td><td>weiß (RAL 9016)</td></tr></table>",
        "Lieferung ohne Ventilunterteil.kleinerbrgrößerAdapter bitte separat bestellen.",
    ]),
]

# The T line that a text editor broke in two (block, line number, break point)
DN5_BROKEN = ("T0111000", 3, "im und")

# All 28 fields of the A record from field 3 on:
#  3 nr, 4 kurztext1, 5 kurztext2, 6 unit, 7 price kind, 8 price unit,
#  9 price, 10 discount group, 11 main goods group, 12 goods group,
#  13 match code, 14 alternative short name, 15 alternative article number,
#  16 maker, 17 maker's article number, 18 maker's type, 19 EAN,
#  20 picture key, 21 packing unit, 22 catalog page, 23 text flag,
#  24 long text key, 25 cost type, 26 stock flag, 27 reference short name,
#  28 reference article number
def a5(nr, kt1, kt2, me, pk, pe, price, rab, hwg, wg, match, altkurz, maker, maker_nr,
       maker_type, bild, vpe, page, tkz, ltkey, lager, altnr="", kostenart="0",
       refkurz="", refnr="", ean=True):
    return dict(nr=nr, fields=[
        nr, kt1, kt2, me, pk, pe, price, rab, hwg, wg, match, altkurz, altnr,
        maker, maker_nr, maker_type, ean_for(nr, "05") if ean else "", bild, vpe, page,
        tkz, ltkey, kostenart, lager, refkurz, refnr])


DN5_ARTICLES = [
    a5("0111015", "Mantelleitung NYM-J 3x1,5 mm²", "grau, Ring 100 m", "MTR", 1, 100, 7290,
       "EL1", "01", "011", "NYMJ3X15", "NYM-J 3x1,5 R100", "Selvik Kabelwerk", "NYM315-R100",
       "NYM-J 3x1,5", "B0111015", "100", "24", "4", "T0111000", "1"),
    a5("0111025", "Mantelleitung NYM-J 5x2,5 mm²", "grau, Ring 50 m", "MTR", 1, 100, 22980,
       "EL1", "01", "011", "NYMJ5X25", "NYM-J 5x2,5 R50", "Selvik Kabelwerk", "NYM525-R50",
       "NYM-J 5x2,5", "", "50", "24", "4", "T0111000", "1"),
    a5("0111110", "Gummischlauchleitung H07RN-F 3G1,5", "schwarz, Ring 50 m", "MTR", 1, 100, 19870,
       "EL1", "01", "011", "H07RNF3G15", "H07RN-F 3G1,5 R50", "Selvik Kabelwerk", "RNF3G15-R50",
       "H07RN-F 3G1,5", "", "50", "25", "0", "", "2"),
    a5("0111210", "Installationskabel J-Y(St)Y 2x2x0,8", "grau, Ring 100 m", "MTR", 1, 100, 8490,
       "EL1", "01", "011", "JYSTY2X2X08", "J-Y(St)Y 2x2x0,8", "Selvik Kabelwerk", "JYSTY228-R100",
       "J-Y(St)Y 2x2x0,8", "", "100", "26", "0", "", "1"),
    a5("0112020", "Isolierrohr flexibel M20 grau", "PVC, 320 N, Ring 50 m", "m", 1, 100, 4490,
       "EL2", "01", "012", "ISOROHRM20", "Isorohr M20", "Trennmark", "FX-20G",
       "FX 20", "", "50", "31", "0", "", "1"),
    a5("0112025", "Isolierrohr flexibel M25 grau", "PVC, 320 N, Ring 50 m", "m", 1, 100, 5990,
       "EL2", "01", "012", "ISOROHRM25", "Isorohr M25", "Trennmark", "FX-25G",
       "FX 25", "", "50", "31", "0", "", "1"),
    a5("0112120", "Leitungsführungskanal 40x60 reinweiß", "mit Oberteil, Länge 2 m", "LM", 1, 1, 960,
       "EL2", "01", "012", "KANAL4060RW", "LF-Kanal 40x60 rw", "Trennmark", "LK4060-RW",
       "LK 40060", "", "2", "33", "0", "", "2"),
    a5("0113010", "Wechselschalter UP reinweiß", "10 AX 250 V~, Steckklemmen", "Stk.", 1, 1, 790,
       "EL3", "01", "013", "R2WECHSEL", "R2 Wechsel rw", "Corvana", "R2-106-RW",
       "R2 106", "", "10", "41", "4", "T0113000", "1"),
    a5("0113020", "Taster UP Schließer reinweiß", "10 A 250 V~, Steckklemmen", "Stk.", 1, 1, 1090,
       "EL3", "01", "013", "R2TASTER", "R2 Taster rw", "Corvana", "R2-131-RW",
       "R2 131", "", "10", "41", "4", "T0113000", "1"),
    a5("0113110", "Steckdose Schutzkontakt UP reinweiß", "mit erhöhtem Berührungsschutz", "PCE", 1, 1, 645,
       "EL3", "01", "013", "R2SSD", "R2 SSD rw", "Corvana", "R2-147-RW",
       "R2 147", "", "10", "42", "5", "", "1"),
    a5("0113120", "Steckdose Schutzkontakt AP IP44", "mit Klappdeckel, grau", "PCE", 1, 1, 1390,
       "EL3", "01", "013", "SSDAPIP44", "SSD AP IP44 gr", "Corvana", "FR-447-GR",
       "FR 447", "", "5", "43", "0", "", "2"),
    a5("0113210", "Abdeckrahmen 3-fach reinweiß", "waagerecht und senkrecht", "PCE", 1, 1, 790,
       "EL3", "01", "013", "R2RAHMEN3", "R2 Rahmen 3f rw", "Corvana", "R2-903-RW",
       "R2 903", "", "10", "42", "4", "T0113000", "1",
       refkurz="Vorgänger", refnr="0113209"),
    a5("0113310", "Bewegungsmelder UP 180°", "reinweiß, 230 V~, 2300 W", "PCE", 1, 1, 6890,
       "EL3", "01", "013", "R2BWM180", "R2 BWM 180 rw", "Corvana", "R2-180-RW",
       "R2 180", "B0113310", "1", "44", "5", "", "2"),
    a5("0114010", "Gerätedose UP Ø 68 mm, 47 mm tief", "mit Schraublaschen", "PCE", 1, 100, 2990,
       "EL4", "01", "014", "GERAETEDOSE68", "Gerätedose 68", "Fendara", "GD68-47",
       "GD 68/47", "", "25", "47", "0", "", "1"),
    a5("0114110", "Verbindungsklemme 5-polig 0,2-4 mm²", "Hebelklemme, Beutel mit 25 Stück", "BG", 1, 1, 1490,
       "EL4", "01", "014", "HEBELKL5", "Hebelklemme 5p", "Fendara", "HK5-04-25",
       "HK 5", "", "0", "48", "0", "", "1"),
    a5("0221015", "Kupferrohr 15 x 1,0 mm halbhart", "DIN EN 1057 R250, Stange 5 m", "MTR", 2, 1, 995,
       "SA1", "02", "021", "CUROHR15", "Cu-Rohr 15x1 hh", "Cuprano Rohrwerk", "CU15-1-HH",
       "R250 15x1", "", "25", "51", "5", "", "1", altnr="CU15"),
    a5("0221022", "Kupferrohr 22 x 1,0 mm halbhart", "DIN EN 1057 R250, Stange 5 m", "MTR", 2, 1, 1435,
       "SA1", "02", "021", "CUROHR22", "Cu-Rohr 22x1 hh", "Cuprano Rohrwerk", "CU22-1-HH",
       "R250 22x1", "", "25", "51", "5", "", "1", altnr="CU22"),
    a5("0221028", "Kupferrohr 28 x 1,5 mm halbhart", "DIN EN 1057 R250, Stange 5 m", "MTR", 2, 1, 2650,
       "SA1", "02", "021", "CUROHR28", "Cu-Rohr 28x1,5 hh", "Cuprano Rohrwerk", "CU28-15-HH",
       "R250 28x1,5", "", "25", "51", "0", "", "1", altnr="CU28"),
    a5("0222015", "Pressbogen 90° 15 mm Kupfer", "2x Pressmuffe, EPDM, SC-Kontur", "PCE", 1, 1, 475,
       "SA2", "02", "022", "PRESSBOGEN15", "Pressbogen 90 15", "Aquelo", "AQ-5002-15",
       "5002", "", "10", "55", "4", "T0222000", "1"),
    a5("0222022", "Press-T-Stück 22 mm Kupfer", "3x Pressmuffe, EPDM, SC-Kontur", "PCE", 1, 1, 1140,
       "SA2", "02", "022", "PRESST22", "Press-T 22", "Aquelo", "AQ-5130-22",
       "5130", "", "10", "56", "4", "T0222000", "1"),
    a5("0222115", "Pressmuffe 15 mm Kupfer", "2x Pressmuffe, EPDM, SC-Kontur", "PCE", 1, 1, 320,
       "SA2", "02", "022", "PRESSMUFFE15", "Pressmuffe 15", "Aquelo", "AQ-5270-15",
       "5270", "", "10", "56", "4", "T0222000", "1"),
    a5("0222215", "Übergangsstück 15 mm x R 1/2", "Rotguss, Pressmuffe x Außengewinde", "PCE", 1, 1, 965,
       "SA2", "02", "022", "PRESSUEG15", "Übergang 15 x R1/2", "Aquelo", "AQ-5243-15",
       "5243", "", "10", "57", "4", "T0222000", "2"),
    a5("0223015", "Kugelhahn DN 15 PN 40 IG/IG", "Messing vernickelt, Flügelgriff rot", "PCE", 1, 1, 1850,
       "SA3", "02", "023", "KUGELHAHN15", "KH DN15 IG/IG", "Brisko Armaturen", "BK-410-15",
       "Serie 410", "B0223015", "10", "61", "5", "", "1"),
    a5("0223020", "Kugelhahn DN 20 PN 40 IG/IG", "Messing vernickelt, Flügelgriff rot", "PCE", 1, 1, 2490,
       "SA3", "02", "023", "KUGELHAHN20", "KH DN20 IG/IG", "Brisko Armaturen", "BK-410-20",
       "Serie 410", "B0223020", "10", "61", "0", "", "1"),
    a5("0223110", "Eckventil 1/2 x 3/8 verchromt", "Keramikoberteil, Klemmring 10 mm", "PCE", 1, 1, 1250,
       "SA3", "02", "023", "ECKVENTIL12", "Eckventil 1/2x3/8", "Brisko Armaturen", "BK-220-12",
       "Serie 220", "", "10", "62", "0", "", "1"),
    a5("0223210", "Waschtisch-Einhebelmischer", "verchromt, mit Ablaufgarnitur", "PCE", 1, 1, 12900,
       "SA3", "02", "023", "WTMISCHER", "WT-Mischer chrom", "Brisko Armaturen", "BK-880-WT",
       "Lineo", "", "1", "64", "0", "", "2"),
    a5("0331015", "Thermostatventil-Unterteil DN 15", "Durchgang, Voreinstellung", "PCE", 1, 1, 2150,
       "HZ1", "03", "031", "TVU15D", "TV-Unterteil 15 D", "Kaldris", "KD-V15-D",
       "V-exakt D", "", "10", "71", "0", "", "1"),
    a5("0331020", "Thermostatventil-Unterteil DN 15", "Eckform, Voreinstellung", "PCE", 1, 1, 2150,
       "HZ1", "03", "031", "TVU15E", "TV-Unterteil 15 E", "Kaldris", "KD-V15-E",
       "V-exakt E", "", "10", "71", "0", "", "1"),
    a5("0331110", "Thermostatkopf mit Flüssigfühler", "weiß, M30 x 1,5, Nullstellung", "PCE", 1, 1, 2390,
       "HZ1", "03", "031", "THERMOKOPF", "TK Flüssig M30", "Kaldris", "KD-TK30-W",
       "TK 30", "B0331110", "10", "72", "3", "T0331110", "1"),
    a5("0331210", "Rücklaufverschraubung DN 15 Eck", "absperrbar, Messing vernickelt", "PCE", 1, 1, 1420,
       "HZ1", "03", "031", "RLV15E", "RL-Verschr. 15 E", "Kaldris", "KD-RL15-E",
       "RL 15", "", "10", "73", "0", "", "1"),
    a5("0332010", "Hocheffizienzpumpe 25-60, 180 mm", "Heizung, 230 V, mit Stecker", "PCE", 9, 1, 0,
       "HZ2", "03", "032", "HEPUMPE2560", "HE-Pumpe 25-60", "Kaldris", "KD-P2560-180",
       "P 25-60", "", "1", "78", "0", "", "2"),
    a5("0332110", "Heizkörper-Entlüftungsventil G 1/8", "vernickelt, mit Vierkant", "PCE", 1, 10, 1890,
       "HZ2", "03", "032", "ENTLUEFTER18", "Entlüfter G1/8", "Kaldris", "KD-EL18",
       "EL 1/8", "", "10", "79", "0", "", "1"),
]

# own text lines: article -> [(line number, kind, text, key)]
DN5_DLINES = {
    "0113110": [("01", "F", "Steckdose mit Schutzkontakt und erhöhtem Berührungsschutz,", ""),
                ("02", "F", "16 A, 250 V~, Steckklemmen für 1,5 bis 2,5 mm².", ""),
                ("03", "T", "", "T0113000")],
    "0113310": [("01", "F", "Bewegungsmelder für den Innenbereich, Erfassungswinkel 180°,", ""),
                ("02", "F", "Reichweite ca. 8 m, Nachlaufzeit 10 s bis 15 min.", ""),
                ("03", "F", "-", ""),
                ("04", "F", "Schaltleistung: Glühlampen 2300 W, LED 200 W.", "")],
    "0221015": [("01", "F", "Kupferrohr nach DIN EN 1057, halbhart (R250), blank.", ""),
                ("02", "F", "Für Trinkwasser-, Heizungs- und Gasinstallationen.", "")],
    "0221022": [("01", "", "Kupferrohr nach DIN EN 1057, halbhart (R250), blank.", ""),
                ("02", "", "Für Trinkwasser-, Heizungs- und Gasinstallationen.", "")],
    "0223015": [("01", "F", "Kugelhahn aus Messing, vernickelt, voller Durchgang,", ""),
                ("02", "F", "beidseitig Innengewinde, Stahl-Flügelgriff rot.", "")],
}

# picture key -> (kind, description, file name, extension)
# Quantity steps and price conditions (Z records):
# article -> [(step, short text, long text, kind, sign, basis, price unit, value, from, to)].
# Kind 1 is a graduated price, 3 a surcharge or discount in percent; basis 1 the list price,
# 2 the net price; the value has two implied decimals; a to quantity of 99999999 means
# "and above".
# Copper of the cables as Z records of form 3: metal, price flag, price unit, base in EUR,
# the kg the base is for, the weight in kg (two implied decimals), the units the weight is
# for.  The weights are the cables' copper numbers in kg per km.
DN5_METAL = {
    "0111015": ("CU", "1", "1", "150", "100", "4320", "1000"),
    "0111025": ("CU", "1", "1", "150", "100", "12000", "1000"),
    "0111110": ("CU", "1", "1", "150", "100", "4320", "1000"),
    "0111210": ("CU", "1", "1", "150", "100", "1930", "1000"),
}

DN5_STEPS = {
    # cable ring, price per 100 m
    "0111015": [(1, "Staffelpr. 500 bis 999 m", "", 1, "+", 1, 100, 6850, 500, 999),
                (2, "Staffelpr. ab 1000 m", "", 1, "+", 1, 100, 6490, 1000, 99999999)],
    # copper tube at a net price per m
    "0221015": [(1, "Staffelpr. 25 bis 49", "Staffelpreis 25 bis 49 m", 1, "+", 2, 1, 945, 25, 49),
                (2, "Staffelpr. 50 bis 99", "Staffelpreis 50 bis 99 m", 1, "+", 2, 1, 895, 50, 99),
                (3, "Staffelpr. ab 100", "Staffelpreis ab 100 m", 1, "+", 2, 1, 850, 100,
                 99999999)],
    # press fitting by the piece
    "0222015": [(1, "Staffelpr. 50 bis 199", "", 1, "+", 1, 1, 440, 50, 199),
                (2, "Staffelpr. ab 200", "", 1, "+", 1, 1, 410, 200, 99999999)],
    # socket outlet: a discount on the list price from 100 pieces
    "0113110": [(1, "Mengenrabatt ab 100 Stück", "", 3, "-", 1, 1, 500, 100, 99999999)],
}

DN5_PICTURES = [
    ("B0111015", "1", "Produktfoto", "0111015_nym_ring", "jpg"),
    ("B0113310", "1", "Produktfoto", "0113310_bewegungsmelder", "jpg"),
    ("B0223015", "1", "Produktfoto", "0223015_kugelhahn", "jpg"),
    ("B0223020", "1", "Produktfoto", "0223020_kugelhahn", "jpg"),
    ("B0331110", "1", "Produktfoto", "0331110_thermostatkopf", "png"),
]

# article, price kind, price unit, price in cents, discount group, pairs
DN5_PRICES = [
    ("0111015", 1, 100, 7590, "EL1", []),
    ("0111025", 1, 100, 23890, "EL1", [("1", "4000"), ("1", "500")]),
    ("0221015", 2, 1, 1012, "", []),
    ("0221022", 2, 1, 1459, "", []),
    ("0222015", 1, 1, 489, "SA2", [("2", "0520")]),
    ("0223015", 1, 1, 1920, "SA3", [("1", "3000"), ("1", "300")]),
    ("0223025", 1, 1, 3390, "SA3", []),      # no such article in the catalog
    ("0331110", 1, 1, 2490, "HZ1", []),
    ("0332010", 9, 1, 31900, "HZ2", []),     # guide price for a price on request
]


def dn5_header(yyyymmdd, info1, info2):
    return rec("V", "050", "A", yyyymmdd, "EUR", info1, info2,
               "(C) 2025 Kelmora Installationsbedarf", DN5_SUPPLIER,
               "Am Werkhof 12", "99999 Musterstadt", "www.kelmora.example.de")


def finish_dn5(lines):
    """Append the end record.  Its count is the number of record lines of
    the file: header and end record included, a record broken across two
    physical lines counted once."""
    records = sum(1 for ln in lines
                  if len(ln) >= 2 and "A" <= ln[0] <= "Z" and ln[1] == ";")
    return lines + ["E;%d" % (records + 1)]


def dn5_files():
    out = {}

    # --- DATANORM.001 ------------------------------------------------------
    lines = [dn5_header("20250203", "Artikelstamm Haustechnik 2025", "Preisstand 03.02.2025")]

    for hwg, hname, groups in DN5_GROUPS:
        lines.append(rec("S", hwg, "", hname))
        for wg, wname in groups:
            lines.append(rec("S", hwg, wg, wname))

    for key, kind, value, name in DN5_DISCOUNTS:
        lines.append(rec("R", key, kind, value, name))

    for key, text_lines in DN5_TEXTS:
        for no, text in enumerate(text_lines, start=1):
            line = rec("T", "N", key, "1", "%02d" % no, text)
            if (key, no) == DN5_BROKEN[:2]:
                lines.extend(break_line(line, DN5_BROKEN[2]))
            else:
                lines.append(line)

    seen = set()
    for art in DN5_ARTICLES:
        f = art["fields"]
        assert len(f) == 26, (art["nr"], len(f))   # fields 3 to 28
        assert art["nr"] not in seen
        seen.add(art["nr"])
        check_short_texts(f[1], f[2])
        line = rec("A", "N", *f)
        assert len(line.split(";")) == 29     # 28 fields and the closing ';'
        lines.append(line)
        for no, kz, text, key in DN5_DLINES.get(art["nr"], []):
            lines.append(rec("D", "N", art["nr"], no, kz, text, key))
        for (no, kurz, lang, kind, sign, basis, pe, value, qfrom,
             qto) in DN5_STEPS.get(art["nr"], []):
            # Z;flag;article;step;condition;short text;long text;kind;sign;basis;price unit;
            # value;;unit code;from;to;
            lines.append(rec("Z", "N", art["nr"], "%02d" % no, "1", kurz, lang or kurz, kind,
                             sign, basis, pe, value, "", "1", qfrom, qto))
        if art["nr"] in DN5_METAL:
            lines.append(rec("Z", "N", art["nr"], "01", "3", *DN5_METAL[art["nr"]]))
    for nr in list(DN5_DLINES) + list(DN5_STEPS) + list(DN5_METAL):
        assert nr in seen, nr

    for key, kind, descr, name, ext in DN5_PICTURES:
        lines.append(rec("G", "N", key, kind, descr, name, ext))

    out["dn5/DATANORM.001"] = finish_dn5(lines)

    # --- DATPREIS.001 ------------------------------------------------------
    lines = [dn5_header("20250301", "Preispflege", "gültig ab 01.03.2025")]
    for nr, pk, pe, price, rab, pairs in DN5_PRICES:
        pairs = list(pairs) + [("", "")] * (3 - len(pairs))
        fields = [nr, pk, pe, price, rab]
        for kind, value in pairs:
            fields += [kind, value]
        lines.append(rec("P", *fields))
    out["dn5/DATPREIS.001"] = finish_dn5(lines)
    return out


README_PICTURES = (
    "Bilder zum Katalog der Kelmora Installationsbedarf GmbH & Co. KG\r\n"
    "\r\n"
    "Die Produktfotos zu den Bildsätzen (G) der Datei DATANORM.001 stehen\r\n"
    "im Händlerbereich unter www.kelmora.example.de/bilder zum Herunterladen\r\n"
    "bereit. Sie sind aus Platzgründen nicht in diesem Archiv enthalten.\r\n"
)


def write_zip(path, members):
    """ZIP with deflated members and fixed dates, so that the archive is the
    same on every run."""
    with zipfile.ZipFile(path, "w") as zf:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2025, 2, 3, 8, 0, 0))
            info.create_system = 0   # MS-DOS, as written by the usual Windows tools
            if name.endswith("/"):
                info.external_attr = 0x10           # directory
                zf.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0x20           # archive bit
                zf.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED,
                            compresslevel=9)


def main():
    written = {}
    for rel, lines in list(dn4_files().items()) + list(dn4_files(alt=True).items()):
        written[rel] = write_file(os.path.join(HERE, rel), lines, "cp850")
    for rel, lines in dn5_files().items():
        written[rel] = write_file(os.path.join(HERE, rel), lines, "cp1252")

    write_zip(os.path.join(HERE, "dn5.zip"), [
        ("DATANORM.001", written["dn5/DATANORM.001"]),
        ("Bilder/", b""),
        ("Bilder/readme.txt", README_PICTURES.encode("cp1252")),
        ("DATPREIS.001", written["dn5/DATPREIS.001"]),
    ])

    for rel in sorted(written):
        print("%-20s %6d bytes" % (rel, len(written[rel])))
    print("%-20s %6d bytes" % ("dn5.zip", os.path.getsize(os.path.join(HERE, "dn5.zip"))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
