// SPDX-License-Identifier: MIT
// The column model: the 40 columns with their keys, names and widths, key parsing, the cell
// value of every column and the detection of the columns that hold data.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "TestCatalog.h"
#include "export/DnExport.h"
#include "export/DnNumbers.h"
#include "model/DnCatalog.h"

namespace {

// --- the column table ------------------------------------------------------------------------

struct TColRow {
  // The column this row describes; the loop below requires it to equal the row's index, so rows
  // must stay in the enum's order.
  TDnCol Col;
  // The text ColumnKey must return, and that TryParseColumnKey must map back to Col.
  const char* Key;
  // Expected LongName; German umlauts and the euro sign are taken as UTF-8 through U.
  const char* Long;
  const char* Short;
  // Compared with ColumnWidth by exact float equality, so a width changed there must be changed
  // here to the same value.
  float Width;
};

// Sized by kDnColCount, so the table and the enum are walked together by index.
const TColRow kCols[kDnColCount] = {
    {TDnCol::dcArtNr, "ArtNr", "Artikelnummer", "Artikelnummer", 120},
    {TDnCol::dcKurztext1, "Kurztext1", "Kurztext 1", "Kurztext 1", 260},
    {TDnCol::dcKurztext2, "Kurztext2", "Kurztext 2", "Kurztext 2", 260},
    {TDnCol::dcKurztext, "Kurztext", "Kurztext (1+2)", "Kurztext", 430},
    {TDnCol::dcLangtext, "Langtext", "Langtext", "Langtext", 420},
    {TDnCol::dcGesamttext, "Gesamttext", "Gesamttext (nach Textkennzeichen)", "Gesamttext", 420},
    {TDnCol::dcME, "ME", "Mengeneinheit", "ME", 50},
    {TDnCol::dcMECode, "MECode", "Mengeneinheit (wie geliefert)", "ME geliefert", 60},
    {TDnCol::dcPE, "PE", "Preiseinheit", "PE", 46},
    {TDnCol::dcListenpreis, "Listenpreis", "Listenpreis", "Listenpreis", 96},
    {TDnCol::dcNettopreis, "Nettopreis", "Nettopreis", "Nettopreis", 96},
    {TDnCol::dcUVP, "UVP", "Preisempfehlung (UVP)", "UVP", 96},
    {TDnCol::dcPreisHinweis, "PreisHinweis", "Preishinweis", "Preishinweis", 150},
    {TDnCol::dcRabGr, "RabGr", "Rabattgruppe", "Rabattgr.", 76},
    {TDnCol::dcRabGrText, "RabGrText", "Rabattgruppe Bezeichnung", "Rabattgruppe", 160},
    {TDnCol::dcRabatt, "Rabatt", "Rabatt", "Rabatt", 110},
    {TDnCol::dcEK, "EK", "Einkaufspreis (berechnet)", "EK berechnet", 106},
    {TDnCol::dcHWG, "HWG", "Hauptwarengruppe", "HWG", 56},
    {TDnCol::dcHWGText, "HWGText", "Hauptwarengruppe Bezeichnung", "Hauptwarengruppe", 180},
    {TDnCol::dcWG, "WG", "Warengruppe", "WG", 56},
    {TDnCol::dcWGText, "WGText", "Warengruppe Bezeichnung", "Warengruppe", 200},
    {TDnCol::dcMatchcode, "Matchcode", "Matchcode", "Matchcode", 140},
    {TDnCol::dcEAN, "EAN", "EAN/GTIN", "EAN/GTIN", 120},
    {TDnCol::dcHersteller, "Hersteller", "Hersteller", "Hersteller", 140},
    {TDnCol::dcHerstArtNr, "HerstArtNr", "Hersteller-Art.-Nr.", "Herst.-Art.-Nr.", 140},
    {TDnCol::dcHerstTyp, "HerstTyp", "Hersteller-Typ", "Herst.-Typ", 140},
    {TDnCol::dcAltKurz, "AltKurz", "Kürzel Alternativ-Nr.", "Kürzel Alt.-Nr.", 90},
    {TDnCol::dcAltArtNr, "AltArtNr", "Alternativ-Art.-Nr.", "Alt.-Art.-Nr.", 120},
    {TDnCol::dcRefKurz, "RefKurz", "Kürzel Referenz-Nr.", "Kürzel Ref.-Nr.", 90},
    {TDnCol::dcRefArtNr, "RefArtNr", "Referenz-Art.-Nr.", "Ref.-Art.-Nr.", 120},
    {TDnCol::dcKatalogseite, "Katalogseite", "Katalogseite", "Katalogseite", 80},
    {TDnCol::dcVPE, "VPE", "Verpackungsmenge", "VPE", 80},
    {TDnCol::dcLager, "Lager", "Lagermerker", "Lager", 100},
    {TDnCol::dcKostenart, "Kostenart", "Kostenart", "Kostenart", 70},
    {TDnCol::dcAnbindung, "Anbindung", "Anbindungsnummer", "Anbindung", 100},
    {TDnCol::dcBild, "Bild", "Bild", "Bild", 140},
    {TDnCol::dcLangtextNr, "LangtextNr", "Langtextnummer", "Langtextnr.", 110},
    {TDnCol::dcTextkz, "Textkz", "Textkennzeichen", "Textkz.", 70},
    {TDnCol::dcStaffelpreise, "Staffelpreise", "Staffelpreise", "Staffelpreise", 260},
    {TDnCol::dcZuAbschlag, "ZuAbschlag", "Zu-/Abschläge", "Zu-/Abschl.", 220},
    {TDnCol::dcMetallgewicht, "Metallgewicht", "Metallgewicht (kg)", "Metall kg", 80},
    {TDnCol::dcMetallbasis, "Metallbasis", "Metallbasis (€/100 kg)", "Metallbasis", 90},
    {TDnCol::dcMetallzuschlag, "Metallzuschlag", "Metallzuschlag", "Metallzuschl.", 96},
    {TDnCol::dcVK, "VK", "Verkaufspreis (VK)", "VK", 96},
};

// Each row is checked both ways: from the column to its key, names and width, and from the key
// back to the column.
TEST(ColumnsTest, TableHoldsKeysNamesAndWidthsOfAll44Columns) {
  for (int i = 0; i < kDnColCount; ++i) {
    const TColRow& r = kCols[i];
    SCOPED_TRACE(r.Key);
    EXPECT_EQ(int(r.Col), i);
    EXPECT_EQ(ColumnKey(r.Col), U(r.Key));
    EXPECT_EQ(LongName(r.Col), U(r.Long));
    EXPECT_EQ(ShortName(r.Col), U(r.Short));
    EXPECT_EQ(ColumnWidth(r.Col), r.Width);
    // Seeded with a column other than most rows expect, so a parse that reports success without
    // writing the output fails for every row but the Textkz one.
    TDnCol parsed = TDnCol::dcTextkz;
    EXPECT_TRUE(TryParseColumnKey(U(r.Key), &parsed));
    EXPECT_EQ(parsed, r.Col);
  }
}

// PriceCols is NumericCols without PE, Rabatt and Metallbasis: those three stay as they are when
// prices are shown per unit, as PricesPerUnitDivideOnlyPrices shows.
TEST(ColumnsTest, ConstantSets) {
  EXPECT_EQ(NumericCols,
            (TDnCols{TDnCol::dcPE, TDnCol::dcListenpreis, TDnCol::dcNettopreis, TDnCol::dcUVP,
                     TDnCol::dcRabatt, TDnCol::dcEK, TDnCol::dcMetallgewicht, TDnCol::dcMetallbasis,
                     TDnCol::dcMetallzuschlag, TDnCol::dcVK}));
  EXPECT_EQ(PriceCols,
            (TDnCols{TDnCol::dcListenpreis, TDnCol::dcNettopreis, TDnCol::dcUVP, TDnCol::dcEK,
                     TDnCol::dcMetallgewicht, TDnCol::dcMetallzuschlag, TDnCol::dcVK}));
  // The expected list is written in the enum's order; ToList's result is compared element by
  // element, so order counts as well as membership.
  EXPECT_EQ(DefaultTableCols.ToList(),
            (std::vector<TDnCol>{TDnCol::dcArtNr, TDnCol::dcKurztext, TDnCol::dcME, TDnCol::dcPE,
                                 TDnCol::dcListenpreis, TDnCol::dcNettopreis, TDnCol::dcRabGr,
                                 TDnCol::dcRabatt, TDnCol::dcEK, TDnCol::dcWG, TDnCol::dcWGText,
                                 TDnCol::dcEAN, TDnCol::dcHersteller, TDnCol::dcHerstArtNr}));
}

// --- keys ------------------------------------------------------------------------------------

TEST(ColumnsTest, TryParseColumnKey) {
  // Col is only checked when Ok is true; in failing cases it is filler.
  const struct {
    const char* Text;
    bool Ok;
    TDnCol Col;
  } cases[] = {
      {"  langtextnr ", true, TDnCol::dcLangtextNr},
      {"ARTNR", true, TDnCol::dcArtNr},
      {"\tEk\r\n", true, TDnCol::dcEK},
      {"kurztext", true, TDnCol::dcKurztext},
      {"Kurztext1", true, TDnCol::dcKurztext1},
      {"mecode", true, TDnCol::dcMECode},
      {"dcArtNr", false, TDnCol::dcArtNr},
      {"Art Nr", false, TDnCol::dcArtNr},
      {"Kurztext 1", false, TDnCol::dcArtNr},
      {"Artikelnummer", false, TDnCol::dcArtNr},
      {"", false, TDnCol::dcArtNr},
      // Only the letters a to z count as one with their capitals (KELVIN SIGN, LONG S).
      {"\u212Aostenart", false, TDnCol::dcArtNr},
      {"Herst\u017FTyp", false, TDnCol::dcArtNr},
      {"   ", false, TDnCol::dcArtNr},
  };
  // Cases show that outer blanks, tabs and CR LF are trimmed and case is ignored, while enum
  // spellings, inner blanks, display names and empty or blank-only text are refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // A failed parse leaves the output alone.
    TDnCol col = TDnCol::dcBild;
    EXPECT_EQ(TryParseColumnKey(U(c.Text), &col), c.Ok);
    EXPECT_EQ(col, c.Ok ? c.Col : TDnCol::dcBild);
  }
}

// Keys are joined by commas without blanks and parsed back in the order given, not in enum order
// (EK before ArtNr).
TEST(ColumnsTest, KeyListsRoundTrip) {
  const std::vector<TDnCol> cols{TDnCol::dcEK, TDnCol::dcArtNr, TDnCol::dcLangtextNr};
  EXPECT_EQ(ColumnKeys(cols), QStringLiteral("EK,ArtNr,LangtextNr"));
  EXPECT_EQ(ParseColumnKeys(ColumnKeys(cols)), cols);
  // An empty column list gives a null QString, not merely an empty one.
  EXPECT_EQ(ColumnKeys({}), QString());
  // Parsing trims items, ignores case, and skips unknown keys ("foo", the enum spelling "dcWG")
  // and empty items.
  EXPECT_EQ(ParseColumnKeys(u"ArtNr,foo,ek, Bild ,,dcWG,Textkz"),
            (std::vector<TDnCol>{TDnCol::dcArtNr, TDnCol::dcEK, TDnCol::dcBild, TDnCol::dcTextkz}));
  EXPECT_TRUE(ParseColumnKeys(u"").empty());
}

// --- cell values -------------------------------------------------------------------------------

/// One article with data in every column, read from DATANORM 5 records.
class CellValueTest : public ::testing::Test {
 protected:
  // Fixture catalog: a discount group R1 with its name, main and sub group names, a picture entry
  // B1, and a two-line text block K1, all fed before the article that refers to them.
  void SetUp() override {
    cat.Format = TDnFormat::dfDN5;
    Feed(cat, TDnFormat::dfDN5,
         {"R;R1;1;15,00;Rohrrabatt", "S;1;;Sanitär", "S;1;20;Rohre", "G;N;B1;;;rohr;jpg",
          "T;N;K1;;1;Kunst-", "T;N;K1;;2;stoff"});
    // Fields are numbered from 1 as in the DATANORM 5 record; Rec puts each text at its field and
    // leaves the gaps empty.
    TDnSourceInfo src;
    // Net price 1000,00 for 100 metres first, the list price with own discounts later.
    cat.ParseRecord(TDnFormat::dfDN5,
                    Rec({{1, "A"},
                         {2, "N"},
                         {3, "4711"},
                         {4, "Rohr"},
                         {5, "DN 20"},
                         {6, "MTR"},
                         {7, "2"},
                         {8, "2"},
                         {9, "1000,00"},
                         {10, "R1"},
                         {11, "1"},
                         {12, "20"},
                         {13, "ROHR20"},
                         {14, "AK"},
                         {15, "ALT-1"},
                         {16, "ACME"},
                         {17, "H-4711"},
                         {18, "XL"},
                         {19, "4006381333931"},
                         {20, "B1"},
                         {21, "10"},
                         {22, "S. 12"},
                         {23, "4"},
                         {24, "K1"},
                         {25, "KA"},
                         {26, "1"},
                         {27, "RK"},
                         {28, "REF-1"}}),
                    src);
    // Price records for 4711: list price 1234,50 with its own 10 % discount and factor 0,85, so EK
    // is 1234.50 × 0.90 × 0.85 = 944.3925, shown as 944,39. Kind 4 gives the UVP, and a zero kind
    // 9 price gives the "Preis auf Anfrage" hint.
    Feed(cat, TDnFormat::dfDN5,
         {"P;4711;1;;1234,50;;1;10,00;2;0,85", "P;4711;4;;1500,00", "P;4711;9;;0",
          // steps in their own price units (per 100 m written out and as code 2), a discount
          // in percent and a surcharge as an amount per 1 m
          "Z;N;4711;01;1;Staffel 1;Staffel 1;1;+;2;100;95000;;1;100;1999;",
          "Z;N;4711;02;1;Staffel 2;Staffel 2;1;+;2;2;90000;;1;2000;99999999;",
          "Z;N;4711;03;1;Rabatt;;3;-;1;;250;;1;100;;",
          "Z;N;4711;04;1;Kleinmenge;;2;+;2;1;120;;1;;50;",
          // 2.50 kg copper per 100 m, its base 150 € per 100 kg
          "Z;N;4711;05;3;CU;1;2;150;100;250;100;"});
    // Quote and markup make the metal surcharge and the selling price cells non-empty: 2.5 × (879
    // − 150) / 100 = 18.225, and (944.39 + 18.23) × 1.25 gives the VK.
    cat.Kalkulation.Notierung = 879;
    cat.Kalkulation.HasAufschlag = true;
    cat.Kalkulation.Aufschlag = 25;
  }
  // Shortcut to CellValue for an article looked up by number; by default German decimals, prices
  // per price unit and long text joined into one line.
  QString Cell(const char* nr, TDnCol col, const TDnNumFmt& fmt = kNumFmtDE, bool perUnit = false,
               TLangtextMode mode = TLangtextMode::lmJoin) {
    return CellValue(cat, Art(cat, nr), col, fmt, perUnit, mode);
  }
  // Rebuilt by SetUp for each test, so changes to Kalkulation or extra records in one test do not
  // reach another.
  TDnCatalog cat;
};

// The expected texts show how codes become cell text: MTR turns into "m" in ME while MECode keeps
// the code, and PE code 2 shows as 100.
TEST_F(CellValueTest, EveryColumn) {
  const struct {
    TDnCol Col;
    const char* Expected;
  } cases[] = {
      {TDnCol::dcArtNr, "4711"},
      {TDnCol::dcKurztext1, "Rohr"},
      {TDnCol::dcKurztext2, "DN 20"},
      {TDnCol::dcKurztext, "Rohr DN 20"},
      {TDnCol::dcLangtext, "Kunststoff"},
      {TDnCol::dcGesamttext, "Rohr DN 20 Kunststoff"},
      {TDnCol::dcME, "m"},
      {TDnCol::dcMECode, "MTR"},
      {TDnCol::dcPE, "100"},
      {TDnCol::dcListenpreis, "1234,50"},
      {TDnCol::dcNettopreis, "1000,00"},
      {TDnCol::dcUVP, "1500,00"},
      {TDnCol::dcPreisHinweis, "Preis auf Anfrage"},
      {TDnCol::dcRabGr, "R1"},
      {TDnCol::dcRabGrText, "Rohrrabatt"},
      {TDnCol::dcRabatt, "10,00 % / x 0,850"},
      {TDnCol::dcEK, "944,39"},
      {TDnCol::dcHWG, "1"},
      {TDnCol::dcHWGText, "Sanitär"},
      {TDnCol::dcWG, "20"},
      {TDnCol::dcWGText, "Rohre"},
      {TDnCol::dcMatchcode, "ROHR20"},
      {TDnCol::dcEAN, "4006381333931"},
      {TDnCol::dcHersteller, "ACME"},
      {TDnCol::dcHerstArtNr, "H-4711"},
      {TDnCol::dcHerstTyp, "XL"},
      {TDnCol::dcAltKurz, "AK"},
      {TDnCol::dcAltArtNr, "ALT-1"},
      {TDnCol::dcRefKurz, "RK"},
      {TDnCol::dcRefArtNr, "REF-1"},
      {TDnCol::dcKatalogseite, "S. 12"},
      {TDnCol::dcVPE, "10"},
      {TDnCol::dcLager, "Lagerartikel"},
      {TDnCol::dcKostenart, "KA"},
      {TDnCol::dcAnbindung, "B1"},
      {TDnCol::dcBild, "rohr.jpg"},
      {TDnCol::dcLangtextNr, "K1"},
      {TDnCol::dcTextkz, "4"},
      {TDnCol::dcStaffelpreise, "ab 100 m: 950,00 · ab 2.000 m: 900,00"},
      {TDnCol::dcZuAbschlag,
       "−2,50 % auf Listenpreis ab 100 m · +120,00 EUR auf Nettopreis bis 50 m"},
      {TDnCol::dcMetallgewicht, "2,50"},
      {TDnCol::dcMetallbasis, "150,00"},
      {TDnCol::dcMetallzuschlag, "18,23"},  // 2.5 × (879 − 150) / 100 = 18.225
      {TDnCol::dcVK, "1203,28"},            // (944.39 + 18.23) × 1.25 = 1203.275
  };
  // Holds one case per column, so a new column breaks the build here until its expected cell is
  // added; only the count is checked, not that the columns differ.
  static_assert(std::size(cases) == kDnColCount);
  for (const auto& c : cases) {
    SCOPED_TRACE(ColumnKey(c.Col).toStdString());
    EXPECT_EQ(Cell("4711", c.Col), U(c.Expected));
  }
}

// With perUnit, prices are divided by PE 100 from their unrounded value: 944.3925 / 100 gives
// 9,4439 and 1203.275 / 100 gives 12,0328. Metallgewicht 2.5 becomes 0,025, while Rabatt, VPE and
// the per-100-kg Metallbasis stay unchanged.
TEST_F(CellValueTest, PricesPerUnitDivideOnlyPrices) {
  const struct {
    TDnCol Col;
    const char* Expected;
  } cases[] = {
      {TDnCol::dcPE, "1"},
      {TDnCol::dcListenpreis, "12,345"},
      {TDnCol::dcNettopreis, "10,00"},
      {TDnCol::dcUVP, "15,00"},
      {TDnCol::dcEK, "9,4439"},
      {TDnCol::dcRabatt, "10,00 % / x 0,850"},
      {TDnCol::dcVPE, "10"},
      {TDnCol::dcStaffelpreise, "ab 100 m: 9,50 · ab 2.000 m: 9,00"},
      {TDnCol::dcZuAbschlag,
       "−2,50 % auf Listenpreis ab 100 m · +1,20 EUR auf Nettopreis bis 50 m"},
      {TDnCol::dcMetallgewicht, "0,025"},
      {TDnCol::dcMetallbasis, "150,00"},
      {TDnCol::dcMetallzuschlag, "0,1823"},
      {TDnCol::dcVK, "12,0328"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ColumnKey(c.Col).toStdString());
    EXPECT_EQ(Cell("4711", c.Col, kNumFmtDE, true), U(c.Expected));
  }
  // Price unit 1: nothing changes but the unit cell stays "1".
  Feed(cat, TDnFormat::dfDN5, {"A;N;1;;;Stk;1;1;7,50"});
  // An article with price unit 1 keeps its price under perUnit, and PE reads "1" with and without
  // it.
  EXPECT_EQ(Cell("1", TDnCol::dcListenpreis, kNumFmtDE, true), QStringLiteral("7,50"));
  EXPECT_EQ(Cell("1", TDnCol::dcPE, kNumFmtDE, true), QStringLiteral("1"));
  EXPECT_EQ(Cell("1", TDnCol::dcPE), QStringLiteral("1"));
}

// Below the base, 2.5 × (100 − 150) / 100 would be negative, so the surcharge shows 0,00, and VK
// becomes 944.39 × 1.25 = 1180.4875, shown as 1180,49.
TEST_F(CellValueTest, SurchargeAndSellingPriceNeedAQuoteAndAMarkup) {
  cat.Kalkulation.Notierung = 100;  // below the base: no surcharge, never a negative one
  EXPECT_EQ(Cell("4711", TDnCol::dcMetallzuschlag), QStringLiteral("0,00"));
  EXPECT_EQ(Cell("4711", TDnCol::dcVK), QStringLiteral("1180,49"));  // 944.39 × 1.25
  // With no quote both surcharge and VK are empty, while the metal weight still shows.
  cat.Kalkulation.Notierung = 0;
  EXPECT_EQ(Cell("4711", TDnCol::dcMetallzuschlag), QString());
  EXPECT_EQ(Cell("4711", TDnCol::dcVK), QString());  // it would miss the surcharge
  EXPECT_EQ(Cell("4711", TDnCol::dcMetallgewicht), QStringLiteral("2,50"));
  // Resetting clears the markup flag and percentage, so only the group markup added below can
  // supply one.
  cat.Kalkulation = TDnKalkulation();
  cat.Kalkulation.Notierung = 879;
  EXPECT_EQ(Cell("4711", TDnCol::dcVK), QString());  // no markup
  cat.Kalkulation.GruppenAufschlag.insert(QStringLiteral("R1"), 10);
  // A markup kept per discount group applies to articles of that group; the expected VK uses
  // 944.39 + 18.225 = 962.615 before multiplying by 1.10.
  EXPECT_EQ(Cell("4711", TDnCol::dcVK), QStringLiteral("1058,88"));  // 962.62 × 1.10 = 1058.882
  EXPECT_TRUE(ColumnsWithData(cat).Has(TDnCol::dcVK));
  EXPECT_TRUE(ColumnsWithData(cat).Has(TDnCol::dcMetallzuschlag));
}

// The invariant format writes a point, the German one a comma, and neither groups thousands:
// 1234567,80 stays in one piece.
TEST_F(CellValueTest, NumbersUseTheGivenDecimalSeparatorAndNoGrouping) {
  EXPECT_EQ(Cell("4711", TDnCol::dcListenpreis, kNumFmtInvariant), QStringLiteral("1234.50"));
  EXPECT_EQ(Cell("4711", TDnCol::dcRabatt, kNumFmtInvariant), QStringLiteral("10.00 % / x 0.850"));
  EXPECT_EQ(Cell("4711", TDnCol::dcEK, kNumFmtInvariant, true), QStringLiteral("9.4439"));
  Feed(cat, TDnFormat::dfDN5, {"A;N;1;;;;1;;1234567,80"});
  EXPECT_EQ(Cell("1", TDnCol::dcListenpreis), QStringLiteral("1234567,80"));
}

// Prices keep at least two and at most four decimals, rounded: 7,12346 gives 7,1235 and 12,5 gives
// 12,50.
TEST_F(CellValueTest, PriceDecimals) {
  const struct {
    const char* Price;
    const char* Expected;
  } cases[] = {
      {"7,00", "7,00"},      {"7,125", "7,125"}, {"7,12346", "7,1235"}, {"0,1234", "0,1234"},
      {"3,14159", "3,1416"}, {"12,5", "12,50"},  {"-5,5", "-5,50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Price);
    TDnSourceInfo src;
    // Each case sends article 1 again, and the cell is expected to follow the latest record.
    cat.ParseRecord(TDnFormat::dfDN5, QStringLiteral("A;N;1;;;;1;;") + U(c.Price), src);
    EXPECT_EQ(Cell("1", TDnCol::dcListenpreis), U(c.Expected));
  }
}

TEST_F(CellValueTest, DiscountTexts) {
  Feed(cat, TDnFormat::dfDN5,
       {"R;R2;2;0,85;Faktor", "A;N;1;;;;1;;100,00", "P;1;1;;100,00;;1;12,50;3;2,00",
        "A;N;2;;;;1;;100,00;R1", "A;N;3;;;;1;;100,00;R7", "A;N;4;;;;1;;100,00;R2",
        "A;N;5;;;;1;;100,00;R1", "P;5;1;;100,00;;3;5,00", "A;N;6;;;;1;;100,00;R1",
        "P;6;1;;100,00;;2;1250"});
  const struct {
    const char* Nr;
    const char* Rabatt;
    const char* RabGrText;
    const char* EK;
  } cases[] = {
      {"1", "12,50 % / +2,00 %", "", "89,25"},
      {"2", "15,00 %", "Rohrrabatt", "85,00"},
      {"3", "", "", ""},
      {"4", "x 0,850", "Faktor", "85,00"},
      // Own discounts win; the group's name is still shown.
      {"5", "+5,00 %", "Rohrrabatt", "105,00"},
      {"6", "x 1,250", "Rohrrabatt", "125,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Nr);
    EXPECT_EQ(Cell(c.Nr, TDnCol::dcRabatt), U(c.Rabatt));
    EXPECT_EQ(Cell(c.Nr, TDnCol::dcRabGrText), U(c.RabGrText));
    EXPECT_EQ(Cell(c.Nr, TDnCol::dcEK), U(c.EK));
  }
}

// A record holding only the number still yields PE "1", as a missing price unit counts as 1; every
// other cell is empty.
TEST_F(CellValueTest, EmptyArticle) {
  Feed(cat, TDnFormat::dfDN5, {"A;N;1"});
  for (int i = 0; i < kDnColCount; ++i) {
    const TDnCol col = TDnCol(i);
    SCOPED_TRACE(ColumnKey(col).toStdString());
    EXPECT_EQ(Cell("1", col), col == TDnCol::dcArtNr ? QStringLiteral("1")
                              : col == TDnCol::dcPE  ? QStringLiteral("1")
                                                     : QString());
  }
}

// Textkz 4 puts the short texts first and the long text after; in line-break mode each block and
// each text line goes on its own line.
TEST_F(CellValueTest, LongTextModes) {
  // Textkz 4: short block, then the text block.
  EXPECT_EQ(Cell("4711", TDnCol::dcLangtext, kNumFmtDE, false, TLangtextMode::lmLineBreaks),
            QStringLiteral("Kunst-\nstoff"));
  EXPECT_EQ(Cell("4711", TDnCol::dcGesamttext, kNumFmtDE, false, TLangtextMode::lmLineBreaks),
            QStringLiteral("Rohr DN 20\nKunst-\nstoff"));

  // Mixed lines: hyphenated ends, a blank-only line, and lines with outer and inner double blanks.
  Feed(cat, TDnFormat::dfDN5,
       {"D;N;1;1;;Kalt-;", "D;N;1;2;;und Warmwasser;", "D;N;1;3;;PVC-;", "D;N;1;4;;Rohr;",
        "D;N;1;5;;  ;", "D;N;1;6;;  10-  ;", "D;N;1;7;;20  mm;"});
  // Joined, "Kunst-" with "stoff" above gives "Kunststoff", "PVC-" with "Rohr" gives "PVC-Rohr",
  // "Kalt-" before "und" keeps a blank, the blank-only line disappears, and inner double blanks
  // become single ones.
  EXPECT_EQ(Cell("1", TDnCol::dcLangtext),
            QStringLiteral("Kalt- und Warmwasser PVC-Rohr 10- 20 mm"));
  // With line breaks, each line is kept with its leading blanks and loses its trailing ones, so
  // the blank-only line becomes an empty line.
  EXPECT_EQ(Cell("1", TDnCol::dcLangtext, kNumFmtDE, false, TLangtextMode::lmLineBreaks),
            QStringLiteral("Kalt-\nund Warmwasser\nPVC-\nRohr\n\n  10-\n20  mm"));
}

// --- columns with data ---------------------------------------------------------------------

TDnCols Cols(std::initializer_list<TDnCol> cols) { return TDnCols(cols); }

// With no articles there is nothing to inspect, and the default table columns are returned; they
// include PE.
TEST(ColumnsWithDataTest, EmptyCatalogGivesDefaultColumns) {
  TDnCatalog cat;
  EXPECT_EQ(ColumnsWithData(cat), DefaultTableCols);
  EXPECT_TRUE(DefaultTableCols.Has(TDnCol::dcPE));
}

// ArtNr, Kurztext1, Kurztext and PE are reported even when the article holds nothing in them.
TEST(ColumnsWithDataTest, BareArticleHasOnlyTheAlwaysColumnsAndPriceUnit) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5, {"A;N;1"});
  EXPECT_EQ(ColumnsWithData(cat),
            Cols({TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcKurztext, TDnCol::dcPE}));
}

// Each column found in any one article is enough: ME from article 1, EAN from 2, the list price
// from 3 and the second short text from 4.
TEST(ColumnsWithDataTest, FindsDataInAnyArticle) {
  TDnCatalog cat;
  cat.Format = TDnFormat::dfDN5;
  Feed(cat, TDnFormat::dfDN5, {"A;N;1;;;m", "A;N;3;;;;1;;5,00", "A;N;4;;Zweitzeile"});
  TDnSourceInfo src;
  cat.ParseRecord(TDnFormat::dfDN5, Rec({{1, "A"}, {2, "N"}, {3, "2"}, {19, "4006381333931"}}),
                  src);
  EXPECT_EQ(ColumnsWithData(cat),
            Cols({TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcKurztext2, TDnCol::dcKurztext,
                  TDnCol::dcME, TDnCol::dcPE, TDnCol::dcListenpreis, TDnCol::dcEAN}));
}

// The positions sit at the start, at 4096, beyond 50,000, on both sides of the cut between the
// halves, and at the last article, so each way the catalog is scanned must reach them.
TEST(ColumnsWithDataTest, LongCatalogFindsEachColumnWhereverItsOnlyValueIs) {
  // A long catalog is looked at in steps until the long text is settled, then in two halves
  // at once. Of 140,000 bare articles, each of these holds the only value of a column: in the
  // first step, in the second, and on both sides of the cut between the halves (which lie
  // behind the steps: the long text comes first at article 50,000, and is missing in the
  // second catalog, which then is looked at in steps all through).
  constexpr int kCount = 140000;
  const struct {
    int At;
    int Field;
    TDnCol Col;
  } values[] = {
      {10, 19, TDnCol::dcEAN},           {4096, 13, TDnCol::dcMatchcode},
      {60000, 16, TDnCol::dcHersteller}, {96623, 17, TDnCol::dcHerstArtNr},
      {96624, 18, TDnCol::dcHerstTyp},   {kCount - 1, 22, TDnCol::dcKatalogseite},
  };
  for (const bool langtext : {true, false}) {
    SCOPED_TRACE(langtext ? "long text at 50,000" : "no long text");
    TDnCatalog cat;
    TDnSourceInfo src;
    for (int i = 0; i < kCount; ++i) {
      // Thirty empty fields leave room for the highest field used, 22; field numbers count from 1,
      // hence Field − 1 below.
      QStringList f(30);
      f[0] = QStringLiteral("A");
      f[1] = QStringLiteral("N");
      f[2] = QString::number(i);
      for (const auto& v : values)
        if (v.At == i) f[v.Field - 1] = QStringLiteral("W") + QString::number(i);
      cat.ParseRecord(TDnFormat::dfDN5, f.join(u';'), src);
    }
    // The long text is added after all articles, as a D record for article 50,000.
    if (langtext) Feed(cat, TDnFormat::dfDN5, {"D;N;50000;1;;Text;"});
    TDnCols expected{TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcKurztext, TDnCol::dcPE};
    for (const auto& v : values) expected.Include(v.Col);
    if (langtext) {
      expected.Include(TDnCol::dcLangtext);
      expected.Include(TDnCol::dcGesamttext);
    }
    // Compared as lists, so the columns must also come out in the same order.
    EXPECT_EQ(ColumnsWithData(cat).ToList(), expected.ToList());
  }
}

// The code "m" and the code "Bogen" leave MECode out, as the unit text equals the code; "Stk"
// brings it in, while ME is also kept.
TEST(ColumnsWithDataTest, UnitCodeOnlyWhenItDiffersFromTheUnitText) {
  TDnCatalog cat;
  cat.Format = TDnFormat::dfDN5;
  Feed(cat, TDnFormat::dfDN5, {"A;N;1;;;m", "A;N;2;;;Bogen"});
  EXPECT_FALSE(ColumnsWithData(cat).Has(TDnCol::dcMECode));
  Feed(cat, TDnFormat::dfDN5, {"A;N;3;;;Stk"});
  const TDnCols withData = ColumnsWithData(cat);
  EXPECT_TRUE(withData.Has(TDnCol::dcMECode));
  EXPECT_TRUE(withData.Has(TDnCol::dcME));
}

// Gesamttext is reported when an article has a long-text key even without its block, and when own
// lines exist even if they are all blanks; Langtext needs lines with text.
TEST(ColumnsWithDataTest, LongTextColumns) {
  const struct {
    const char* Name;
    std::vector<const char*> Lines;
    const char* Key;  // long-text key of article 1, or null for no article record
    bool Langtext;
    bool Gesamttext;
  } cases[] = {
      {"key without block", {}, "K9", false, true},
      {"key with block", {"T;N;K1;;1;Text"}, "K1", true, true},
      {"own lines", {"D;N;1;1;;Text;"}, nullptr, true, true},
      {"own lines of blanks only", {"D;N;1;1;;   ;"}, nullptr, false, true},
      {"short texts only", {"A;N;1;Rohr;DN 20"}, nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnCatalog cat;
    Feed(cat, TDnFormat::dfDN5, c.Lines);
    if (c.Key != nullptr) {
      TDnSourceInfo src;
      cat.ParseRecord(TDnFormat::dfDN5, Rec({{1, "A"}, {2, "N"}, {3, "1"}, {24, c.Key}}), src);
    }
    const TDnCols withData = ColumnsWithData(cat);
    EXPECT_EQ(withData.Has(TDnCol::dcLangtext), c.Langtext);
    EXPECT_EQ(withData.Has(TDnCol::dcGesamttext), c.Gesamttext);
  }
}

// Quantities are grouped with the separator that goes with the decimal sign, "2,000" in the
// invariant format and "2.000" in German, while prices stay ungrouped.
TEST_F(CellValueTest, StepsInFileFormats) {
  // Files: the chosen decimal separator; quantities grouped as the detail pane does, with the
  // thousands separator that goes with it; prices without one, as in the table.
  EXPECT_EQ(Cell("4711", TDnCol::dcStaffelpreise, kNumFmtInvariant),
            U("ab 100 m: 950.00 · ab 2,000 m: 900.00"));
  EXPECT_EQ(Cell("4711", TDnCol::dcStaffelpreise, TDnNumFmt{u',', QChar()}, true),
            U("ab 100 m: 9,50 · ab 2.000 m: 9,00"));
  EXPECT_EQ(Cell("4711", TDnCol::dcZuAbschlag, kNumFmtInvariant),
            U("−2.50 % auf Listenpreis ab 100 m · +120.00 EUR auf Nettopreis bis 50 m"));
}

// Art 1 marks a price step; Ab and Bis of 0 mean no lower or upper bound, and PE is the step's own
// price unit.
TEST(StaffelTextTest, QuantitiesAndPrices) {
  auto step = [](int art, double wert, double ab, double bis, int pe = 1) {
    TDnStaffel s;
    s.Art = art;
    s.Wert = wert;
    s.Ab = ab;
    s.Bis = bis;
    s.PE = pe;
    return s;
  };
  const struct {
    const char* Name;
    std::vector<TDnStaffel> Steps;
    const char* Unit;
    int ArticlePE;
    bool PerUnit;
    const char* Expected;
  } cases[] = {
      {"roofing membrane",
       {step(1, 6.26, 45, 899), step(1, 5.81, 900, 1799), step(1, 5.36, 1800, 0)},
       "m²",
       1,
       false,
       "ab 45 m²: 6,26 · ab 900 m²: 5,81 · ab 1.800 m²: 5,36"},
      {"no unit, no from quantity",
       {step(1, 2, 0, 9), step(1, 1.5, 0, 0)},
       "",
       1,
       false,
       "bis 9: 2,00 · 1,50"},
      {"decimal quantity, price per 1000 shown per 10",
       {step(1, 250, 2.5, 0, 1000)},
       "kg",
       10,
       false,
       "ab 2,5 kg: 2,50"},
      {"per unit divides by the step's own unit",
       {step(1, 250, 2.5, 0, 1000)},
       "kg",
       10,
       true,
       "ab 2,5 kg: 0,25"},
      {"conditions are not prices", {step(3, 2.5, 100, 0)}, "Stück", 1, false, ""},
  };
  // The price 250 per 1000 kg is shown per article unit 10 as 250 × 10 / 1000 = 2,50, and per
  // single unit as 250 / 1000 = 0,25. Quantities are grouped, as 1.800 shows, and steps of Art 3
  // give no price text at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(StaffelpreisText(c.Steps, U(c.Unit), c.ArticlePE, kNumFmtDE, c.PerUnit),
              U(c.Expected));
  }
  // An Art 3 step marked as Abschlag is written with the minus sign U+2212, its percent and "auf
  // Listenpreis".
  TDnStaffel discount = step(3, 2.5, 100, 0);
  discount.Abschlag = true;
  EXPECT_EQ(ZuAbschlagText({discount}, U("Stück"), 1, U("EUR"), kNumFmtDE, false),
            U("−2,50 % auf Listenpreis ab 100 Stück"));
}

// The fixture article fills every column, so the bit set has each of the kDnColCount low bits set;
// the shift needs kDnColCount below 64.
TEST_F(CellValueTest, RichArticleFillsEveryColumn) {
  EXPECT_EQ(ColumnsWithData(cat).Bits(), (uint64_t(1) << kDnColCount) - 1);
}

}  // namespace
