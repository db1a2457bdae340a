// SPDX-License-Identifier: MIT
// What the window shows without being a window: detail texts, the summary line, search texts
// and the background load with its progress.
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "TestCatalog.h"
#include "export/DnExport.h"
#include "infra/DnError.h"
#include "logic/DnBrowser.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"

namespace {

/// The article \a nr, or null (failing the test) when it is missing.
const TDnArticle* Find(const TDnCatalog& cat, const char* nr) {
  const TDnArticle* a = cat.FindArticle(U(nr));
  EXPECT_NE(a, nullptr) << "no article " << nr;
  return a;
}

// --- detail texts ------------------------------------------------------------------------------

TEST(DetailTextsTest, NoArticleGivesThreeEmptyTexts) {
  TDnCatalog cat;
  const TDnDetailTexts d = DetailTexts(cat, nullptr);
  EXPECT_TRUE(d.Head.isEmpty());
  EXPECT_TRUE(d.Info.isEmpty());
  EXPECT_TRUE(d.Staffeln.isEmpty());
  EXPECT_TRUE(d.Memo.isEmpty());
}

TEST(DetailTextsTest, HeadShowsNumberAndShortText) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5,
       {"A;N;1;Müller & Söhne;Rohr", "A;N;2", "A;N;3;;Nur Zeile 2",
        "A;N;4;Kunststoff-Abflussrohr HT mit Steckmuffe;n DN 50"});
  // Each article comes as one DATANORM 5 A record: number, then the two short-text lines. The head
  // puts an en dash between number and text, and the text comes back with every "&" doubled.
  // Article 1 joins its two lines with a blank. Article 2 has no text but keeps the dash and its
  // blanks. Article 4 gets no blank between its lines: "Steckmuffe" plus "n DN 50" reads as
  // "Steckmuffen DN 50".
  const struct {
    const char* Nr;
    const char* Head;
  } cases[] = {
      {"1", "1  –  Müller && Söhne Rohr"},
      {"2", "2  –  "},
      {"3", "3  –  Nur Zeile 2"},
      {"4", "4  –  Kunststoff-Abflussrohr HT mit Steckmuffen DN 50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Nr);
    // SCOPED_TRACE tags any failure with the article number, so one failing case does not hide
    // which one it was.
    EXPECT_EQ(DetailTexts(cat, Find(cat, c.Nr)).Head, U(c.Head));
  }
}

// One InfoLineParts scenario: the records fed for article "1" after the shared discount and group
// records, and the Info text they must give.
struct TInfoCase {
  const char* Name;
  std::vector<const char*> Lines;  // DATANORM 5 records for article "1"
  const char* Info;
};

TEST(DetailTextsTest, InfoLineParts) {
  // DATANORM 5: A;flag;nr;kt1;kt2;me;pk;pe;price;rabgr;hwg;wg, P;nr;pk;pe;price;rabgr;pairs.
  const TInfoCase cases[] = {
      {"nothing to show", {"A;N;1;Rohr"}, ""},
      {"list price for 100 units",
       {"A;N;1;;;MTR;1;2;1234,50"},
       "Listenpreis 1.234,50 EUR je 100 m"},
      {"net price for one unit",
       {"A;N;1;;;Stk;2;;12,00"},
       "Nettopreis 12,00 EUR je Stück  ·  EK 12,00 EUR"},
      {"empty unit keeps the trailing blank", {"A;N;1;;;;1;;5,00"}, "Listenpreis 5,00 EUR je "},
      {"price for 1000 with unknown unit",
       {"A;N;1;;;Bogen;1;1000;5,00"},
       "Listenpreis 5,00 EUR je 1000 Bogen"},
      {"price rounded to cents, grouped thousands",
       {"A;N;1;;;Stk;1;;1234567,891"},
       "Listenpreis 1.234.567,89 EUR je Stück"},
      {"negative price", {"A;N;1;;;Stk;1;;-1234,5"}, "Listenpreis -1.234,50 EUR je Stück"},
      {"recommended price", {"A;N;1;;;Stk", "P;1;4;;99,90"}, "UVP 99,90 EUR je Stück"},
      {"all three prices in order",
       {"A;N;1;;;Stk;1;;100,00", "P;1;4;;120,00", "P;1;2;;80,00"},
       "Listenpreis 100,00 EUR je Stück  ·  Nettopreis 80,00 EUR je Stück  ·  UVP 120,00 EUR "
       "je Stück  ·  EK 80,00 EUR"},
      {"price on request", {"A;N;1;;;Stk;9;;0"}, "Preis auf Anfrage"},
      {"works price",
       {"A;N;1;;;Stk;3;;20,00"},
       "Nettopreis 20,00 EUR je Stück  ·  Werkspreis  ·  EK 20,00 EUR"},
      {"own discounts",
       {"A;N;1;;;Stk;1;;100,00;R1", "P;1;1;;100,00;;1;10,00;2;0,85"},
       "Listenpreis 100,00 EUR je Stück  ·  Artikelrabatt 10,00 % / x 0,850  ·  EK 76,50 EUR"},
      {"known discount group",
       {"A;N;1;;;Stk;1;;100,00;R1"},
       "Listenpreis 100,00 EUR je Stück  ·  Rabattgruppe R1 (15,00 %)  ·  EK 85,00 EUR"},
      // Why discount and purchase price are missing.
      {"unknown discount group",
       {"A;N;1;;;;;;;R7"},
       "Rabattgruppe R7 \u2013 nicht in der Rabattdatei"},
      {"unknown discount group with a list price",
       {"A;N;1;;;Stk;1;;100,00;SO1"},
       "Listenpreis 100,00 EUR je St\u00FCck  \u00B7  Rabattgruppe SO1 \u2013 nicht in der "
       "Rabattdatei"},
      {"purchase price for 100 units has no unit suffix",
       {"A;N;1;;;MTR;1;2;100,00;R1"},
       "Listenpreis 100,00 EUR je 100 m  ·  Rabattgruppe R1 (15,00 %)  ·  EK 85,00 EUR"},
      {"main group and unnamed group", {"A;N;1;;;;;;;;1;20"}, "Warengruppe 1 20 Sanitär"},
      {"named group", {"A;N;1;;;;;;;;1;30"}, "Warengruppe 1 30 Fittings"},
      {"main group only", {"A;N;1;;;;;;;;1"}, "Warengruppe 1 Sanitär"},
      {"group only", {"A;N;1;;;;;;;;;30"}, "Warengruppe 30 Fittings"},
      {"no group names", {"A;N;1;;;;;;;;5;6"}, "Warengruppe 5 6"},
  };
  // Each case gets a fresh catalog on the same base: discount group R1 at 15 %, main group 1 named
  // "Sanitär", and its group 30 named "Fittings". Price key 1 reads as Listenpreis, 2 as
  // Nettopreis with an equal EK, 3 adds "Werkspreis", and 9 gives "Preis auf Anfrage". A P record
  // with key 4 is the UVP. Price unit 2 shows "je 100", 1000 shows "je 1000", and an empty unit
  // means one piece.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnCatalog cat;
    cat.Format = TDnFormat::dfDN5;
    Feed(cat, TDnFormat::dfDN5, {"R;R1;1;15,00;Gruppe", "S;1;;Sanitär", "S;1;30;Fittings"});
    // The case's records come after the R and S records, so the discount group and group names are
    // already known when the article is read.
    Feed(cat, TDnFormat::dfDN5, c.Lines);
    // Worked example, "own discounts": 100,00 less 10 %, then times 0,85, gives 100 × 0,90 × 0,85
    // = 76,50 as EK. With group R1 instead, EK is 100 × 0,85 = 85,00. In the group cases the
    // group's own name wins, with the main group's name used when the group has none.
    EXPECT_EQ(DetailTexts(cat, Find(cat, "1")).Info, U(c.Info));
  }
}

TEST(DetailTextsTest, InfoLineMakerEanAndPicture) {
  const struct {
    const char* Name;
    const char* Maker;
    const char* MakerNr;
    const char* Type;
    const char* Ean;
    const char* Bild;
    const char* Info;
  } cases[] = {
      {"maker, number and type", "ACME", "4711", "XL", "", "", "Hersteller ACME 4711 (XL)"},
      {"type only", "", "", "XL", "", "", "Hersteller (XL)"},
      {"maker only", "ACME", "", "", "", "", "Hersteller ACME"},
      {"number only", "", "4711", "", "", "", "Hersteller 4711"},
      {"ampersand doubled", "Meier & Co", "", "", "", "", "Hersteller Meier && Co"},
      {"EAN", "", "", "", "4006381333931", "", "EAN 4006381333931"},
      {"picture", "", "", "", "", "B1", "Bild rohr.jpg"},
      {"unknown picture key", "", "", "", "", "B9", ""},
      {"order EAN, maker, picture", "ACME", "", "", "4006381333931", "B1",
       "EAN 4006381333931  ·  Hersteller ACME  ·  Bild rohr.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnCatalog cat;
    // The G record registers picture key B1 as "rohr.jpg". The key B9 has no such record and so
    // adds no picture part.
    Feed(cat, TDnFormat::dfDN5, {"G;N;B1;;;rohr;jpg"});
    TDnSourceInfo src;
    // The article record is built from numbered fields. Fields 16 to 20 carry maker, maker number,
    // type, EAN and picture key, each left empty where the case gives "".
    cat.ParseRecord(TDnFormat::dfDN5,
                    Rec({{1, "A"},
                         {2, "N"},
                         {3, "1"},
                         {16, c.Maker},
                         {17, c.MakerNr},
                         {18, c.Type},
                         {19, c.Ean},
                         {20, c.Bild}}),
                    src);
    // Parts come in the order EAN, maker, picture, separated by a middle dot between two blanks. A
    // type alone still gives "Hersteller (XL)", and the maker text has its "&" doubled.
    EXPECT_EQ(DetailTexts(cat, Find(cat, "1")).Info, U(c.Info));
  }
}

TEST(DetailTextsTest, InfoLineUsesCatalogCurrency) {
  TDnCatalog cat;
  // DATANORM 5 header: V;…;…;date;currency.
  Feed(cat, TDnFormat::dfDN5, {"V;050;;20240131;CHF", "A;N;1;;;Stk;1;;1,00;R1", "R;R1;1;50,00;X"});
  // The currency comes from the V record's fifth field and replaces EUR everywhere. The R record
  // follows the A record and still applies: 50 % off 1,00 gives an EK of 0,50 CHF.
  EXPECT_EQ(DetailTexts(cat, Find(cat, "1")).Info,
            U("Listenpreis 1,00 CHF je Stück  ·  Rabattgruppe R1 (50,00 %)  ·  EK 0,50 CHF"));
}

TEST(DetailTextsTest, StepsOneLineEachWithTheirDifferenceToTheBasePrice) {
  TDnCatalog cat;
  // The shape of a real roofing catalog: a net price per m² and three quantity steps.
  Feed(cat, TDnFormat::dfDN5,
       {"A;N;4711;Dachbahn;;MTK;2;1;894",
        "Z;N;4711;01;1;Staffelpr. 45 bis 899;Staffelpr. 45 bis 899;1;+;2;1;626;;1;45;899;",
        "Z;N;4711;02;1;Staffelpr. 900 bis 1799;Staffelpr. 900 bis 1799;1;+;2;1;581;;1;900;1799;",
        "Z;N;4711;03;1;Staffelpr. ab 1800;Staffelpr. ab 1800;1;+;2;1;536;;1;1800;99999999;",
        "Z;N;4711;04;1;Rabatt;;3;-;1;;250;;1;100;;", "Z;N;4711;05;1;;;2;+;2;1;45;;1;;44;",
        "A;N;2;Kabel;;MTR;1;2;12000", "Z;N;2;1;1;;;1;+;1;1;100;;1;500;;",
        "A;N;3;Ohne;;Stk;1;1;100"});
  // Prices without a decimal comma read as cents. The net price 894 is 8,94 EUR per m². Step 626
  // is 6,26, and 6,26 / 8,94 − 1 ≈ −30,0 %. The surcharge 45 is +0,45 EUR, about +5,0 % of 8,94.
  // The discount value 250 reads as 2,50 %. The upper bound 99999999 counts as open-ended, hence
  // "ab 1.800 m²".
  EXPECT_EQ(DetailTexts(cat, Find(cat, "4711")).Staffeln,
            U("Staffelpreis ab 45 bis 899 m²: 6,26 EUR je m² (−30,0 % zum Nettopreis)\n"
              "Staffelpreis ab 900 bis 1.799 m²: 5,81 EUR je m² (−35,0 % zum Nettopreis)\n"
              "Staffelpreis ab 1.800 m²: 5,36 EUR je m² (−40,0 % zum Nettopreis)\n"
              "Abschlag ab 100 m²: −2,50 % auf Listenpreis\n"
              "Zuschlag bis 44 m²: +0,45 EUR je m² auf Nettopreis (+5,0 %)"));
  // Price per 100 m: the step's price per 1 m is shown per 100 m like the price line.
  EXPECT_EQ(DetailTexts(cat, Find(cat, "2")).Staffeln,
            U("Staffelpreis ab 500 m: 100,00 EUR je 100 m (−16,7 % zum Listenpreis)"));
  // An article without Z records has no step lines at all.
  EXPECT_TRUE(DetailTexts(cat, Find(cat, "3")).Staffeln.isEmpty());
}

TEST(DetailTextsTest, StepsOfPriceZeroAreNoPrices) {
  // tests/data/steps/: the shape of a real roofing catalog, whose software fills unused step
  // slots with "0 bis 99999998" at price 0: after real steps, alone, before a real step, and
  // as a discount.
  TDnLoadResult r =
      LoadCatalog({QStringLiteral(TESSARO_SOURCE_DIR "/tests/data/steps/DATANORM.001")}, nullptr);
  // The error must be empty before Cat is dereferenced on the next line.
  ASSERT_EQ(r.Err, QString());
  TDnCatalog& cat = *r.Cat;
  const struct {
    const char* ArtNr;
    const char* Detail;
    const char* Column;  // as the table shows it
  } cases[] = {
      {"2OM330P",
       "Staffelpreis ab 750 bis 1.499 m²: 3,99 EUR je m² (−30,0 % zum Nettopreis)\n"
       "Staffelpreis ab 1.500 m²: 3,68 EUR je m² (−35,4 % zum Nettopreis)",
       "ab 750 m²: 3,99 · ab 1.500 m²: 3,68"},
      {"2OM450P", "", ""},
      {"2OM520P", "Staffelpreis ab 1.800 m²: 7,45 EUR je m² (−9,1 % zum Nettopreis)",
       "ab 1.800 m²: 7,45"},
      {"2OM600P", "Abschlag ab 1.000 Stück: −5,00 % auf Listenpreis", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ArtNr);
    const TDnArticle& a = Art(cat, c.ArtNr);
    EXPECT_EQ(DetailTexts(cat, &a).Staffeln, U(c.Detail));
    // The table column is the short form. It lists only price steps, so the discount of 2OM600P
    // shows in the details but leaves the column empty. 2OM450P, whose only step is priced 0,
    // shows nothing in either.
    EXPECT_EQ(
        CellValue(cat, a, TDnCol::dcStaffelpreise, kNumFmtDE, false, TLangtextMode::lmLineBreaks),
        U(c.Column));
  }
  // The skipped zero-price step records are not logged one by one. They are summed into a single
  // log line that counts all four.
  EXPECT_EQ(cat.Log.filter(U("ohne Preis")),
            QStringList(U("4 Staffelsätze ohne Preis (Wert 0) übergangen")));
}

TEST(DetailTextsTest, ManyStepsEndWithHowManyMore) {
  TDnCatalog cat;
  TDnSourceInfo src;
  cat.ParseRecord(TDnFormat::dfDN5, U("A;N;1;Schraube;;Stk;1;1;100"), src);
  // Three steps more than the detail limit, so the overflow line must say exactly 3.
  const int count = kDetailMaxStaffeln + 3;
  for (int i = 1; i <= count; ++i)
    cat.ParseRecord(TDnFormat::dfDN5, QStringLiteral("Z;N;1;%1;1;;;1;+;1;1;90;;1;%1;;").arg(i),
                    src);
  const QStringList lines = DetailTexts(cat, Find(cat, "1")).Staffeln.split(u'\n');
  // The limit's worth of step lines plus one closing line for the rest.
  ASSERT_EQ(lines.size(), kDetailMaxStaffeln + 1);
  EXPECT_EQ(lines.front(),
            U("Staffelpreis ab 1 Stück: 0,90 EUR je Stück (−10,0 % zum Listenpreis)"));
  EXPECT_EQ(lines.back(), U("… 3 weitere Staffeln"));
}

TEST(DetailTextsTest, MemoShowsLongTextWithCrLf) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5,
       {"T;N;K1;;1;Erste Zeile", "T;N;K1;;2;Zweite & letzte", "D;N;2;1;;-;", "A;N;3"});
  TDnSourceInfo src;
  // Field 24 links article 1 to the long-text key K1, whose two T records form its memo.
  cat.ParseRecord(TDnFormat::dfDN5, Rec({{1, "A"}, {2, "N"}, {3, "1"}, {24, "K1"}}), src);
  // The memo joins long-text lines with CR LF and leaves "&" single, unlike Head and Info.
  EXPECT_EQ(DetailTexts(cat, Find(cat, "1")).Memo,
            QStringLiteral("Erste Zeile\r\nZweite & letzte"));
  // Articles 2 and 3 both get the placeholder text rather than an empty memo.
  EXPECT_EQ(DetailTexts(cat, Find(cat, "2")).Memo, QStringLiteral("(kein Langtext)"));
  EXPECT_EQ(DetailTexts(cat, Find(cat, "3")).Memo, QStringLiteral("(kein Langtext)"));
}

TEST(DetailTextsTest, EscapeAmpDoublesEveryAmpersand) {
  // Each ampersand is doubled on its own, so "&&" becomes four and a trailing "&" two.
  EXPECT_EQ(EscapeAmp(QStringLiteral("a&b&&c&")), QStringLiteral("a&&b&&&&c&&"));
  EXPECT_EQ(EscapeAmp(QString()), QString());
  EXPECT_EQ(EscapeAmp(U("Müller")), U("Müller"));
}

// --- summary line ---------------------------------------------------------------------------

TEST(InfoLineTest, SummarisesCatalog) {
  TDnCatalog cat;
  cat.Format = TDnFormat::dfDN5;
  cat.Lieferant = QStringLiteral("Muster & Co");
  cat.Datum = QStringLiteral("31.01.2024");
  Feed(cat, TDnFormat::dfDN5,
       {"A;N;1;Rohr", "D;N;2;1;;Text;", "A;N;3", "S;1;;Sanitär", "S;1;20;Rohre",
        "R;R1;1;10,00;Eins", "R;R2;1;5,00;Zwei"});
  TDnSourceInfo src;
  // Field 24 gives article 1 the key K9 although no T record carries it, and the expected summary
  // counts 2 articles with long text.
  cat.ParseRecord(TDnFormat::dfDN5, Rec({{1, "A"}, {2, "N"}, {3, "1"}, {24, "K9"}}), src);
  // Parts are joined by a middle dot between two blanks. The supplier's "&" stays single here.
  EXPECT_EQ(InfoLine(cat), U("DATANORM 5  ·  Muster & Co  ·  Stand 31.01.2024  ·  3 Artikel, "
                             "2 mit Langtext, 3 Warengruppen, 2 Rabattgruppen"));

  // Only prices whose article exists are counted: the P record for article 9 finds no article, so
  // the summary says 2.
  Feed(cat, TDnFormat::dfDN5, {"P;1;1;;5,00", "P;3;1;;6,00", "P;9;1;;7,00"});
  EXPECT_EQ(InfoLine(cat), U("DATANORM 5  ·  Muster & Co  ·  Stand 31.01.2024  ·  3 Artikel, "
                             "2 mit Langtext, 3 Warengruppen, 2 Rabattgruppen, 2 Preise aus "
                             "Preispflege"));
  cat.CntRepaired = 4;
  // A nonzero CntRepaired adds the repaired-records part at the end.
  EXPECT_TRUE(InfoLine(cat).endsWith(U(", 2 Preise aus Preispflege, 4 defekte Sätze repariert")));
  cat.CntPreise = 0;
  // With CntPreise back at zero, the price-maintenance part is left out entirely and the repaired
  // part follows the discount groups.
  EXPECT_TRUE(InfoLine(cat).endsWith(U("2 Rabattgruppen, 4 defekte Sätze repariert")));
}

TEST(InfoLineTest, OneInTheSingularAndThousandsGrouped) {
  TDnCatalog cat;
  cat.Format = TDnFormat::dfDN5;
  std::vector<QString> lines;
  // 1500 articles, each with main group 1 and group 2.
  for (int i = 0; i < 1500; ++i) lines.push_back(QStringLiteral("A;N;%1;Rohr;;;;;;;1;2").arg(i));
  for (const QString& l : lines) {
    TDnSourceInfo src;
    cat.ParseRecord(TDnFormat::dfDN5, l, src);
  }
  Feed(cat, TDnFormat::dfDN5, {"S;1;;Rohre", "R;R1;1;10,00;Eins"});
  cat.CntPreise = 1;
  cat.CntRepaired = 1;
  // A count of 1 takes the singular word ("Warengruppe", "Preis", "defekter Satz"). Counts of 1000
  // and up get a thousands point, as in "1.500".
  EXPECT_EQ(InfoLine(cat), U("DATANORM 5  \u00B7  1.500 Artikel, 0 mit Langtext, 1 Warengruppe, "
                             "1 Rabattgruppe, 1 Preis aus Preispflege, 1 defekter Satz repariert"));
  cat.CntPreise = 2500;
  cat.CntRepaired = 1000;
  EXPECT_TRUE(
      InfoLine(cat).endsWith(U("2.500 Preise aus Preispflege, 1.000 defekte S\u00E4tze "
                               "repariert")));
}

TEST(InfoLineTest, CountsLongTextsOfALongCatalogInBothHalves) {
  // A long catalog is counted in two halves at once: articles with a long-text key or own
  // lines at both ends and on both sides of the cut between the halves.
  constexpr int kCount = 70000;
  TDnCatalog cat;
  TDnSourceInfo src;
  for (int i = 0; i < kCount; ++i) {
    const QByteArray nr = QByteArray::number(i), key = "T" + nr;
    // Keys go on the first article, on 34999 (the last of the first half) and on the last article,
    // which together cover both ends and one side of the cut.
    const bool withKey = i == 0 || i == kCount / 2 - 1 || i == kCount - 1;
    cat.ParseRecord(TDnFormat::dfDN5,
                    withKey ? Rec({{1, "A"}, {2, "N"}, {3, nr.constData()}, {24, key.constData()}})
                            : Rec({{1, "A"}, {2, "N"}, {3, nr.constData()}}),
                    src);
  }
  EXPECT_EQ(CountWithLangtext(cat), 3);
  // The D records add own lines to 35000, the first article of the second half, and to 1, near the
  // front.
  Feed(cat, TDnFormat::dfDN5, {"D;N;35000;1;;Text;", "D;N;1;1;;Text;"});
  EXPECT_EQ(CountWithLangtext(cat), 5);
  EXPECT_TRUE(InfoLine(cat).contains(U("70.000 Artikel, 5 mit Langtext")));
}

TEST(InfoLineTest, EmptyCatalog) {
  TDnCatalog cat;
  // Without a format the version number is dropped. Without a supplier and date those parts
  // vanish, but all four counts still show as 0.
  EXPECT_EQ(InfoLine(cat), U("DATANORM  ·  0 Artikel, 0 mit Langtext, 0 Warengruppen, "
                             "0 Rabattgruppen"));
}

TEST(InfoLineTest, LeavesOutWhatTheHeaderDoesNotGive) {
  const struct {
    const char* Lieferant;
    const char* Datum;
    const char* Expected;
  } cases[] = {
      {"Muster GmbH", "31.01.2024",
       "DATANORM 4  ·  Muster GmbH  ·  Stand 31.01.2024  ·  1 Artikel, 0 mit Langtext, "
       "0 Warengruppen, 0 Rabattgruppen"},
      {"", "31.01.2024",
       "DATANORM 4  ·  Stand 31.01.2024  ·  1 Artikel, 0 mit Langtext, 0 Warengruppen, "
       "0 Rabattgruppen"},
      {"Muster GmbH", "",
       "DATANORM 4  ·  Muster GmbH  ·  1 Artikel, 0 mit Langtext, 0 Warengruppen, "
       "0 Rabattgruppen"},
      {"  ", " ", "DATANORM 4  ·  1 Artikel, 0 mit Langtext, 0 Warengruppen, 0 Rabattgruppen"},
  };
  // Each case sets Lieferant and Datum on a fresh DATANORM 4 catalog with one article. Texts of
  // blanks only are left out just like empty ones.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    TDnCatalog cat;
    cat.Format = TDnFormat::dfDN4;
    cat.Lieferant = U(c.Lieferant);
    cat.Datum = U(c.Datum);
    Feed(cat, TDnFormat::dfDN4, {"A;N;1"});
    EXPECT_EQ(InfoLine(cat), U(c.Expected));
  }
}

TEST(CaptionTest, SupplierOrElseTheFirstFilesName) {
  const struct {
    const char* Lieferant;
    std::vector<const char*> Sources;
    const char* Expected;
  } cases[] = {
      {"Muster & Co", {"DATANORM.001"}, "Tessaro – Muster & Co"},
      {"", {"DATANORM.001", "DATPREIS.001"}, "Tessaro – DATANORM.001"},
      {" ", {"kat.zip › DATANORM.001"}, "Tessaro – kat.zip › DATANORM.001"},
      {"Aktion %1", {}, "Tessaro – Aktion %1"},
      {"", {}, "Tessaro"},
  };
  // A supplier of blanks falls back to the first source's name. "%1" is kept literally, not used
  // as a placeholder. With neither supplier nor source, the caption is the bare "Tessaro".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    TDnCatalog cat;
    cat.Lieferant = U(c.Lieferant);
    for (const char* name : c.Sources) {
      TDnSourceInfo src;
      src.Name = U(name);
      cat.Sources << src;
    }
    EXPECT_EQ(CaptionLine(cat), U(c.Expected));
  }
  // The browser shows the loaded catalog's caption, and "Tessaro" before the first load.
  TDnBrowser b;
  EXPECT_EQ(b.CaptionText(), U("Tessaro"));
  TDnLoadResult r;
  r.Cat = std::make_unique<TDnCatalog>();
  TDnSourceInfo src;
  src.Name = U("DATANORM.001");
  r.Cat->Sources << src;
  // TakeLoad receives the load result by move. From then on the caption follows the taken catalog.
  b.TakeLoad(std::move(r));
  EXPECT_EQ(b.CaptionText(), U("Tessaro – DATANORM.001"));
}

TEST(InfoLineTest, PercentSignsInHeaderTextsStayAsTheyAre) {
  TDnCatalog cat;
  cat.Format = TDnFormat::dfDN4;
  cat.Lieferant = QStringLiteral("Aktion %1 bis %2");
  cat.Datum = QStringLiteral("%4");
  // The summary names the version from cat.Format (DATANORM 4), not from the format passed to
  // Feed.
  Feed(cat, TDnFormat::dfDN5, {"A;N;1"});
  // The "%1", "%2" and "%4" in supplier and date must come through unsubstituted.
  EXPECT_EQ(InfoLine(cat), U("DATANORM 4  ·  Aktion %1 bis %2  ·  Stand %4  ·  1 Artikel, "
                             "0 mit Langtext, 0 Warengruppen, 0 Rabattgruppen"));
}

// --- search text -------------------------------------------------------------------------------

TEST(SearchTextTest, JoinsTwelvePartsAndLowersAsciiOnly) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5, {"S;1;;SANITÄR", "S;1;20;Rohre"});
  TDnSourceInfo src;
  cat.ParseRecord(TDnFormat::dfDN5,
                  Rec({{1, "A"},
                       {2, "N"},
                       {3, "AB-4711"},
                       {4, "Rohr ÄUSSEN"},
                       {5, "DN 20"},
                       {11, "1"},
                       {12, "20"},
                       {13, "ROHR20"},
                       {15, "ALT-1"},
                       {16, "ACME"},
                       {17, "H-4711"},
                       {18, "XL"},
                       {19, "4006381333931"}}),
                  src);
  // The parts are separated by the character U+0001.
  const QString sep(QChar(char16_t(1)));
  // Expected order: number, both short-text lines, EAN, field 13, maker, maker number, type, field
  // 15, group, group name, main group name. Only ASCII letters are lowered, so "ÄUSSEN" becomes
  // "Äussen" and "SANITÄR" becomes "sanitÄr".
  const QStringList parts = {QStringLiteral("ab-4711"),
                             U("rohr Äussen dn 20"),
                             QStringLiteral("4006381333931"),
                             QStringLiteral("rohr20"),
                             QStringLiteral("acme"),
                             QStringLiteral("h-4711"),
                             QStringLiteral("xl"),
                             QStringLiteral("alt-1"),
                             QStringLiteral("20"),
                             QStringLiteral("rohre"),
                             U("sanitÄr")};
  EXPECT_EQ(SearchText(cat, *Find(cat, "AB-4711")), parts.join(sep));
}

TEST(SearchTextTest, ShortTextParts) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5,
       {"A;N;1;Rohr", "A;N;2;;Zeile", "A;N;3;Kunststoff-Abflussrohr HT mit Steckmuffe;n DN 50",
        "A;N;4"});
  const QChar s(char16_t(1));
  // Every case ends in the same nine empty parts, since these articles carry only number and short
  // text.
  const QString tail = QString(9, s);  // nine empty parts after the short texts
  // The joined short text comes as a part of its own only where the reader joined the lines:
  // elsewhere each of its words is in the lines with a blank already.
  const struct {
    const char* Nr;
    QString Expected;
  } cases[] = {
      {"1", QStringLiteral("1") + s + QStringLiteral("rohr ") + tail},
      {"2", QStringLiteral("2") + s + QStringLiteral(" zeile") + tail},
      {"3", QStringLiteral("3") + s +
                QStringLiteral("kunststoff-abflussrohr ht mit steckmuffe n dn 50") + s +
                QStringLiteral("kunststoff-abflussrohr ht mit steckmuffen dn 50") + tail},
      {"4", QStringLiteral("4") + s + QStringLiteral(" ") + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Nr);
    EXPECT_EQ(SearchText(cat, *Find(cat, c.Nr)), c.Expected);
  }
}

TEST(SearchTextTest, LargeCatalogKeepsCatalogOrder) {
  // Large catalogs are prepared in two halves; both must end up in catalog order, and texts
  // beyond Latin-1 (the euro sign) in either half must come back whole.
  TDnCatalog cat;
  TDnSourceInfo src;
  cat.ParseRecord(TDnFormat::dfDN5, u"S;1;20;Rohre", src);
  // 120001 is odd, so the two halves cannot be the same size.
  const int count = 120001;
  for (int i = 0; i < count; ++i) {
    // Every seventh article carries a euro sign, so texts outside Latin-1 fall into both halves.
    const QString kt1 = i % 7 == 0 ? QStringLiteral("Rohr \u20AC") : QStringLiteral("Rohr X");
    cat.ParseRecord(TDnFormat::dfDN5,
                    QStringLiteral("A;N;%1;%2;DN %3;Stk;1;;12,50;;1;%4")
                        .arg(QString::number(i), kt1, QString::number(i % 50),
                             QString::number(i % 3 == 0 ? 20 : 21)),
                    src);
  }
  const TDnSearchTexts texts = BuildSearchTexts(cat);
  ASSERT_EQ(texts.size(), count);
  int wrong = 0;
  for (int i = 0; i < count; ++i) {
    // All mismatches are counted, but only the first three are printed, to keep the output short.
    if (texts.At(i) != SearchText(cat, cat.Articles[i]) && ++wrong <= 3)
      ADD_FAILURE() << "search text " << i << ": " << texts.At(i).toStdString();
  }
  EXPECT_EQ(wrong, 0);
}

// --- loading ---------------------------------------------------------------------------------

struct TCall {
  int Percent;
  QString Message;
  bool operator==(const TCall&) const = default;
};

// Lets gtest print a report readably when a comparison fails.
void PrintTo(const TCall& c, std::ostream* os) {
  *os << c.Percent << " \"" << c.Message.toStdString() << "\"";
}

class LoadCatalogTest : public ::testing::Test {
 protected:
  // Every test writes its files into this temporary directory, so it must exist.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  /// Writes a DATANORM 5 article file with \a count articles; returns its path.
  QString WriteArticles(const QString& name, int count) {
    // The V record names the supplier, so the file is a complete catalog with a header.
    QByteArray data("V;050;;20240131;EUR;Katalog;;;Muster GmbH\r\n");
    for (int i = 0; i < count; ++i)
      data += "A;N;" + QByteArray::number(1000 + i) + ";Rohr " + QByteArray::number(i) +
              ";DN 20;Stk;1;;12,50;;1;20;;;;ACME\r\n";
    // The E record states the record count: the articles plus the header and the end record
    // itself.
    data += "E;" + QByteArray::number(count + 2) + "\r\n";
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(LoadCatalogTest, ReportsReadingScaledTo90ThenPreparationSteps) {
  const QStringList files{WriteArticles(QStringLiteral("DATANORM.001"), 400)};

  // What the reader itself reports for these files.
  std::vector<TCall> reading;
  {
    TDnCatalog plain;
    // The reader is run alone first, with no table preparation, to learn which reports the full
    // load must pass on.
    plain.LoadFiles(files, [&](int p, const QString& m) { reading.push_back({p, m}); });
  }
  ASSERT_GT(reading.size(), 10u);
  std::vector<TCall> expected;
  // Reading is scaled into 0 to 90 with integer division: 50 becomes 45, 99 becomes 89 and 100
  // becomes 90.
  for (const TCall& c : reading) expected.push_back({c.Percent * 9 / 10, c.Message});
  // After reading come two fixed steps, at 92 and 96, with their own messages.
  expected.push_back({92, U("Bereite Tabelle vor …")});
  expected.push_back({96, U("Prüfe Spalten …")});

  std::vector<TCall> calls;
  TDnLoadResult r = LoadCatalog(files, [&](int p, const QString& m) { calls.push_back({p, m}); });
  EXPECT_EQ(calls, expected);
  // All but the last two reports come from reading: at most 90, and naming the file.
  for (size_t i = 0; i + 2 < calls.size(); ++i) {
    EXPECT_LE(calls[i].Percent, 90);
    EXPECT_EQ(calls[i].Message, U("Lese DATANORM.001 …"));
  }

  ASSERT_NE(r.Cat, nullptr);
  EXPECT_TRUE(r.Err.isEmpty());
  ASSERT_EQ(r.Cat->Articles.size(), 400);
  ASSERT_EQ(r.Texts.size(), 400);
  // Spot checks every 37th article, so both halves and the ends are touched.
  for (qsizetype i = 0; i < r.Cat->Articles.size(); i += 37)
    EXPECT_EQ(r.Texts.At(i), SearchText(*r.Cat, r.Cat->Articles[i]));
  EXPECT_EQ(r.WithData, ColumnsWithData(*r.Cat));
  EXPECT_TRUE(r.WithData.Has(TDnCol::dcHersteller));
}

TEST_F(LoadCatalogTest, WorksWithoutProgress) {
  // A null progress callback is allowed. The load then reports nothing but still finishes.
  TDnLoadResult r = LoadCatalog({WriteArticles(QStringLiteral("DATANORM.001"), 3)}, nullptr);
  ASSERT_NE(r.Cat, nullptr);
  EXPECT_TRUE(r.Err.isEmpty());
  EXPECT_EQ(r.Texts.size(), 3);
}

TEST_F(LoadCatalogTest, NoFilesGiveAnEmptyCatalog) {
  std::vector<TCall> calls;
  TDnLoadResult r = LoadCatalog({}, [&](int p, const QString& m) { calls.push_back({p, m}); });
  ASSERT_NE(r.Cat, nullptr);
  EXPECT_TRUE(r.Err.isEmpty());
  EXPECT_EQ(r.Cat->Articles.size(), 0);
  // An empty catalog has no columns with data, so the default column set is used.
  EXPECT_EQ(r.WithData, DefaultTableCols);
  EXPECT_EQ(calls,
            (std::vector<TCall>{{92, U("Bereite Tabelle vor …")}, {96, U("Prüfe Spalten …")}}));
}

TEST_F(LoadCatalogTest, FailuresBecomeTheirGermanText) {
  const QStringList files{WriteArticles(QStringLiteral("DATANORM.001"), 3)};
  const struct {
    const char* Name;
    std::function<void()> Fail;
    QString Expected;
  } cases[] = {
      {"file error", [] { throw TDnError(QStringLiteral("Die Datei ist kaputt.")); },
       QStringLiteral("Die Datei ist kaputt.")},
      {"out of memory", [] { throw std::bad_alloc(); },
       QStringLiteral("Nicht genug Arbeitsspeicher.")},
      {"other exception", [] { throw std::runtime_error("boom"); },
       QStringLiteral("Unbekannter Fehler.")},
      {"not an exception", [] { throw 42; }, QStringLiteral("Unbekannter Fehler.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The failure strikes after reading, while the table is prepared.
    TDnLoadResult r = LoadCatalog(files, [&](int p, const QString&) {
      // The callback throws on the first preparation report, after reading has finished.
      if (p == 92) c.Fail();
    });
    // The exception type decides the text: TDnError gives its own message, bad_alloc a memory
    // message, and anything else, even a thrown int, "Unbekannter Fehler.".
    EXPECT_EQ(r.Err, c.Expected);
    EXPECT_EQ(r.Cat, nullptr);
  }
}

TEST_F(LoadCatalogTest, ACancelComesBackAsCancelledWithoutCatalogOrError) {
  const QStringList files{WriteArticles(QStringLiteral("DATANORM.001"), 2000)};
  const struct {
    const char* Name;
    int SetAt;     ///< the reported percentage at which the flag is set; -1: before the load
    int LastSeen;  ///< the last percentage reported, -1 for none
  } cases[] = {
      {"before the load", -1, -1},
      {"while reading", 45, 45},
      {"while preparing the table", 92, 92},
      {"while checking the columns", 96, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A SetAt of −1 means the flag is already set when the load starts, so no report may arrive at
    // all.
    std::atomic<bool> cancel{c.SetAt < 0};
    int last = -1;
    const TDnLoadResult r = LoadCatalog(
        files,
        [&](int p, const QString&) {
          last = p;
          // The flag is set from inside the callback, at the first report at or above SetAt. The
          // load must stop before reporting again.
          if (c.SetAt >= 0 && p >= c.SetAt) cancel = true;
        },
        &cancel);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Err, QString());
    EXPECT_EQ(r.Cat, nullptr);
    // The last report must be the one that set the flag. A later one would mean the load went on
    // past the cancel.
    EXPECT_EQ(last, c.LastSeen);  // nothing is reported once the flag is set
  }
  // With the flag left alone the same files load to the end.
  std::atomic<bool> never{false};
  // A flag that stays false must not change the result.
  const TDnLoadResult r = LoadCatalog(files, nullptr, &never);
  EXPECT_FALSE(r.Cancelled);
  ASSERT_NE(r.Cat, nullptr);
  EXPECT_EQ(r.Cat->Articles.size(), 2000);
}

TEST(NoRecordsTest, TextNamesEachFile) {
  // One file takes the singular wording. Several take the plural, with each path quoted and
  // separated by a comma.
  EXPECT_EQ(NoRecordsText({QStringLiteral("/daten/notiz.txt")}),
            U("Die Datei „/daten/notiz.txt“ enthält keine DATANORM-Sätze."));
  EXPECT_EQ(NoRecordsText({QStringLiteral("/a/bild.png"), QStringLiteral("/a/leer.001")}),
            U("Die Dateien „/a/bild.png“, „/a/leer.001“ enthalten keine DATANORM-Sätze."));
}

TEST_F(LoadCatalogTest, FilesWithoutAnyRecordFail) {
  auto write = [this](const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(U(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  };
  const QString empty = write("leer.001", QByteArray());
  const QString text = write("notiz.txt",
                             "Bitte die Preise bis Freitag pr\xC3\xBC"
                             "fen.\r\nGru\xC3\x9F, Anna\r\n");
  const QString picture =
      write("bild.png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20));
  const QString articles = WriteArticles(QStringLiteral("DATANORM.001"), 2);
  const QString headerOnly = write("DATANORM.002", "V;050;A;20240131;EUR;;;;Muster\r\n");
  auto quoted = [](const QString& path) {
    // Error texts show paths with the platform's separators, inside German quotation marks.
    return U("„") + QDir::toNativeSeparators(path) + U("“");
  };
  const struct {
    const char* Name;
    QStringList Files;
    QString Err;  // empty: loads
    int Articles;
  } cases[] = {
      {"empty file",
       {empty},
       U("Die Datei ") + quoted(empty) + U(" enthält keine DATANORM-Sätze."),
       0},
      {"text file",
       {text},
       U("Die Datei ") + quoted(text) + U(" enthält keine DATANORM-Sätze."),
       0},
      {"picture",
       {picture},
       U("Die Datei ") + quoted(picture) + U(" enthält keine DATANORM-Sätze."),
       0},
      {"two without records",
       {picture, empty},
       U("Die Dateien ") + quoted(picture) + U(", ") + quoted(empty) +
           U(" enthalten keine DATANORM-Sätze."),
       0},
      {"one with records among them", {text, articles, empty}, QString(), 2},
      {"a header is a record", {headerOnly}, QString(), 0},
  };
  // A load fails only when no file holds any record. One good file among bad ones loads, and a
  // file with just a header loads with zero articles.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnLoadResult r = LoadCatalog(c.Files, nullptr);
    EXPECT_EQ(r.Err, c.Err);
    if (c.Err.isEmpty()) {
      ASSERT_NE(r.Cat, nullptr);
      EXPECT_EQ(r.Cat->Articles.size(), c.Articles);
    } else {
      EXPECT_EQ(r.Cat, nullptr);
    }
  }
}

TEST_F(LoadCatalogTest, ZipWithoutDatanormMembersFails) {
  // An archive of pictures: nothing in it is read.
  const QString path = dir.filePath(QStringLiteral("bilder.zip"));
  int err = 0;
  // A new archive is created at the path, or an existing one is emptied.
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  static const char kPng[] = "\x89PNG";
  // The buffer is static, and the last argument 0 keeps libzip from freeing it.
  zip_source_t* src = zip_source_buffer(z, kPng, sizeof(kPng) - 1, 0);
  ASSERT_GE(zip_file_add(z, "bild.png", src, ZIP_FL_ENC_UTF_8), 0);
  // The archive is written to disk only on zip_close.
  ASSERT_EQ(zip_close(z), 0);
  const TDnLoadResult r = LoadCatalog({path}, nullptr);
  EXPECT_EQ(r.Err,
            U("Die Datei „%1“ enthält keine DATANORM-Sätze.").arg(QDir::toNativeSeparators(path)));
  EXPECT_EQ(r.Cat, nullptr);
}

TEST_F(LoadCatalogTest, MissingFileGivesErrorAndNoCatalog) {
  const QString missing = dir.filePath(QStringLiteral("DATPREIS.001"));
  const struct {
    const char* Name;
    QStringList Files;
  } cases[] = {
      {"missing file alone", {missing}},
      {"existing file and missing file",
       {WriteArticles(QStringLiteral("DATANORM.001"), 5), missing}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TCall> calls;
    TDnLoadResult r = LoadCatalog(c.Files, [&](int p, const QString& m) {
      calls.push_back({p, m});
    });
    EXPECT_EQ(r.Cat, nullptr);
    // The error is the missing file's native path followed by the not-found text on a new line.
    // The same text comes back when an existing file precedes the missing one.
    EXPECT_EQ(r.Err, QDir::toNativeSeparators(missing) +
                         QStringLiteral("\nDie Datei wurde nicht gefunden."));
    EXPECT_EQ(r.Texts.size(), 0);
    // Every input is opened before any is read: nothing was reported.
    EXPECT_TRUE(calls.empty());
  }
}

}  // namespace
