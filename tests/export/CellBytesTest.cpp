// SPDX-License-Identifier: MIT
// The cells as file bytes (TDnCellBytes) against CellValue: every column of every article of
// the examples and of a catalog of awkward values, in each coding, number format, price unit
// option and long-text mode; and the CSV and worksheet rows made from those bytes against the
// ones made from CellValue's texts.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <vector>

#include "TestCatalog.h"
#include "export/DnCellBytes.h"
#include "export/DnCsvWriter.h"
#include "export/DnExport.h"
#include "export/DnXlsxParts.h"
#include "infra/DnXmlWriter.h"
#include "model/DnCodepage.h"

namespace {

/// What the bytes of a cell must be: CellValue's text, with CR LF in the CSV Langtext, encoded.
QByteArray Expected(TDnCatalog& cat, const TDnArticle& a, TDnCol col, TDnCellCoding coding,
                    const TDnNumFmt& fmt, bool perUnit, TLangtextMode mode) {
  QString v = CellValue(cat, a, col, fmt, perUnit, mode);
  switch (coding) {
    case TDnCellCoding::ccUtf8:
    case TDnCellCoding::ccWin1252:
      if (col == TDnCol::dcLangtext && mode == TLangtextMode::lmLineBreaks)
        v.replace(u'\n', QStringLiteral("\r\n"));
      return coding == TDnCellCoding::ccUtf8 ? v.toUtf8() : EncodeWin1252(v);
    case TDnCellCoding::ccXml: {
      QString escaped;
      AppendXmlEscaped(escaped, v, kXlsxMaxCellChars);
      return escaped.toUtf8();
    }
  }
  return {};
}

/// Compares every cell of \a cat in every way the writers ask for it. Each article is asked
/// twice, so that the values kept by the cell writer are compared as well.
void CompareEveryCell(TDnCatalog& cat) {
  ASSERT_FALSE(cat.Articles.isEmpty());
  const TDnCellCoding codings[] = {TDnCellCoding::ccUtf8, TDnCellCoding::ccWin1252,
                                   TDnCellCoding::ccXml};
  const TDnNumFmt fmts[] = {kNumFmtInvariant, TDnNumFmt{u',', QChar()}};
  int compared = 0;
  for (TDnCellCoding coding : codings)
    for (const TDnNumFmt& fmt : fmts)
      for (bool perUnit : {false, true})
        for (TLangtextMode mode : {TLangtextMode::lmJoin, TLangtextMode::lmLineBreaks}) {
          const bool crLf = coding != TDnCellCoding::ccXml && mode == TLangtextMode::lmLineBreaks;
          TDnCellBytes cells(cat, coding, fmt, perUnit, mode, crLf);
          TDnByteBuf buf;
          for (int pass = 0; pass < 2; ++pass)
            for (const TDnArticle& a : cat.Articles)
              for (int c = 0; c < kDnColCount; ++c) {
                const TDnCol col = TDnCol(c);
                buf.Clear();
                buf.Put("x");  // something before, as in a row
                const bool has = cells.Append(buf, a, col);
                const QByteArray got(buf.Data() + 1, qsizetype(buf.Size() - 1));
                const QByteArray want = Expected(cat, a, col, coding, fmt, perUnit, mode);
                const bool wantHas = !CellValue(cat, a, col, fmt, perUnit, mode).isEmpty();
                if (got != want || has != wantHas) {
                  ADD_FAILURE() << "article " << cat.Str(a.ArtNr).toStdString() << ", column "
                                << ColumnKey(col).toStdString() << ", coding " << int(coding)
                                << ", decimal " << char(fmt.Decimal.unicode()) << ", per unit "
                                << perUnit << ", mode " << int(mode) << ": got \""
                                << got.toStdString() << "\" (" << has << "), want \""
                                << want.toStdString() << "\" (" << wantHas << ")";
                  return;
                }
                ++compared;
              }
        }
  EXPECT_GT(compared, 0);
}

/// A catalog of awkward values: quotes, delimiters, line breaks, outer blanks, umlauts,
/// characters that Windows-1252 lacks, markup and control characters, empty fields, prices
/// with and without price units, discounts of groups and of articles, group names, pictures.
void FeedAwkward(TDnCatalog& cat) {
  cat.Format = TDnFormat::dfDN5;
  Feed(cat, TDnFormat::dfDN5,
       {"R;R1;1;15,00;Rohr \"rabatt\"", "R;R2;2;0,85;Faktor & <mehr>", "R;R3;3;2,50;",
        "S;1;;Sanit\xC3\xA4r; Heizung", "S;1;20;Rohre, Fittings", "S;2;;\xCE\xA9hm-Teile",
        "G;N;B1;;;rohr \"1\";jpg", "T;N;K1;;1;Kunst-", "T;N;K1;;2;stoff \"weich\"",
        "T;N;K1;;3;  Zeile;drei  ", "T;N;K2;;1;\xCE\xA9 und \xE2\x82\xAC"});
  TDnSourceInfo src;
  const std::vector<std::vector<std::pair<int, const char*>>> articles = {
      {{3, "A1"},
       {4, "Rohr 1/2\""},
       {5, "DN 20; lang"},
       {6, "MTR"},
       {7, "2"},
       {8, "2"},
       {9, "1000,00"},
       {10, "R1"},
       {11, "1"},
       {12, "20"},
       {20, "B1"},
       {24, "K1"}},
      {{3, "A2"},
       {4, " Muffe \xC3\xA4\xC3\x9F"},
       {5,
        "Gr\xC3\xB6\xC3\x9F"
        "e "},
       {6, "Stk."},
       {9, "12,345"},
       {10, "R2"},
       {11, "2"},
       {12, "7"},
       {24, "K2"}},
      {{3, "A3"},
       {4, "\xCE\xA9-Widerstand"},
       {5, "a,b"},
       {6, "PCE"},
       {7, "3"},
       {9, "0,5"},
       {10, "R3"}},
      {{3, "A4"},
       {4,
        "Tag <b> & \x01"
        "co"},
       {5,
        "\xC2\x81"
        "C1"},
       {6, "m\xC2\xB2"}},
      {{3, "A5"}},
      {{3, "A6"},
       {4, "\xF0\x9F\x94\xA7 Werkzeug"},
       {5, "Ende \xE2\x80\x9Eok\xE2\x80\x9C"},
       {9, "99999999,99"},
       {10, "R9"}},
      {{3, "A7"}, {4, "Kurz"}, {9, "-3,50"}, {10, "R1"}, {12, "99"}},
  };
  for (const auto& fields : articles) {
    std::vector<std::pair<int, const char*>> all = {{1, "A"}, {2, "N"}};
    all.insert(all.end(), fields.begin(), fields.end());
    int count = 0;
    for (const auto& f : all) count = std::max(count, f.first);
    QStringList parts(count);
    for (const auto& f : all) parts[f.first - 1] = U(f.second);
    cat.ParseRecord(TDnFormat::dfDN5, parts.join(u';'), src);
  }
  Feed(cat, TDnFormat::dfDN5,
       {"P;A1;1;;1234,50;;1;10,00;2;0,85", "P;A1;4;;1500,00", "P;A2;2;;8,125",
        "P;A3;1;;100,00;;3;5,00", "P;A6;4;;0,0050"});
  // Halves of surrogate pairs on their own: at a field's end and start, and split between the
  // two short texts.
  QString lone = QStringLiteral("A;N;A9;x") + QChar(0xD83D) + QStringLiteral(";") + QChar(0xDD27) +
                 QStringLiteral("y;;;;;;;;;;;;;") + QChar(0xDC00) + QStringLiteral("z");
  cat.ParseRecord(TDnFormat::dfDN5, lone, src);
  // A text longer than a worksheet cell holds.
  cat.ParseRecord(TDnFormat::dfDN5,
                  QStringLiteral("A;N;A8;") + QString(40000, u'\u00E4') + QStringLiteral(";x"),
                  src);
}

TEST(CellBytesTest, ExamplesAsCellValue) {
  const char* sets[][4] = {
      {"dn4/DATANORM.001", "dn4/DATANORM.RAB", "dn4/DATANORM.WRG", "dn4/DATPREIS.001"},
      {"dn4-alt/DATANORM.001", "dn4-alt/DATANORM.RAB", "dn4-alt/DATANORM.WRG", nullptr},
      {"dn5/DATANORM.001", "dn5/DATPREIS.001", nullptr, nullptr},
      {"dn5.zip", nullptr, nullptr, nullptr},
  };
  for (const auto& set : sets) {
    QStringList files;
    for (const char* f : set)
      if (f) files << QStringLiteral(TESSARO_SOURCE_DIR "/examples/") + QString::fromUtf8(f);
    SCOPED_TRACE(files.join(u' ').toStdString());
    TDnCatalog cat;
    cat.LoadFiles(files, {});
    CompareEveryCell(cat);
  }
}

TEST(CellBytesTest, AwkwardValuesAsCellValue) {
  TDnCatalog cat;
  FeedAwkward(cat);
  ASSERT_EQ(cat.Articles.size(), 9);
  // The long text must really be longer than a cell, else the cut is not compared.
  ASSERT_GT(cat.Str(Art(cat, "A8").Kurztext1).size(), kXlsxMaxCellChars);
  CompareEveryCell(cat);
}

TEST(CellBytesTest, NumbersAsFormatDecimal) {
  const double values[] = {0, -0.004, 2.675, 1e21, 123456789.125, -1.5, 0.00005, 1e-300, 1.7e308};
  for (double v : values)
    for (QChar decimal : {QChar(u'.'), QChar(u',')}) {
      const TDnNumFmt fmt{decimal, QChar()};
      char buf[kDnNumberChars];
      const int n = FormatPriceChars(v, char(decimal.unicode()), buf);
      EXPECT_EQ(QString::fromLatin1(buf, n), FormatPrice(v, fmt)) << v;
      const int m = FormatDecimalChars(v, 0, 3, char(decimal.unicode()), buf);
      EXPECT_EQ(QString::fromLatin1(buf, m), FormatDecimal(v, 0, 3, fmt)) << v;
    }
}

/// The file as the writer wrote it from the bytes, against one put together from CsvField and
/// CellValue, for every delimiter, decimal sign, encoding and long-text mode.
TEST(CellBytesTest, CsvRowsAsCsvField) {
  TDnCatalog cat;
  FeedAwkward(cat);
  std::vector<const TDnArticle*> articles;
  for (const TDnArticle& a : cat.Articles) articles.push_back(&a);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (QChar delimiter : {QChar(u';'), QChar(u','), QChar(u'\t')})
    for (bool comma : {true, false})
      for (TCsvEncoding enc :
           {TCsvEncoding::ceUtf8Bom, TCsvEncoding::ceUtf8, TCsvEncoding::ceWin1252})
        for (TLangtextMode mode : {TLangtextMode::lmJoin, TLangtextMode::lmLineBreaks}) {
          TCsvOptions opt = TCsvOptions::Default();
          opt.FileFormat = TExportFormat::efCsv;
          opt.Cols.clear();
          for (int c = 0; c < kDnColCount; ++c) opt.Cols.push_back(TDnCol(c));
          opt.Delimiter = delimiter;
          opt.DecimalComma = comma;
          opt.Encoding = enc;
          opt.LangMode = mode;
          opt.Header = false;
          const QString path = dir.filePath(QStringLiteral("a.csv"));
          WriteCsv(cat, articles, path, opt);
          QFile f(path);
          ASSERT_TRUE(f.open(QIODevice::ReadOnly));
          const QByteArray got = f.readAll();

          const TDnNumFmt fmt{comma ? u',' : u'.', QChar()};
          QString text;
          for (const TDnArticle* a : articles) {
            for (size_t i = 0; i < opt.Cols.size(); ++i) {
              if (i > 0) text += delimiter;
              QString v = CellValue(cat, *a, opt.Cols[i], fmt, false, mode);
              QString field = CsvField(v, delimiter);
              if (opt.Cols[i] == TDnCol::dcLangtext && mode == TLangtextMode::lmLineBreaks)
                field.replace(u'\n', QStringLiteral("\r\n"));
              text += field;
            }
            text += QStringLiteral("\r\n");
          }
          QByteArray want = enc == TCsvEncoding::ceWin1252 ? EncodeWin1252(text) : text.toUtf8();
          if (enc == TCsvEncoding::ceUtf8Bom) want.prepend("\xEF\xBB\xBF");
          EXPECT_EQ(got, want) << "delimiter " << int(delimiter.unicode()) << ", comma " << comma
                               << ", encoding " << int(enc) << ", mode " << int(mode);
        }
}

/// The worksheet rows from the bytes against those of the XML writer, in both long-text modes
/// and with prices per unit.
TEST(CellBytesTest, SheetRowsAsXmlWriter) {
  TDnCatalog cat;
  FeedAwkward(cat);
  std::vector<const TDnArticle*> articles;
  for (const TDnArticle& a : cat.Articles) articles.push_back(&a);
  for (bool header : {true, false})
    for (bool perUnit : {false, true})
      for (TLangtextMode mode : {TLangtextMode::lmJoin, TLangtextMode::lmLineBreaks}) {
        TCsvOptions opt = TCsvOptions::Default();
        opt.Cols.clear();
        for (int c = 0; c < kDnColCount; ++c) opt.Cols.push_back(TDnCol(c));
        opt.Header = header;
        opt.PricePerUnit = perUnit;
        opt.LangMode = mode;
        // A sheet that starts at the second article, as the second sheet of a long export.
        const TDnSheetXml sheet(cat, articles, opt, 1, articles.size());
        TDnXmlWriter xml;
        sheet.Rows(xml, 1, articles.size());
        TDnByteBuf bytes;
        sheet.RowsUtf8(bytes, 1, articles.size());
        EXPECT_EQ(QByteArray(bytes.Data(), qsizetype(bytes.Size())), xml.Utf8())
            << "header " << header << ", per unit " << perUnit << ", mode " << int(mode);
      }
}

}  // namespace
