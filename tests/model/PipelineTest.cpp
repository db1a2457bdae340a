// SPDX-License-Identifier: MIT
// Reading a large input on two threads (lines split and decoded by a helper, applied in order by
// the reader) gives exactly what reading it line by line gives.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "TestText.h"
#include "infra/DnError.h"
#include "model/DnCatalog.h"
#include "model/DnReader.h"

namespace {

// Seventeen significant digits print a double precisely enough to tell any two different values
// apart, so a last-bit difference between the one-thread and two-thread reads shows in the dump
// instead of being rounded away.
QString Num(double v) { return QString::number(v, 'g', 17); }

/// Everything a load puts into a catalog, as text: two catalogs read alike dump alike.
QString Dump(const TDnCatalog& cat) {
  // The parts come in a fixed order: log, sources, counts, one line per article in catalog order,
  // then the hash-based tables. Article order is compared as it stands, since both reads must fill
  // the articles alike.
  QStringList out;
  out << cat.Log;
  // One line per source read, with its record count, the count taken from its end record and its
  // header value.
  for (const TDnSourceInfo& s : cat.Sources)
    out << QStringLiteral("src %1 %2 %3 %4 %5 %6 %7 %8 %9")
               .arg(s.Name, QString::number(int(s.Format)), QString::number(int(s.Codepage)),
                    s.Datum, s.Lieferant, s.Info, QString::number(s.Records),
                    QString::number(s.EndCount), QString::number(s.Header));
  out << QStringLiteral("counts %1 %2 %3 %4 %5 %6 %7 %8 %9")
             .arg(cat.CntPreise)
             .arg(cat.CntPreiseOhneArtikel)
             .arg(cat.CntRepaired)
             .arg(cat.CntDeleted)
             .arg(cat.CntTextLines)
             .arg(cat.CntRenamed)
             .arg(cat.CntStaffeln)
             .arg(cat.CntStaffelnOhneArtikel)
             .arg(cat.CntStaffelnOhnePreis);
  out << QStringLiteral("more %1 %2 %3 %4 %5 %6 %7")
             .arg(cat.CntStaffelnUngueltig)
             .arg(cat.CntMetall)
             .arg(cat.CntMetallUngueltig)
             .arg(int(cat.Format))
             .arg(cat.Lieferant, cat.Datum, cat.Waehrung);
  // Each article becomes one tab-joined line, so a difference points at a single article. String
  // fields are resolved through cat.Str, so the dump compares the texts themselves rather than the
  // values of their handles.
  for (const TDnArticle& a : cat.Articles) {
    QStringList f;
    for (TDnStr s : {a.ArtNr,        a.Kurztext1,  a.Kurztext2, a.Textkz,       a.ME,
                     a.PreisHinweis, a.RabGr,      a.HWG,       a.WG,           a.LangtextKey,
                     a.Matchcode,    a.AltKurz,    a.AltArtNr,  a.Katalogseite, a.EAN,
                     a.Anbindung,    a.Kostenart,  a.VPE,       a.Lager,        a.RefKurz,
                     a.Hersteller,   a.HerstArtNr, a.HerstTyp,  a.RefArtNr,     a.BildKey})
      f << cat.Str(s);
    // The Has flags are written apart from the prices, so a zero price and an absent one dump
    // differently.
    f << Num(a.Listenpreis) << Num(a.Nettopreis) << Num(a.UVP) << QString::number(a.PE)
      << QString::number(a.LastPK) << QString::number(a.KtJoin) << QString::number(a.HasListe)
      << QString::number(a.HasNetto) << QString::number(a.HasUVP);
    // Own text lines, discounts and Staffeln follow in the order the catalog returns them. Each
    // kind has its own letter prefix, so lists of different kinds cannot run together.
    for (const TDnDEntry& d : cat.DLines(a))
      f << QStringLiteral("D%1/%2/%3/%4")
               .arg(d.No)
               .arg(QChar(d.Kz))
               .arg(cat.Str(d.Key), cat.Str(d.Text));
    for (const TDnRabatt& r : cat.ArtRabatt(a)) f << QStringLiteral("R%1/%2").arg(r.Kz).arg(r.Wert);
    for (const TDnStaffel& s : cat.Staffeln(a))
      f << QStringLiteral("Z%1/%2/%3/%4/%5/%6/%7/%8/%9")
               .arg(QString::number(s.Nr), QString::number(s.Art), QString::number(s.Abschlag),
                    QString::number(s.Basis), QString::number(s.PE), Num(s.Wert), Num(s.Ab),
                    Num(s.Bis), s.Kurztext + u'|' + s.Langtext);
    // m is only read after Metall returned true, so an article without metal adds nothing here.
    TDnMetall m;
    if (cat.Metall(a, &m))
      f << QStringLiteral("M%1/%2/%3/%4").arg(m.Name, Num(m.Gewicht), Num(m.Basis)).arg(m.Menge);
    // The assembled text is included as well, so it must agree between both reads and not only its
    // parts.
    f << cat.Gesamttext(a);
    out << f.join(u'\t');
  }
  // false and true select the two kinds of block that Blocks keeps. Keys are sorted because the
  // map's own order need not match between two catalogs.
  for (bool insert : {false, true}) {
    QStringList keys = cat.Blocks(insert).keys();
    keys.sort();
    for (const QString& k : keys) out << k + u'=' + cat.BlockLines(insert, k).join(u'|');
  }
  // QHash iteration order depends on hashing and insertion history, so each table is dumped as
  // sorted key=value lines.
  auto dict = [&out](const QHash<QString, QString>& h) {
    QStringList lines;
    for (auto it = h.begin(); it != h.end(); ++it) lines << it.key() + u'=' + it.value();
    lines.sort();
    out << lines;
  };
  dict(cat.HWGNames());
  dict(cat.WGNames());
  dict(cat.Bilder());
  QStringList rab;
  // Discount groups are sorted the same way, with kind, value and text behind the key.
  const QHash<QString, TDnRabatt> groups = cat.RabattGroups();
  for (auto it = groups.begin(); it != groups.end(); ++it)
    rab << QStringLiteral("%1=%2/%3/%4").arg(it.key()).arg(it->Kz).arg(it->Wert).arg(it->Text);
  rab.sort();
  out << rab;
  QStringList renamed;
  // RenamedFrom pairs are written as key<value and sorted like the tables above.
  for (auto it = cat.RenamedFrom.begin(); it != cat.RenamedFrom.end(); ++it)
    renamed << it.key() + u'<' + it.value();
  renamed.sort();
  out << renamed;
  return out.join(u'\n');
}

// The result of one complete read: the dump and every progress value reported, in the order
// reported.
struct TRead {
  QString Dump;
  std::vector<int> Progress;
};

/// \a inputs read one after the other into a new catalog, on two threads from \a pipelineFrom
/// bytes on.
TRead ReadWith(const std::vector<std::pair<QString, QByteArray>>& inputs, qint64 pipelineFrom) {
  // A fresh catalog per call keeps the two reads from sharing any state. A threshold of
  // std::numeric_limits<qint64>::max() keeps every input on one thread, and 0 sends every input
  // through the helper thread.
  TDnCatalog cat;
  TDnReader reader(cat);
  reader.SetPipelineFrom(pipelineFrom);
  TRead r;
  // All inputs go to the same reader in order, each reporting progress from 0 to 100. Finish runs
  // once, after the last of them.
  for (const auto& [name, bytes] : inputs)
    reader.ReadSource(
        name, bytes, [&r](int p, const QString&) { r.Progress.push_back(p); }, 0, 100);
  reader.Finish();
  r.Dump = Dump(cat);
  return r;
}

// The size check keeps two empty dumps from passing as equal, because a catalog that read nothing
// would still match itself.
void ExpectSameBothWays(const std::vector<std::pair<QString, QByteArray>>& inputs) {
  const TRead one = ReadWith(inputs, std::numeric_limits<qint64>::max());
  const TRead two = ReadWith(inputs, 0);
  EXPECT_EQ(one.Dump, two.Dump);
  EXPECT_EQ(one.Progress, two.Progress);
  EXPECT_GT(one.Dump.size(), 100);
}

/// A version 5 catalog of \a n articles with texts, prices, Staffeln (read from their bytes and
/// not), metal, torn lines, lines without record type, deletes and renames: several batches of
/// the helper thread.
QByteArray Dn5(int n, const char* eol) {
  // The header's line end is rewritten to eol, so every line of the catalog ends alike: CR LF, LF
  // or CR alone. The supplier name carries non-ASCII bytes so that decoding is exercised.
  QByteArray d = "V;050;A;20240131;EUR;Testkatalog;Zeile 2;;Lieferant \x84\x94;\r\n";
  d.replace("\r\n", eol);
  auto line = [&](const QByteArray& s) { d += s + eol; };
  for (int i = 0; i < n; ++i) {
    // i % (n - 7) repeats the first seven numbers at the end: for n = 60, i = 53..59 give
    // ART-0..ART-6 a second time. n must be larger than 7.
    const QByteArray nr = "ART-" + QByteArray::number(i % (n - 7));  // a few articles twice
    line("A;N;" + nr + ";Kurz \x84\x81\xE1 " + QByteArray::number(i) + ";Zwei;St;1;0;" +
         QByteArray::number(100 + i) + ";RG" + QByteArray::number(i % 5) + ";H1;W" +
         QByteArray::number(i % 9) + ";MC;;;HERST;HNR;;400" + QByteArray::number(i) + ";;;;;;LT" +
         QByteArray::number(i % 50) + ";;1;;;");
    // The moduli of the special records all differ, so these records fall on varying articles and
    // combine in varying ways. i = 0 gets every one of them.
    if (i % 3 == 0) line("D;N;" + nr + ";1;F;Eigener Text " + QByteArray::number(i) + ";;");
    if (i % 4 == 0) {
      line("Z;N;" + nr + ";1;;Staffel;;1;;;;1250;;;10;99;");
      line("Z;N;" + nr + ";2;;Staffel;Lang;2;-;2;;500;;;100;0;");
    }
    if (i % 11 == 0) line("Z;L;" + nr + ";1;;;;;;;;;;;;;");            // the general way
    if (i % 13 == 0) line("Z;N;" + nr + ";3;3;CU;;;;;150;100;2,5;1");  // metal
    if (i % 17 == 0) line("Z;N;" + nr + ";4;;x;;7;;;;1;;;1;2;");       // bad kind
    if (i % 19 == 0) {
      // An article record broken over two lines. The second line starts with blanks and has no
      // record type, and the reader must join it back onto the first.
      line("A;N;TORN" + QByteArray::number(i) + ";Zerrissen;vor");
      line("  dem Ende;St;1;0;100;;;;;;;;;;;;;;;;;;;;;");
    }
    if (i % 23 == 0) line("  Zeile ohne Satzart " + QByteArray::number(i));
    // Deletes the article numbered i / 2, which may already be read or not yet. The B;A record on
    // the next line renames the current article.
    if (i % 29 == 0) line("B;L;ART-" + QByteArray::number(i / 2) + ";");
    if (i % 31 == 0) line("B;A;" + nr + ";NEU-" + QByteArray::number(i) + ";");
    if (i % 37 == 0) line("Q;N;unbekannt;");
    if (i % 41 == 0) line("");
    if (i % 50 == 0)
      line("T;N;LT" + QByteArray::number(i % 50) + ";;1;Langtext \x84 " + QByteArray::number(i));
    if (i % 43 == 0) line("P;A;" + nr + ";1;1;abc;RG1;1;5,5;;;;;");
    if (i % 47 == 0) {
      // Article numbers of digits only (kept in their handle), found by their records and
      // prices, and prices of articles that do not exist.
      const QByteArray digits = QByteArray::number(900000000 + i);
      line("A;N;" + digits + ";Nummer;;St;1;0;5;;;;;;;;;;;;;;;;;;;;;");
      line("D;N;" + digits + ";1;F;Text;;");
      // P records without a flag field: the article number follows P directly. The number with a 9
      // appended matches no article, and the next record's number is padded with blanks.
      line("P;" + digits + ";1;1;700;RG2;;;;;;");
      line("P;" + digits + "9;1;1;700;;;;;;;");
      line("P; " + nr + " ;1;1;800;;;;;;;");
    }
  }
  // Trailer: group names, one discount group and the end record carrying n.
  line("S;;H1;W1;Gruppe");
  line("S;;H1;;Hauptgruppe");
  line("R;N;RG1;1;1000;Rabatt");
  line("E;" + QByteArray::number(n));
  return d;
}

/// Records whose fields the helper thread splits and trims on its own: blanks, tabs and NBSP
/// (not a blank) around them, empty ones, a ';' at the end, multi-byte UTF-8 right at a ';',
/// numbers of 7, 8, 14 and 15 characters, records of every length around the 16 characters
/// the split looks at at once, one of hundreds of fields, and torn ones with blanks at the ends.
QByteArray Edges(bool utf8) {
  // The NBSP and the umlauts are given in the byte form of each encoding, so the same records
  // exercise both decoders.
  const QByteArray nbsp = utf8 ? "\xC2\xA0" : "\xFF";
  const QByteArray umlauts = utf8 ? "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x94\xA7" : "\x84\x94\x81";
  const QByteArray numbers[] = {
      "1234567",  "12345678", "12345678901234", "123456789012345", "123 456,7-8/9.",
      "1234567*", "4711"};
  QByteArray d = "V;050;A;20240131;EUR;Kanten;;;Lieferant " + umlauts + ";\n";
  for (int i = 0; i < 600; ++i) {
    const QByteArray nr = "E" + QByteArray::number(i);
    // pad has 0 to 3 blanks by i % 4, plus a tab whenever i % 3 == 0. For example, i = 3 gives
    // three blanks and a tab, and i = 4 gives nothing.
    const QByteArray pad = QByteArray(i % 4, ' ') + (i % 3 == 0 ? "\t" : "");
    const QByteArray number = numbers[i % 7];
    // In every odd-numbered record, the short text starts with the NBSP instead of pad, and that
    // NBSP must survive trimming. When i % 5 == 0, an extra ';' goes at the end.
    d += "A;N;" + pad + nr + pad + ";" + (i % 2 ? nbsp : pad) + "Kurz" + umlauts + ";" + umlauts +
         ";" + pad + "St;1;0;" + QByteArray::number(1000 + i) + pad + ";RG" +
         QByteArray::number(i % 3) + ";;;" + number + ";;;;;" + pad + number + nbsp + ";" + number +
         ";;;;;;;;1;;" + (i % 5 == 0 ? ";" : "") + "\n";
    // i % 37 x's shift the multi-byte umlauts to every position relative to the 16-byte windows of
    // the split.
    d += "D;N;" + nr + ";1;F;" + QByteArray(i % 37, 'x') + umlauts + ";" + pad + "\n";
    // Replacing each ';' by ";x" turns 300 separators into 300 fields of "x" after the article
    // number.
    if (i % 9 == 0) d += "A;N;" + nr + "W" + QByteArray(300, ';').replace(";", ";x") + "\n";
    if (i % 11 == 0)
      d += "A;N;T" + nr + ";Zerrissen " + nbsp + "  \n\t " + umlauts + "weiter ;St;1;0;100;;\n";
  }
  d += "E;1801\n";
  return d;
}

TEST(ReaderPipelineTest, SameCatalogLogAndProgressOnTwoThreads) {
  struct TCase {
    const char* What;
    std::vector<std::pair<QString, QByteArray>> Inputs;
  };
  // Version 4 input: a fixed-width header line and 6000 articles, with B records, occasional T and
  // P records and every 97th article repeated as A;X.
  QByteArray dn4 = "V 010124Testlieferant                                          \r\n";
  for (int i = 0; i < 6000; ++i) {
    const QByteArray nr = QByteArray::number(i);
    dn4 += "A;N;" + nr + ";00;Kurz " + nr + ";Zwei;1;0;ST;" + QByteArray::number(i * 3) +
           ";RG;H;K" + nr + "\r\n";
    dn4 += "B;N;" + nr + ";MC;;;1;150;250;;EAN;;W1;;;\r\n";
    if (i % 7 == 0) dn4 += "T;N;K" + nr + ";;1;;Text;2;;Mehr;\r\n";
    if (i % 5 == 0) dn4 += "P;A;" + nr + ";1;1234;1;10;;;;;;" + nr + "0;2;99;;;;;;\r\n";
    if (i % 97 == 0) dn4 += "A;X;" + nr + ";;X" + nr + ";\r\n";
  }
  // The Dn5 bytes are taken as Latin-1 and re-encoded as UTF-8 behind a byte order mark, giving
  // the same records in another encoding.
  QByteArray utf8 = "\xEF\xBB\xBF" + QString::fromLatin1(Dn5(3000, "\n")).toUtf8();
  QByteArray garbage = Dn5(2000, "\r");
  // Every 4099th byte from index 7 on is overwritten with i % 251. The stride is not a power of
  // two, so the damage lands at shifting places within lines and batches.
  for (qsizetype i = 7; i < garbage.size(); i += 4099) garbage[i] = char(i % 251);
  // The version 4 case reads its second input from the first P record of dn4 onward, so prices
  // arrive as a separate source for articles already read.
  const std::vector<TCase> cases = {
      {"one batch", {{U("DATANORM.001"), Dn5(60, "\r\n")}}},
      {"many batches, CR LF", {{U("DATANORM.001"), Dn5(8000, "\r\n")}}},
      {"LF, UTF-8 with BOM", {{U("DATANORM.001"), utf8}}},
      {"CR only, damaged bytes", {{U("DATANORM.001"), garbage}}},
      {"version 4, two inputs",
       {{U("DATANORM.001"), dn4}, {U("DATPREIS.001"), dn4.mid(dn4.indexOf("P;"))}}},
      {"no header, first lines without type",
       {{U("X.001"), "Kopf ohne Satzart\n  weiter\nA;N;1;a\nb;c\n" + Dn5(500, "\n")}}},
      {"fields with blanks around them, code page 850", {{U("DATANORM.001"), Edges(false)}}},
      {"fields with blanks around them, UTF-8", {{U("DATANORM.001"), Edges(true)}}},
      {"empty", {{U("E.001"), QByteArray()}}},
      {"blank lines only", {{U("B.001"), QByteArray("\n \r\n\x1A")}}},
  };
  // Each case is read once on one thread and once through the helper. SCOPED_TRACE names the case
  // that fails.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TRead one = ReadWith(c.Inputs, std::numeric_limits<qint64>::max());
    const TRead two = ReadWith(c.Inputs, 0);
    EXPECT_EQ(one.Dump, two.Dump);
    EXPECT_EQ(one.Progress, two.Progress);
  }
  // The cases reach what they are meant to.
  const TRead big = ReadWith(cases[1].Inputs, 0);
  EXPECT_TRUE(big.Dump.contains(u"insgesamt 770 zerrissene S\u00E4tze repariert")) << "repairs";
  EXPECT_TRUE(ReadWith(cases[5].Inputs, 0).Dump.contains(u"Zeile ohne Satzart")) << "no type";
  EXPECT_TRUE(big.Dump.contains(u"nicht ausgewertet")) << "bad Staffeln";
  EXPECT_TRUE(big.Dump.contains(u"Preiss\u00E4tze ohne passenden Artikel")) << "prices";
  // (128 << 10) is 131072, so the input must exceed 262144 bytes, the size the message ties to
  // several batches.
  EXPECT_GT(cases[1].Inputs[0].second.size(), 2 * (128 << 10)) << "several batches";
  const QString edges = ReadWith(cases[7].Inputs, 0).Dump;
  // The tab after the last umlaut is the dump's field separator. This matches the short text of an
  // odd-numbered record whose leading NBSP was kept while its umlauts were decoded as UTF-8.
  EXPECT_TRUE(edges.contains(u"\u00A0Kurz\u00E4\u20AC\U0001F527\t")) << "NBSP kept, UTF-8";
  // At the tear, the two blanks, the line break and the tab plus blank collapse into a single
  // blank, while the NBSP before them stays.
  EXPECT_TRUE(edges.contains(u"Zerrissen \u00A0 \u00E4")) << "torn";
}

TEST(ReaderPipelineTest, RealCatalogsAlike) {
  // Walks every file below the data directory, subdirectories included. Each file becomes its own
  // single-input catalog under its own file name.
  QDirIterator it(QStringLiteral(TESSARO_REALDATA_DIR "/datanorm"), QDir::Files,
                  QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ExpectSameBothWays({{QFileInfo(path).fileName(), f.readAll()}});
    ++files;
  }
  // The skip comes after the loop, so every file found is still checked, and a missing directory
  // ends the test as skipped rather than passed.
  if (files == 0) GTEST_SKIP() << "real catalogs not found beside the project";
}

TEST(ReaderPipelineTest, StopInTheMiddleEndsTheHelperAndKeepsTheError) {
  // The window cancels by throwing from the progress; an error while applying ends the same
  // way. The helper thread must be stopped and the exception arrive unchanged.
  const QByteArray data = Dn5(8000, "\n");
  // A complete one-thread read without a progress callback gives the article count that a stopped
  // read must stay below.
  TDnCatalog whole;
  whole.ReadSource(U("DATANORM.001"), data, nullptr, 0, 100);
  // Stops near the start, the middle and the end of the progress range.
  for (int at : {1, 50, 99}) {
    SCOPED_TRACE(at);
    TDnCatalog cat;
    TDnReader reader(cat);
    reader.SetPipelineFrom(0);
    EXPECT_THROW(reader.ReadSource(
                     U("DATANORM.001"), data,
                     [at](int p, const QString&) {
                       // Throws as soon as the reported progress reaches at, ending the read from
                       // inside the callback.
                       if (p >= at) throw TDnCancelled();
                     },
                     0, 100),
                 TDnCancelled);
    // Fewer articles than the full read shows the stop cut the read short, rather than the throw
    // arriving after all records were applied.
    EXPECT_LT(cat.Articles.size(), whole.Articles.size());
  }
}

}  // namespace
