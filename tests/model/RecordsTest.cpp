// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

namespace {

// The helpers feed lines into one catalog and one source info kept by the fixture, so later lines
// of a test see what earlier ones left, the source's record count included.
class RecordsTest : public testing::Test {
 protected:
  void Feed(TDnFormat fmt, std::initializer_list<const char*> lines) {
    // Lines go straight to ParseRecord without a header, so the caller must name the format.
    for (const char* l : lines) Cat.ParseRecord(fmt, QString::fromUtf8(l), Src);
  }
  const TDnArticle& Art(const char* nr) {
    const TDnArticle* a = Cat.FindArticle(QString::fromUtf8(nr));
    // Throwing makes a missing article fail the test with its number instead of dereferencing
    // null.
    if (!a) throw std::runtime_error(std::string("no article ") + nr);
    return *a;
  }
  // Turns a string handle of an article field into text through the catalog that holds it.
  QString S(TDnStr s) { return Cat.Str(s); }
  TDnCatalog Cat;
  TDnSourceInfo Src;
};

// One record line in, the article's fields out.
struct TArticleCase {
  const char* Name;
  TDnFormat Fmt;
  // Parsed in order into one fresh catalog; later lines may change or delete what earlier ones
  // made.
  std::vector<const char*> Lines;
  const char* ArtNr;
  // Only the named fields are checked; others may hold anything.
  std::map<std::string, std::string> Fields;  // field name -> expected text
};

// Renders one article field as text. String handles go through the catalog, prices show "-" when
// their Has flag is unset, and numbers go through QString::number, so 12.50 reads "12.5".
std::string Field(const TDnCatalog& c, const TDnArticle& a, const std::string& name) {
  auto s = [&](TDnStr h) { return c.Str(h).toStdString(); };
  if (name == "Kurztext1") return s(a.Kurztext1);
  if (name == "Kurztext2") return s(a.Kurztext2);
  // Kurztext is the catalog's combined short text, which depends on KtJoin, unlike the two raw
  // lines.
  if (name == "Kurztext") return c.Kurztext(a).toStdString();
  if (name == "KtJoin") return a.KtJoin ? "1" : "0";
  if (name == "Textkz") return s(a.Textkz);
  if (name == "ME") return s(a.ME);
  if (name == "PE") return std::to_string(a.PE);
  if (name == "Listenpreis") return a.HasListe ? QString::number(a.Listenpreis).toStdString() : "-";
  if (name == "Nettopreis") return a.HasNetto ? QString::number(a.Nettopreis).toStdString() : "-";
  if (name == "UVP") return a.HasUVP ? QString::number(a.UVP).toStdString() : "-";
  // LastPK is the kind of the last price stored. The cases expect 0 after kind 9 without a value,
  // and no change after a recommended price.
  if (name == "LastPK") return std::to_string(a.LastPK);
  if (name == "PreisHinweis") return s(a.PreisHinweis);
  if (name == "RabGr") return s(a.RabGr);
  if (name == "HWG") return s(a.HWG);
  if (name == "WG") return s(a.WG);
  if (name == "LangtextKey") return s(a.LangtextKey);
  if (name == "Matchcode") return s(a.Matchcode);
  if (name == "AltKurz") return s(a.AltKurz);
  if (name == "AltArtNr") return s(a.AltArtNr);
  if (name == "Katalogseite") return s(a.Katalogseite);
  if (name == "EAN") return s(a.EAN);
  if (name == "Anbindung") return s(a.Anbindung);
  if (name == "BildKey") return s(a.BildKey);
  if (name == "Kostenart") return s(a.Kostenart);
  if (name == "VPE") return s(a.VPE);
  if (name == "Lager") return s(a.Lager);
  if (name == "RefKurz") return s(a.RefKurz);
  if (name == "RefArtNr") return s(a.RefArtNr);
  if (name == "Hersteller") return s(a.Hersteller);
  if (name == "HerstArtNr") return s(a.HerstArtNr);
  if (name == "HerstTyp") return s(a.HerstTyp);
  // Discounts come out as "Kz:Wert " with a trailing blank each, e.g. "1:15 2:1.25 ", and as an
  // empty string when there are none.
  if (name == "Rabatt") {
    std::string out;
    for (const TDnRabatt& r : c.ArtRabatt(a))
      out += std::to_string(r.Kz) + ":" + QString::number(r.Wert).toStdString() + " ";
    return out;
  }
  // An unknown name gives text that no expectation holds, so a misspelt field name fails instead
  // of passing.
  return "?field " + name;
}

// 40 characters ending in lower case, the way a word broken at the 40th character ends.
const std::string k40 = std::string(39, 'K') + "k";

TEST_F(RecordsTest, RecordLinesToArticleFields) {
  const std::string longLine = "A;N;J1;" + k40 + ";rohr;Stk";
  const std::string blankLine = "A;N;J2;" + k40 + "; rohr;Stk";
  const std::string shortLine = "A;N;J3;" + std::string(39, 'K') + ";rohr;Stk";
  // DN5 A fields as used here: flag, number, short texts 1 and 2, unit, price kind, price unit
  // code, price, then group and code fields up to 28. Example: 1250 with kind 1 and code 0 is a
  // list price of 12.5 per 1. A thousands point together with a decimal comma, as in 4.990,00,
  // gives no price. In DN4 the fourth field is the text code, then come the short texts, kind,
  // price unit code, unit and price, so the same line makes "1250" the unit and reads no price.
  const TArticleCase cases[] = {
      {"DN5 basic",
       TDnFormat::dfDN5,
       {"A;N;4711;Rohr;;Stk;1;0;1250"},
       "4711",
       {{"Kurztext1", "Rohr"},
        {"ME", "Stk"},
        {"PE", "1"},
        {"Listenpreis", "12.5"},
        {"LastPK", "1"},
        {"Kurztext2", ""}}},
      {"same line in DN4",
       TDnFormat::dfDN4,
       {"A;N;4711;Rohr;;Stk;1;0;1250"},
       "4711",
       {{"Textkz", "Rohr"},
        {"Kurztext1", ""},
        {"Kurztext2", "Stk"},
        {"PE", "1"},
        {"ME", "1250"},
        {"Listenpreis", "-"}}},
      {"DN5 all 28 fields",
       TDnFormat::dfDN5,
       {"A;N; 100 ;Kupferrohr;15x1 mm;MTR;2;100;4.990,00;R1;HW;W2;KUPFER;AK;ALT1;Acme;H-1;Typ;"
        "4012345678901;BILD1;0;S.12;10;L7;0;1;RK;RN"},
       "100",
       {{"Kurztext1", "Kupferrohr"},
        {"Kurztext2", "15x1 mm"},
        {"ME", "MTR"},
        {"PE", "100"},
        {"Nettopreis", "-"},
        {"Listenpreis", "-"},
        {"RabGr", "R1"},
        {"HWG", "HW"},
        {"WG", "W2"},
        {"Matchcode", "KUPFER"},
        {"AltKurz", "AK"},
        {"AltArtNr", "ALT1"},
        {"Hersteller", "Acme"},
        {"HerstArtNr", "H-1"},
        {"HerstTyp", "Typ"},
        {"EAN", "4012345678901"},
        {"BildKey", "BILD1"},
        {"Anbindung", "BILD1"},
        {"VPE", ""},
        {"Katalogseite", "S.12"},
        {"Textkz", "10"},
        {"LangtextKey", "L7"},
        {"Kostenart", ""},
        {"Lager", "Lagerartikel"},
        {"RefKurz", "RK"},
        {"RefArtNr", "RN"}}},
      {"DN5 net price, price unit code 3, stock 2",
       TDnFormat::dfDN5,
       {"A;N;N1;X;;Stk;2;3;49,90;;;;;;;;;;;;5;;;;7;2"},
       "N1",
       {{"Nettopreis", "49.9"},
        {"LastPK", "2"},
        {"PE", "1000"},
        {"VPE", "5"},
        {"Kostenart", "7"},
        {"Lager", "Bestellartikel"},
        {"PreisHinweis", ""}}},
      {"price kinds 3, 9 and 4",
       TDnFormat::dfDN5,
       {"A;N;P1;X;;Stk;3;;1000", "A;A;P2;X;;Stk;9;;0", "A;A;P3;X;;Stk;9;;5,5",
        "A;A;P4;X;;Stk;4;;1999"},
       "P1",
       {{"Nettopreis", "10"}, {"PreisHinweis", "Werkspreis"}}},
      {"kind 9 without value",
       TDnFormat::dfDN5,
       {"A;N;P2;X;;Stk;9;;0"},
       "P2",
       {{"PreisHinweis", "Preis auf Anfrage"}, {"Nettopreis", "-"}, {"LastPK", "0"}}},
      {"kind 9 with value",
       TDnFormat::dfDN5,
       {"A;N;P3;X;;Stk;9;;5,5"},
       "P3",
       {{"PreisHinweis", "Preis auf Anfrage (Richtpreis)"}, {"Nettopreis", "5.5"}}},
      {"UVP leaves the rest",
       TDnFormat::dfDN5,
       {"A;N;P4;X;;Stk;1;;100", "A;A;P4;;;;4;;1999"},
       "P4",
       {{"UVP", "19.99"}, {"Listenpreis", "1"}, {"LastPK", "1"}, {"Kurztext1", "X"}}},
      {"net then list price",
       TDnFormat::dfDN5,
       {"A;N;P5;X;;Stk;2;;800", "A;A;P5;;;;1;;1000"},
       "P5",
       {{"Nettopreis", "8"}, {"Listenpreis", "10"}, {"LastPK", "1"}, {"PreisHinweis", ""}}},
      {"change record keeps fields",
       TDnFormat::dfDN5,
       {"A;N;4711;Rohr;Alt;Stk;1;0;1250;R1", "A;A;4711;;Neu"},
       "4711",
       {{"Kurztext1", "Rohr"},
        {"Kurztext2", "Neu"},
        {"ME", "Stk"},
        {"RabGr", "R1"},
        {"Listenpreis", "12.5"}}},
      {"new record empties fields",
       TDnFormat::dfDN5,
       {"A;N;4711;Rohr;Alt;Stk", "A;N;4711;;Neu"},
       "4711",
       {{"Kurztext1", ""}, {"Kurztext2", "Neu"}, {"ME", ""}}},
      {"blank field under A clears",
       TDnFormat::dfDN5,
       {"A;N;4711;Rohr;Alt", "A;A;4711; ;"},
       "4711",
       {{"Kurztext1", ""}, {"Kurztext2", "Alt"}}},
      {"flag in lower case",
       TDnFormat::dfDN5,
       {"A;N;4711;Rohr;Alt", "A;a;4711;;Neu"},
       "4711",
       {{"Kurztext1", "Rohr"}, {"Kurztext2", "Neu"}}},
      {"X in DN5 acts like N",
       TDnFormat::dfDN5,
       {"A;X;4711;Rohr;;Stk;1;0;1250"},
       "4711",
       {{"Kurztext1", "Rohr"}, {"Listenpreis", "12.5"}}},
      {"join at 40 characters",
       TDnFormat::dfDN5,
       {longLine.c_str()},
       "J1",
       {{"KtJoin", "1"}, {"Kurztext", k40 + "rohr"}}},
      {"no join when line 2 starts with a blank",
       TDnFormat::dfDN5,
       {blankLine.c_str()},
       "J2",
       {{"KtJoin", "0"}, {"Kurztext", k40 + " rohr"}}},
      {"no join below 40", TDnFormat::dfDN5, {shortLine.c_str()}, "J3", {{"KtJoin", "0"}}},
      {"DN4 A record",
       TDnFormat::dfDN4,
       {"A;N;4711;10;Kabel NYM-J;3x1,5;2;1;m;12345;R2;H1;T99"},
       "4711",
       {{"Textkz", "10"},
        {"Kurztext1", "Kabel NYM-J"},
        {"Kurztext2", "3x1,5"},
        {"PE", "10"},
        {"ME", "m"},
        {"Nettopreis", "123.45"},
        {"RabGr", "R2"},
        {"HWG", "H1"},
        {"LangtextKey", "T99"}}},
      {"DN4 A empty price unit under N gives 1, kept under A",
       TDnFormat::dfDN4,
       {"A;N;4711;;X;;1;3;Stk;100", "A;A;4711;;;;1;;;200"},
       "4711",
       {{"PE", "1000"}, {"Listenpreis", "2"}, {"ME", "Stk"}}},
      {"DN4 B record",
       TDnFormat::dfDN4,
       {"A;N;4711;;Rohr",
        "B;N;4711;MATCH;ALT;S. 5;x;y;z;4000000000001;bild.jpg;W5;0;0;RK;4000000000001"},
       "4711",
       {{"Matchcode", "MATCH"},
        {"AltArtNr", "ALT"},
        {"Katalogseite", "S. 5"},
        {"EAN", "4000000000001"},
        {"Anbindung", "bild.jpg"},
        {"BildKey", "bild.jpg"},
        {"WG", "W5"},
        {"Kostenart", ""},
        {"VPE", ""},
        {"RefKurz", "RK"},
        {"RefArtNr", ""}}},
      {"DN4 B link with a leading dot is no picture",
       TDnFormat::dfDN4,
       {"A;N;4711;;Rohr", "B;N;4711;;;;;;;;.jpg"},
       "4711",
       {{"Anbindung", ".jpg"}, {"BildKey", ""}}},
      {"DN4 P record with discounts and group",
       TDnFormat::dfDN4,
       {"A;N;4711;;Rohr", "A;N;4712;;Muffe",
        "P;A;4711;1;10000;1;1500;2;1250;0;RG9;4712;2;550;;;;;;"},
       "4711",
       {{"Listenpreis", "100"}, {"Rabatt", "1:15 2:1.25 "}, {"RabGr", "RG9"}}},
      {"DN4 P second group",
       TDnFormat::dfDN4,
       {"A;N;4711;;Rohr", "A;N;4712;;Muffe", "P;A;4711;1;10000;;;;;;;4712;2;550;;;;;;"},
       "4712",
       {{"Nettopreis", "5.5"}, {"Rabatt", ""}}},
      {"DN5 P record",
       TDnFormat::dfDN5,
       {"A;N;4711;Rohr;;Stk;1;1;100", "P;4711;1;100;2500;RG1;1;1000;3;5,5;4;7"},
       "4711",
       {{"Listenpreis", "25"}, {"PE", "100"}, {"RabGr", "RG1"}, {"Rabatt", "1:10 3:5.5 "}}},
      {"DN5 P net price keeps discounts",
       TDnFormat::dfDN5,
       {"A;N;4711;Rohr", "P;4711;1;;1000;;1;1000", "P;4711;2;;900;;1;2000"},
       "4711",
       {{"Rabatt", "1:10 "}, {"Nettopreis", "9"}, {"LastPK", "2"}}},
      {"D record creates an article",
       TDnFormat::dfDN5,
       {"D;N;9999;1;;Text"},
       "9999",
       {{"PE", "1"}, {"Kurztext1", ""}}},
  };
  // Price kinds in these cases: 1 list, 2 net, 3 net with a works-price hint, 4 recommended price,
  // 9 price on request, whose hint tells whether a value came with it. Price unit codes: in DN5, 0
  // and 1 mean per 1, 2 per 100, 3 per 1000, and 10, 100 and 1000 stand for themselves. In DN4, 1
  // means per 10, so the DN4 A case has PE 10. An empty DN4 code under N gives 1 and under A keeps
  // the old value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // DN4 B gives matchcode, old number, catalog page, EAN, picture link (also the picture key
    // unless it starts with a dot) and group. DN4 P holds groups of nine fields, each starting
    // with article number, price kind and price, so one record can price several articles.
    TDnCatalog cat;
    TDnSourceInfo src;
    // Flags as the cases show them: N, and X in DN5, starts a repeated number from empty fields.
    // Under A, in either case, an empty field keeps the old value and a field of one blank clears
    // it. A code of 0 leaves VPE and Kostenart empty. Stock codes 1 and 2 give the two stock
    // texts.
    for (const char* l : c.Lines) cat.ParseRecord(c.Fmt, QString::fromUtf8(l), src);
    // A D record for an unknown number creates the article with PE 1 and no short text.
    const TDnArticle* a = cat.FindArticle(QString::fromUtf8(c.ArtNr));
    ASSERT_NE(a, nullptr);
    // The field name is streamed so a failing check says which field differs.
    for (const auto& [name, expected] : c.Fields) EXPECT_EQ(Field(cat, *a, name), expected) << name;
  }
}

TEST_F(RecordsTest, DeletionAndRecreation) {
  // After A;L the number no longer resolves, so the P record finds no article. It counts as a
  // price without article, not as a price.
  Feed(TDnFormat::dfDN4, {"A;N;4711;;Rohr", "A;L;4711", "P;A;4711;1;100"});
  EXPECT_EQ(Cat.FindArticle(u"4711"), nullptr);
  EXPECT_EQ(Cat.CntDeleted, 1);
  EXPECT_EQ(Cat.CntPreiseOhneArtikel, 1);
  EXPECT_EQ(Cat.CntPreise, 0);
  // The number can be created again. Deleting the unknown 0815 leaves CntDeleted unchanged.
  Feed(TDnFormat::dfDN4, {"A;N;4711;;Neu", "A;L;0815"});
  ASSERT_NE(Cat.FindArticle(u"4711"), nullptr);
  EXPECT_EQ(S(Art("4711").Kurztext1), QStringLiteral("Neu"));
  EXPECT_EQ(Cat.Articles.size(), 2);  // the deleted one stays until the end of loading
  EXPECT_EQ(Cat.CntDeleted, 1);
  // Five records were read. The source has no header because no V record was fed.
  EXPECT_EQ(Src.Records, 5);
  EXPECT_FALSE(Src.Header);
}

TEST_F(RecordsTest, KeysAreCaseSensitiveAndTrimmed) {
  Feed(TDnFormat::dfDN5, {"A;N;  AB-1 ;Rohr"});
  EXPECT_NE(Cat.FindArticle(u"AB-1"), nullptr);
  EXPECT_EQ(Cat.FindArticle(u"ab-1"), nullptr);
}

TEST_F(RecordsTest, Renames) {
  // DN4 A with flag X renames, taking the new number from the field where short text 1 stands. A
  // rename onto an existing number is refused with one log line and is not counted.
  Feed(TDnFormat::dfDN4, {"A;N;4711;;Rohr", "A;N;4712;;Muffe", "A;X;4711;;4712"});
  EXPECT_EQ(
      Cat.Log,
      QStringList{QString::fromUtf8(
          "Artikelnummer 4711 \xE2\x86\x92 4712 nicht ge\xC3\xA4ndert: 4712 existiert bereits")});
  EXPECT_EQ(Cat.CntRenamed, 0);
  // Renaming 4711 to the free 4713 counts. Renaming the unknown 9999 does not.
  Feed(TDnFormat::dfDN4, {"A;X;4711;;4713", "A;X;9999;;5000"});
  EXPECT_EQ(Cat.CntRenamed, 1);
  EXPECT_EQ(Cat.FindArticle(u"4711"), nullptr);
  // The new number does not become short text 1; the stored number follows the rename.
  EXPECT_EQ(S(Art("4713").Kurztext2), QString());
  EXPECT_EQ(S(Art("4713").Kurztext1), QStringLiteral("Rohr"));
  EXPECT_EQ(S(Art("4713").ArtNr), QStringLiteral("4713"));
  // DN5 B with flag A renames; with L deletes.
  Feed(TDnFormat::dfDN5, {"B;A;4713;4714", "B;L;4712", "B;N;4714;9"});
  EXPECT_NE(Cat.FindArticle(u"4714"), nullptr);
  EXPECT_EQ(Cat.FindArticle(u"4712"), nullptr);
  // The two renames are the DN4 X and the DN5 B;A, and the one deletion is the B;L.
  EXPECT_EQ(Cat.CntRenamed, 2);
  EXPECT_EQ(Cat.CntDeleted, 1);
}

TEST_F(RecordsTest, IndexSurvivesManyDeletionsAndInsertions) {
  // Exercises the hash index's removal: every other article deleted, then all looked up.
  TDnSourceInfo src;
  for (int i = 0; i < 5000; ++i)
    Cat.ParseRecord(TDnFormat::dfDN5, QStringLiteral("A;N;%1;T%1").arg(i), src);
  for (int i = 0; i < 5000; i += 2)
    Cat.ParseRecord(TDnFormat::dfDN5, QStringLiteral("B;L;%1").arg(i), src);
  // Odd numbers must still resolve to their own article, e.g. 4999 to text T4999.
  for (int i = 0; i < 5000; ++i) {
    const TDnArticle* a = Cat.FindArticle(QString::number(i));
    if (i % 2 == 0) {
      EXPECT_EQ(a, nullptr) << i;
    } else {
      ASSERT_NE(a, nullptr) << i;
      EXPECT_EQ(S(a->Kurztext1), QStringLiteral("T%1").arg(i));
    }
  }
}

TEST(NumberTest, ParseNumber) {
  struct {
    const char* Text;
    bool Ok;
    double Value;
  } cases[] = {{"1234", true, 12.34},  {"12,34", true, 12.34}, {"12.34", true, 12.34},
               {" -250 ", true, -2.5}, {"1.234,56", false, 0}, {"", false, 0},
               {"12a", false, 0},      {"1,5e2", true, 150},   {"0", true, 0},
               {"+7", true, 0.07},     {"1e5", false, 0},      {"1.7e308", true, 1.7e308},
               {"1.0e999", false, 0},  {".", false, 0},        {"99999999999999999999", false, 0}};
  // Digits without a separator are hundredths, so 1234 reads 12.34 and +7 reads 0.07. A decimal
  // comma or point is taken as written and blanks around are trimmed. An exponent is accepted
  // after a decimal part (1,5e2 is 150) but 1e5 is not. Mixed separators, letters, a lone point,
  // overflow and the 20-digit integer fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starting at -1 makes a success that never writes v show up, even for the case "0".
    double v = -1;
    EXPECT_EQ(ParseNumber(QString::fromUtf8(c.Text), &v), c.Ok);
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(v, c.Value);
    }
  }
}

TEST(NumberTest, ParseRabattAndPriceUnit) {
  struct {
    const char* Kind;
    const char* Value;
    bool Ok;
    double Wert;
  } cases[] = {{"2", "1250", true, 1.25}, {"2", "0", false, 0},      {"1", "1500", true, 15},
               {"4", "10", false, 0},     {"2", "0,85", true, 0.85}, {"1", "-5", true, -0.05},
               {"x", "10", false, 0},     {"3", "abc", false, 0}};
  // Kind 1 is a percent in hundredths (1500 is 15, -5 is -0.05) and kind 2 a factor (1250 is 1.25,
  // 0,85 stays 0.85, 0 is refused). Kind 4, a kind that is no number and a value that is no number
  // fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Kind) + "/" + c.Value);
    TDnRabatt r;
    EXPECT_EQ(ParseRabatt(QString::fromUtf8(c.Kind), QString::fromUtf8(c.Value), &r), c.Ok);
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(r.Wert, c.Wert);
    }
  }
  struct {
    const char* Code;
    int Dn5;
    int Dn4;
  } units[] = {{"0", 1, 1},   {"1", 1, 10},    {"2", 100, 100},   {"3", 1000, 1000},
               {"10", 10, 1}, {"100", 100, 1}, {"1000", 1000, 1}, {"7", 1, 1},
               {"", 1, 1},    {"x", 1, 1}};
  // PriceUnit gives the quantity a price refers to. The codes 10, 100 and 1000 count only in DN5,
  // DN4 reads 1 as 10, and unknown, empty or non-numeric codes give 1.
  for (const auto& u : units) {
    SCOPED_TRACE(u.Code);
    EXPECT_EQ(PriceUnit(QString::fromUtf8(u.Code), TDnFormat::dfDN5), u.Dn5);
    EXPECT_EQ(PriceUnit(QString::fromUtf8(u.Code), TDnFormat::dfDN4), u.Dn4);
  }
}

TEST(NumberTest, KnownPriceUnitsAndFlags) {
  struct {
    const char* Code;
    bool Dn5;
    bool Dn4;
  } units[] = {{"0", true, true},     {"1", true, true},     {"2", true, true},
               {"3", true, true},     {" 3 ", true, true},   {"10", true, false},
               {"100", true, false},  {"1000", true, false}, {"4", false, false},
               {"7", false, false},   {"-1", false, false},  {"x", false, false},
               {"1,0", false, false}, {"", false, false},    {"10000", false, false}};
  // The codes 0 to 3 are known in both formats, trimmed of blanks. 10, 100 and 1000 are known only
  // in DN5, and everything else, 4 and 10000 included, is unknown.
  for (const auto& u : units) {
    SCOPED_TRACE(u.Code);
    EXPECT_EQ(IsKnownPriceUnit(QString::fromUtf8(u.Code), TDnFormat::dfDN5), u.Dn5);
    EXPECT_EQ(IsKnownPriceUnit(QString::fromUtf8(u.Code), TDnFormat::dfDN4), u.Dn4);
  }
  struct {
    const char* Code;
    bool Known;
  } kinds[] = {{"1", true},  {"2", true},  {"3", true},  {"4", true},  {"9", true}, {" 9", true},
               {"0", false}, {"5", false}, {"8", false}, {"x", false}, {"", false}, {"1a", false}};
  // Known price kinds are 1 to 4 and 9, blanks trimmed; 1a is not a kind.
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.Code);
    EXPECT_EQ(IsKnownPriceKind(QString::fromUtf8(k.Code)), k.Known);
  }
}

// Invalid price fields: one log line each, with file, line and article; the values are read
// exactly as before.
TEST(InvalidPriceFieldsTest, EachKindIsReportedWithFileLineAndArticle) {
  struct {
    const char* Name;
    TDnFormat Fmt;
    const char* Line;  // the record on line 2, after the header
    // Expected log lines, in order, without the closing line about the end record.
    std::vector<const char*> Log;
    std::map<std::string, std::string> Fields;  // of article 4711
  } cases[] = {
      {"DN5 price not a number",
       TDnFormat::dfDN5,
       "A;N;4711;Rohr;;Stk;1;0;12x5",
       {"DATANORM.001, Zeile 2: Preis \xE2\x80\x9E"
        "12x5\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig"},
       {{"Listenpreis", "-"}, {"PE", "1"}}},
      {"DN5 thousands point and decimal comma",
       TDnFormat::dfDN5,
       "A;N;4711;Rohr;;Stk;2;0;4.990,00",
       {"DATANORM.001, Zeile 2: Preis \xE2\x80\x9E"
        "4.990,00\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig"},
       {{"Nettopreis", "-"}, {"Listenpreis", "-"}}},
      {"DN5 recommended price",
       TDnFormat::dfDN5,
       "A;N;4711;Rohr;;Stk;4;0; ab ",
       {"DATANORM.001, Zeile 2: UVP \xE2\x80\x9E"
        "ab\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig"},
       {{"UVP", "-"}}},
      {"DN5 unknown price flag is still a list price",
       TDnFormat::dfDN5,
       "A;N;4711;Rohr;;Stk;7;0;1250",
       {"DATANORM.001, Zeile 2: Preiskennzeichen \xE2\x80\x9E"
        "7\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig"},
       {{"Listenpreis", "12.5"}, {"LastPK", "1"}}},
      {"DN5 unknown price unit is per 1",
       TDnFormat::dfDN5,
       "A;N;4711;Rohr;;Stk;1;5;1250",
       {"DATANORM.001, Zeile 2: Preiseinheit \xE2\x80\x9E"
        "5\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig"},
       {{"PE", "1"}, {"Listenpreis", "12.5"}}},
      {"DN5 three at once, in field order",
       TDnFormat::dfDN5,
       "A;N;4711;Rohr;;Stk;x;St;1O,5",
       {"DATANORM.001, Zeile 2: Preiseinheit \xE2\x80\x9E"
        "St\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig",
        "DATANORM.001, Zeile 2: Preiskennzeichen \xE2\x80\x9E"
        "x\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig",
        "DATANORM.001, Zeile 2: Preis \xE2\x80\x9E"
        "1O,5\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig"},
       {{"PE", "1"}, {"Listenpreis", "-"}}},
      {"DN4 price unit and price",
       TDnFormat::dfDN4,
       "A;N;4711;00;Rohr;;1;9;Stk;12x5",
       {"DATANORM.001, Zeile 2: Preiseinheit \xE2\x80\x9E"
        "9\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig",
        "DATANORM.001, Zeile 2: Preis \xE2\x80\x9E"
        "12x5\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig"},
       {{"PE", "1"}, {"Listenpreis", "-"}, {"ME", "Stk"}}},
      {"a value of garbage is cut",
       TDnFormat::dfDN5,
       "A;N;4711;Rohr;;Stk;1;0;123456789012345678901234567890123456789012345",
       {"DATANORM.001, Zeile 2: Preis \xE2\x80\x9E"
        "1234567890123456789012345678901234567890\xE2\x80\xA6\xE2\x80\x9C bei Artikel 4711 "
        "ung\xC3\xBCltig"},
       {{"Listenpreis", "-"}}},
      {"valid fields give no line",
       TDnFormat::dfDN5,
       "A;N;4711;Rohr;;Stk;9;1000;0",
       {},
       {{"PE", "1000"}, {"PreisHinweis", "Preis auf Anfrage"}}},
      {"empty fields give no line",
       TDnFormat::dfDN5,
       "A;N;4711;Rohr;;Stk; ;;",
       {},
       {{"PE", "1"}, {"Listenpreis", "-"}}},
      {"a deleted article's fields are not read",
       TDnFormat::dfDN5,
       "A;L;4711;Rohr;;Stk;x;y;z",
       {},
       {}},
  };
  // Each unreadable field gets one line with file, line, quoted value and article, the value cut
  // to 40 characters plus an ellipsis. The field is then read as if empty: an unknown price unit
  // gives PE 1 and an unknown kind still stores a list price. Empty or blank fields give no line,
  // and a deleted article's fields give none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnCatalog cat;
    const QByteArray header = c.Fmt == TDnFormat::dfDN5 ? "V;050\n" : "V 010124Firma\n";
    cat.ReadSource(QStringLiteral("DATANORM.001"), header + c.Line + "\n", nullptr, 0, 100);
    QStringList expected;
    for (const char* l : c.Log) expected << QString::fromUtf8(l);
    // DATANORM 5 without an end record adds that line last.
    QStringList log = cat.Log;
    if (c.Fmt == TDnFormat::dfDN5) log.removeLast();
    EXPECT_EQ(log, expected);
    // An empty field map stands for the deleted case: the article must not exist.
    if (c.Fields.empty()) {
      EXPECT_EQ(cat.FindArticle(u"4711"), nullptr);
      continue;
    }
    const TDnArticle* a = cat.FindArticle(u"4711");
    ASSERT_NE(a, nullptr);
    for (const auto& [name, value] : c.Fields) EXPECT_EQ(Field(cat, *a, name), value) << name;
  }
}

TEST(InvalidPriceFieldsTest, PriceRecordsReportTheFieldsTheyRead) {
  struct {
    const char* Name;
    TDnFormat Fmt;
    const char* Line;  // on line 3, after the header and the articles 4711 to 4713
    std::vector<const char*> Log;
    std::map<std::string, std::string> Fields;  // of article 4711
  } cases[] = {
      {"DN5 discount, price unit and flag",
       TDnFormat::dfDN5,
       "P;4711;1;50;2500;RG1;1;1O00;3;5,5",
       {"DATANORM.001, Zeile 3: Preiseinheit \xE2\x80\x9E"
        "50\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig",
        "DATANORM.001, Zeile 3: Rabatt \xE2\x80\x9E"
        "1O00\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig"},
       {{"Listenpreis", "25"}, {"PE", "1"}, {"Rabatt", "3:5.5 "}}},
      {"DN5 unknown flag",
       TDnFormat::dfDN5,
       "P;4711;0;;2500",
       {"DATANORM.001, Zeile 3: Preiskennzeichen \xE2\x80\x9E"
        "0\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig"},
       {{"Listenpreis", "25"}}},
      {"DN5 discounts of a net price are not read",
       TDnFormat::dfDN5,
       "P;4711;2;;900;;1;abc",
       {},
       {{"Nettopreis", "9"}, {"Rabatt", ""}}},
      {"DN4 three articles in one record",
       TDnFormat::dfDN4,
       "P;A;4711;1;12x5;;;;;;;4712;1;500;0;R 1;1;abc;;;4713;4;7,5;;;;;;",
       {"DATANORM.001, Zeile 3: Preis \xE2\x80\x9E"
        "12x5\xE2\x80\x9C bei Artikel 4711 ung\xC3\xBCltig",
        "DATANORM.001, Zeile 3: Rabatt \xE2\x80\x9E"
        "abc\xE2\x80\x9C bei Artikel 4712 ung\xC3\xBCltig"},
       {{"Listenpreis", "-"}}},
  };
  // A P record logs its bad price unit, discount or kind against the article of its group. The
  // unknown code 50 gives PE 1, the bad discount is dropped while kind 3 stays, and a net price's
  // discounts are not read, so "abc" there gives no line. In the DN4 record only the first group's
  // price and the second group's discount are logged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnCatalog cat;
    const QByteArray head =
        c.Fmt == TDnFormat::dfDN5
            ? "V;050\nA;N;4711;Rohr;;Stk;1;0;;;\nA;N;4712\nA;N;4713\n"
            : "V 010124Firma\nA;N;4711;00;Rohr;;1;0;Stk;;\nA;N;4712\nA;N;4713\n";
    // The articles' lines are 2 to 4; the price record gets line 3 when they share one file.
    cat.ReadSource(QStringLiteral("DATANORM.000"), head, nullptr, 0, 100);
    cat.ReadSource(QStringLiteral("DATANORM.001"),
                   QByteArray(head).left(head.indexOf('\n') + 1) + "\n" + c.Line + "\n", nullptr, 0,
                   100);
    QStringList expected;
    for (const char* l : c.Log) expected << QString::fromUtf8(l);
    QStringList log;
    // End-record lines of both sources are dropped before comparing.
    for (const QString& l : cat.Log)
      if (!l.contains(u"Endesatz")) log << l;
    EXPECT_EQ(log, expected);
    const TDnArticle* a = cat.FindArticle(u"4711");
    ASSERT_NE(a, nullptr);
    for (const auto& [name, value] : c.Fields) EXPECT_EQ(Field(cat, *a, name), value) << name;
  }
}

TEST(InvalidPriceFieldsTest, FirstTwentyOfAKindThenItsTotal) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A DATANORM 5 header dated 20240131, shown as 31.01.2024 in the summary.
  QByteArray data("V;050;A;20240131;EUR;;;;Muster\r\n");
  for (int i = 1; i <= 25; ++i)
    data += "A;N;" + QByteArray::number(i) + ";Rohr;;Stk;1;0;" + QByteArray::number(i) + "x\r\n";
  for (int i = 1; i <= 3; ++i) data += "A;N;R" + QByteArray::number(i) + ";;;;;9\r\n";
  // The end record's 30 matches the 30 lines of the file, so no line about it is expected.
  data += "E;30\r\n";
  const QString path = dir.filePath(QStringLiteral("DATANORM.001"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  f.close();
  TDnCatalog cat;
  cat.LoadFiles({path}, nullptr);
  // The summary counts 29 records, the end record included and the header not, and names format,
  // code page and date.
  QStringList expected{QString::fromUtf8(
      "DATANORM.001: DATANORM 5, DOS (CP850), 29 S\xC3\xA4tze, Stand 31.01.2024")};
  // Only the first 20 bad prices are listed, each with its line i+1 and article i.
  for (int i = 1; i <= 20; ++i)
    expected << QString::fromUtf8(
                    "DATANORM.001, Zeile %1: Preis \xE2\x80\x9E%2x\xE2\x80\x9C bei "
                    "Artikel %2 ung\xC3\xBCltig")
                    .arg(i + 1)
                    .arg(i);
  // The three price unit lines stay below the limit, so all appear, and they follow the price
  // lines.
  for (int i = 1; i <= 3; ++i)
    expected << QString::fromUtf8(
                    "DATANORM.001, Zeile %1: Preiseinheit \xE2\x80\x9E"
                    "9\xE2\x80\x9C bei Artikel R%2 ung\xC3\xBCltig")
                    .arg(i + 26)
                    .arg(i);
  // A total only for the kind with more than 20.
  expected << QString::fromUtf8("\xE2\x80\xA6 insgesamt 25 ung\xC3\xBCltige Preise");
  EXPECT_EQ(cat.Log, expected);
}

TEST(KtJoinTest, JoinsWithoutBlankOnlyWhereAWordWasBroken) {
  // Line 1 is padded in front to the 40 characters it fills in the record.
  const struct {
    const char* End1;
    const char* Line2;
    bool Join;
  } cases[] = {
      // separate phrases from real catalogs: joined with a blank
      {"Dachbahn 1,50 x 3", "1,5m x 30 m", false},
      {"Meldeeinheit akust. und opt.", "Sprachsignalgeber", false},
      {"Meldersockel", "VPE 10 Stck.", false},
      {"Paket2", "mit 4 Mikrom.-Steckern", false},
      {"Bediensystem", "Format A3, sep.", false},
      // a word broken at the 40th character, or at its hyphen
      {"Ventil DN 15 Durchga", "ngsform, Messing", true},
      {"Installations-", "rohr", true},
      {"Wandgeh", "\xC3\xA4use", true},  // "äuse"
      {"Flie\xC3\x9F", "band", true},    // ends in "ß"
      {"Installations-", "Rohr", false},
      // two lower-case words cannot be told from a broken one
      {"Handmelder", "rot", true},
  };
  for (const auto& c : cases) {
    const QString line1 = QString::fromUtf8(c.End1).rightJustified(40, u'x');
    SCOPED_TRACE(line1.toStdString() + " + " + c.Line2);
    EXPECT_EQ(NeedsKtJoin(line1, QString::fromUtf8(c.Line2)), c.Join);
  }
  // 39 x and an a: a full line ending in lower case.
  const QString full = QString(39, u'x') + u'a';
  EXPECT_FALSE(NeedsKtJoin(full.first(39), u"bc"));  // line 1 not full
  EXPECT_FALSE(
      NeedsKtJoin(full.first(39) + QStringLiteral("  "), u"bc"));  // full only with its blanks
  EXPECT_FALSE(NeedsKtJoin(full, u" bc"));                         // line 2 begins with a blank
  EXPECT_FALSE(NeedsKtJoin(full, u""));
  EXPECT_TRUE(NeedsKtJoin(full + QStringLiteral("   "), u"bc"));  // trailing blanks do not count
}

// --- steps and price conditions (Z records) ------------------------------------------------

/// The article's steps as "Nr Art±Basis PE Wert Ab-Bis Kurztext/Langtext", joined by " | ".
std::string StepsText(const TDnCatalog& c, const TDnArticle& a) {
  std::string out;
  for (const TDnStaffel& s : c.Staffeln(a)) {
    if (!out.empty()) out += " | ";
    // E.g. "1 1+2 1 6.26 45-899 Staffelpr. 45 bis 899"; an open upper quantity shows as 0.
    out += std::to_string(s.Nr) + " " + std::to_string(s.Art) + (s.Abschlag ? "-" : "+") +
           std::to_string(s.Basis) + " " + std::to_string(s.PE) + " " +
           QString::number(s.Wert).toStdString() + " " + QString::number(s.Ab).toStdString() + "-" +
           QString::number(s.Bis).toStdString() + " " + s.Kurztext.toStdString();
    if (!s.Langtext.isEmpty()) out += "/" + s.Langtext.toStdString();
  }
  return out;
}

TEST(StaffelTest, ZLinesToSteps) {
  // The article every case needs: net price 8.94 per 1, unit MTK.
  const char* kA = "A;N;4711;Dachbahn;;MTK;2;1;894";
  // Z fields as used here: flag, article, step number, a field set to 1, short text, long text,
  // kind, sign, base, price unit code, value in hundredths, an empty field, a field of 1, from
  // quantity, to quantity.
  const struct {
    const char* Name;
    std::vector<const char*> Lines;
    const char* Steps;
    // Expected CntStaffeln, steps before or without their article, and records not understood.
    int Read, WithoutArticle, Bad;
    // Steps of value 0, counted apart and not read; most cases have none.
    int WithoutPrice = 0;
  } cases[] = {
      {"graduated prices as real files write them, the last one and above",
       {kA, "Z;N;4711;01;1;Staffelpr. 45 bis 899;Staffelpr. 45 bis 899;1;+;2;1;626;;1;45;899;",
        "Z;N;4711;02;1;Staffelpr. 900 bis 1799;Staffelpr. 900 bis 1799;1;+;2;1;581;;1;900;1799;",
        "Z;N;4711;03;1;Staffelpr. ab 1800;Staffelpr. ab 1800;1;+;2;1;536;;1;1800;99999999;"},
       "1 1+2 1 6.26 45-899 Staffelpr. 45 bis 899 | 2 1+2 1 5.81 900-1799 Staffelpr. 900 bis "
       "1799 | 3 1+2 1 5.36 1800-0 Staffelpr. ab 1800",
       3,
       0,
       0},
      {"amount and percent, surcharge and discount, both bases, price unit codes",
       {kA, "Z;N;4711;1;1;Zuschlag;Kleinmenge;2;+;2;2;1500;;1;;9;",
        "Z;N;4711;2;1;Rabatt;;3;-;1;1000;250;;1;100;;", "Z;N;4711;3;1;;;3;;;;100;;;;;"},
       "1 2+2 100 15 0-9 Zuschlag/Kleinmenge | 2 3-1 1000 2.5 100-0 Rabatt | 3 3+1 1 1 0-0 ",
       3,
       0,
       0},
      {"decimals written out, 0 as to quantity means and above",
       {kA, "Z;N;4711;01;1;;;1;+;2;1;6,26;;1;2,5;0;", "Z;N;4711;02;1;;;1;+;2;1;5.5;;1;10,000;;"},
       "1 1+2 1 6.26 2.5-0  | 2 1+2 1 5.5 10-0 ",
       2,
       0,
       0},
      {"change replaces the step of that number, out of order is sorted",
       {kA, "Z;N;4711;03;1;c;;1;+;2;1;300;;1;30;;", "Z;N;4711;01;1;a;;1;+;2;1;100;;1;10;;",
        "Z;N;4711;02;1;b;;1;+;2;1;200;;1;20;;", "Z;A;4711;01;1;a2;;1;+;2;1;150;;1;10;;",
        "Z;N;4711;02;1;b2;;1;+;2;1;250;;1;20;;"},
       "1 1+2 1 1.5 10-0 a2 | 2 1+2 1 2.5 20-0 b2 | 3 1+2 1 3 30-0 c",
       5,
       0,
       0},
      {"delete one step, then one that does not exist",
       {kA, "Z;N;4711;01;1;a;;1;+;2;1;100;;1;10;;", "Z;N;4711;02;1;b;;1;+;2;1;200;;1;20;;",
        "Z;L;4711;01", "Z;L;4711;07"},
       "2 1+2 1 2 20-0 b",
       4,
       0,
       0},
      {"delete all steps, then a new one",
       {kA, "Z;N;4711;01;1;a;;1;+;2;1;100;;1;10;;", "Z;N;4711;02;1;b;;1;+;2;1;200;;1;20;;",
        "Z;L;4711;;", "Z;N;4711;05;1;e;;1;+;2;1;500;;1;50;;"},
       "5 1+2 1 5 50-0 e",
       4,
       0,
       0},
      {"deleted step read again",
       {kA, "Z;N;4711;01;1;a;;1;+;2;1;100;;1;10;;", "Z;N;4711;02;1;b;;1;+;2;1;200;;1;20;;",
        "Z;L;4711;01", "Z;N;4711;01;1;a2;;1;+;2;1;110;;1;10;;"},
       "1 1+2 1 1.1 10-0 a2 | 2 1+2 1 2 20-0 b",
       4,
       0,
       0},
      // A value of 0 is no price (a supplier's software fills unused slots so): counted, and
      // read as the removal of its number.
      {"price 0 after real steps, as a roofing catalog writes it",
       {kA, "Z;N;4711;01;1;Staffelpr. 750 bis 1499;;1;+;2;1;399;;1;750;1499;",
        "Z;N;4711;02;1;Staffelpr. 1500 bis 99999998;;1;+;2;1;368;;1;1500;99999998;",
        "Z;N;4711;03;1;Staffelpr. 0 bis 99999998;Staffelpr. 0 bis 99999998;1;+;2;1;0;;1;0;"
        "99999998;"},
       "1 1+2 1 3.99 750-1499 Staffelpr. 750 bis 1499 | 2 1+2 1 3.68 1500-0 Staffelpr. 1500 bis "
       "99999998",
       2,
       0,
       0,
       1},
      {"price 0 the only step",
       {kA, "Z;N;4711;01;1;Staffelpr. 0 bis 99999998;;1;+;2;1;0;;1;0;99999998;"},
       "",
       0,
       0,
       0,
       1},
      {"price 0 first, written with decimals, then a real step",
       {kA, "Z;N;4711;01;1;a;;1;+;2;1;0,00;;1;0;99999998;",
        "Z;N;4711;02;1;b;;1;+;2;1;745;;1;1800;;"},
       "2 1+2 1 7.45 1800-0 b",
       1,
       0,
       0,
       1},
      {"price 0 later takes the place of the step of its number",
       {kA, "Z;N;4711;01;1;a;;1;+;2;1;100;;1;10;;", "Z;N;4711;02;1;b;;1;+;2;1;200;;1;20;;",
        "Z;A;4711;01;1;a;;1;+;2;1;0;;1;10;;"},
       "2 1+2 1 2 20-0 b",
       2,
       0,
       0,
       1},
      {"conditions of value 0, amount and percent",
       {kA, "Z;N;4711;1;1;Rabatt;;3;-;1;1;0;;1;100;;", "Z;N;4711;2;1;Zuschlag;;2;+;2;1;0;;1;;9;",
        "Z;N;4711;3;1;Rabatt;;3;-;1;1;500;;1;1000;;"},
       "3 3-1 1 5 1000-0 Rabatt",
       1,
       0,
       0,
       2},
      {"before its article: counted, not kept",
       {"Z;N;4711;01;1;a;;1;+;2;1;100;;1;10;;", kA},
       "",
       0,
       1,
       0},
      {"a deleted article loses its steps",
       {kA, "Z;N;4711;01;1;a;;1;+;2;1;100;;1;10;;", "A;L;4711", kA},
       "",
       1,
       0,
       0},
      {"not understood",
       {kA,
        "Z;N;4711;01;1;;;7;+;2;1;100;;1;10;;",
        "Z;N;4711;01;1;;;0;+;2;1;100;;1;10;;",
        "Z;N;4711;01;1;;;1;+;2;1;abc;;1;10;;",
        "Z;N;4711;01;1;;;1;+;2;1;-500;;1;10;;",
        "Z;N;4711;01;1;;;1;+;2;1;12345678901234567890;;1;10;;",
        "Z;N;4711;01;1;;;1;+;2;1;;;1;10;;",
        "Z;N;4711;01;1;;;1;+;2;1;100;;1;-10;;",
        "Z;N;4711;01;1;;;1;+;2;1;100;;1;12345678901234567890;;",
        "Z;N;4711;01;1;;;1;+;2;1;100;;1;10;12345678901234567890;",
        "Z;N;4711;01;1;;;1;+;2;1;100;;1;10;x;",
        "Z;N;4711;01;1;;;1;+;2;1;100;;1;50;10;",
        "Z;N;4711;01;1;;;1;*;2;1;100;;1;10;;",
        "Z;N;4711;01;1;;;1;+;9;1;100;;1;10;;",
        "Z;N;4711;01;1;;;1;+;2;7;100;;1;10;;",
        "Z;N;4711;x;1;;;1;+;2;1;100;;1;10;;",
        "Z;N;4711;-1;1;;;1;+;2;1;100;;1;10;;",
        "Z;L;4711;x",
        "Z",
        "Z;;;;;;;;;;;;;;;;"},
       "",
       0,
       0,
       19},
  };
  // Record by record, and as a file, where most Z lines are read straight from their bytes.
  for (const auto& c : cases)
    for (const bool file : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (file ? ", read as a file" : ""));
      TDnCatalog cat;
      TDnSourceInfo src;
      // The file gets a DN5 header with CRLF line ends; record by record no header is fed.
      QByteArray data("V;050;A;20240131;EUR;;;;Muster\r\n");
      int bad = c.Bad;
      // Rules the cases fix: a long text equal to the short one is dropped; a to quantity of 0,
      // 99999998 or 99999999 means no upper end; blanks give sign + and base and price unit 1; a
      // change replaces the step of its number; steps come out sorted; Z;L deletes the numbered
      // step, or all steps with an empty number, and counts as read; a value of 0 removes the step
      // of its number and counts only as without price; steps before their article or of a deleted
      // article are not kept.
      for (const char* line : c.Lines) {
        if (!file) {
          cat.ParseRecord(TDnFormat::dfDN5, QString::fromUtf8(line), src);
        } else if (!IsRecordStart(QString::fromUtf8(line))) {
          --bad;  // in a file it would continue the line before
        } else {
          data += QByteArray(line) + "\r\n";
        }
      }
      // Each of the 19 unread records fails one check: kinds 7 and 0; values abc, negative, too
      // long or empty; a from quantity negative or too long; a to quantity too long, no number or
      // below the from quantity; sign *; base 9; price unit code 7; step numbers x and -1;
      // deleting step x; a bare Z and a record of empty fields.
      if (file) cat.ReadSource(QStringLiteral("DATANORM.001"), data, nullptr, 0, 100);
      const TDnArticle* a = cat.FindArticle(u"4711");
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(StepsText(cat, *a), c.Steps);
      // HasStaffeln with false is expected exactly when some step shows kind 1 with a plus sign.
      EXPECT_EQ(cat.HasStaffeln(*a, false), std::string(c.Steps).find(" 1+") != std::string::npos);
      EXPECT_EQ(cat.CntStaffeln, c.Read);
      EXPECT_EQ(cat.CntStaffelnOhneArtikel, c.WithoutArticle);
      EXPECT_EQ(cat.CntStaffelnOhnePreis, c.WithoutPrice);
      // In the file run the expected count leaves out lines skipped above.
      EXPECT_EQ(cat.CntStaffelnUngueltig, bad);
    }
}

/// The read log's lines about steps.
QStringList StaffelLog(const TDnCatalog& cat) {
  QStringList out;
  // Keeps lines that name Staffel or the quoted record type Z, the two wordings the step lines
  // use.
  for (const QString& line : cat.Log)
    if (line.contains(QStringLiteral("Staffel")) || line.contains(QStringLiteral("\"Z\"")))
      out << line;
  return out;
}

TEST(StaffelTest, ZLinesFromBytesReadAsRecordByRecord) {
  // Each file is read once as a file (Z lines from their bytes where possible) and once record
  // by record after decoding it as a whole: steps, counts and log lines must be the same.
  const QByteArray kA = "A;N;4711;Dachbahn;;MTK;2;1;894\r\n";
  QByteArray manyTexts = kA;  // more different texts than the reader keeps at hand
  // Two passes of 600 steps: the second repeats each number with a value one hundredth higher, and
  // every third step has one of seven long texts.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 1; i <= 600; ++i)
      manyTexts += "Z;N;4711;" + QByteArray::number(i) + ";1;Staffel " + QByteArray::number(i) +
                   ";" + (i % 3 ? QByteArray() : "Lang " + QByteArray::number(i % 7)) +
                   ";1;+;2;1;" + QByteArray::number(i + pass) + ";;1;" + QByteArray::number(i) +
                   ";;\r\n";
  // The cases aim at what reading from bytes could get wrong: colons beside separators, blanks
  // around fields, flags in lower case, doubled or empty, steps of value 0, pairs of texts, three
  // encodings, bytes outside ASCII in the article number and in number fields, unusual number
  // forms, and too few or too many fields.
  const struct {
    const char* Name;
    QByteArray Data;  // after the V record
  } cases[] = {
      {"':' after ';' in a word of eight bytes",
       kA +
           "Z;N;4711;01;1;:a;:b;1;+;2;1;:100;;1;10;;\r\nZ;N;4711;02;1;x:;:;1;+;2;1;200;;1;:20;;\r\n"
           "Z;N;4711;03;1;;;1;+;2;1;300;;1;30;:;x;y;z;w\r\n"},
      {"blanks around the fields",
       kA + "Z;N; 4711 ; 01 ;1; Staffel a ; Staffel a ; 1 ; + ; 2 ; 1 ; 100 ;; 1 ; 10 ; 20 ;\r\n"},
      {"flags", kA + "Z;l;4711;;\r\nZ;X;4711;01;1;;;1;+;2;1;100;;1;10;;\r\nZ;NN;4711;02;1;;;1;+;"
                     "2;1;200;;1;20;;\r\nZ;;4711;03;1;;;1;+;2;1;300;;1;30;;\r\nZ;a;4711;01;1;;;"
                     "1;-;1;1;400;;1;40;;\r\n"},
      {"price 0 among real steps",
       kA + "Z;N;4711;01;1;a;;1;+;2;1;100;;1;10;;\r\nZ;N;4711;02;1;Staffelpr. 0 bis 99999998;;1;+;"
            "2;1;0;;1;0;99999998;\r\nZ;N;4711;03;1;c;;3;-;1;1;0,00;;1;30;;\r\n"},
      {"short and long text", kA + "Z;N;4711;1;1;kurz;lang;1;+;2;1;100;;1;10;;\r\nZ;N;4711;2;1;;"
                                   "lang;1;+;2;1;200;;1;20;;\r\nZ;N;4711;3;1;kurz;;1;+;2;1;300;;"
                                   "1;30;;\r\nZ;N;4711;4;1;kurz;kurz;1;+;2;1;400;;1;40;;\r\n"},
      {"umlauts in code page 850", kA + "Z;N;4711;1;1;f\x81r Gr\x94\xe1"
                                        "e;\x8e;1;+;2;1;100;;1;10;;\r\n"},
      {"umlauts in Windows-1252", kA + "Z;N;4711;1;1;f\xfcr Gr\xf6\xdf"
                                       "e;\xc4;1;+;2;1;100;;1;10;;\r\n"},
      {"UTF-8", kA + "Z;N;4711;1;1;f\xc3\xbcr Gr\xc3\xb6\xc3\x9f"
                     "e;f\xc3\xbcr Gr\xc3\xb6\xc3\x9f"
                     "e;1;"
                     "+;2;1;100;;1;10;;\r\n"},
      {"article number and codes outside ASCII",
       kA + "A;N;47\x84"
            "11;Rohr;;Stk;1;1;894\r\nZ;N;47\x84"
            "11;1;1;;;1;+;2;1;100;;1;10;;\r\n"
            "Z;N;4711;2;1;;;1;+;2;\x81"
            "1;200;;1;20;;\r\nZ;N;4711;3;1;;;1;+;2;1;300;;1;3\x81"
            "0;;\r\n"},
      {"numbers of other forms",
       kA + "Z;N;4711;01;1;;;1;+;2;01;100;;1;2,5;10,000;\r\nZ;N;4711;02;1;;;1;+;2;+1;200;;1;"
            "1234567890;;\r\nZ;N;4711;03;1;;;01;+;02;10;999999999999999999;;1;30;;\r\n"
            "Z;N;4711;04;1;;;1;+;2;1000;99999999999;;1;40;99999998;\r\nZ;N;4711;+5;1;;;1;+;2;"
            "4;500;;1;50;;\r\nZ;N;4711;0000000006;1;;;1;+;2;1;600;;1;1234567890123456;;\r\n"
            "Z;N;4711;07;1;;;1;+;2;1;700;;1;0,0001;;\r\n"},
      {"few and many fields", kA + "Z;N;1\r\nZ;N;4711\r\nZ;N;4711;01;1;;;1\r\nZ;N;4711;02;1;;;"
                                   "1;+;2;1;200;;1;20;30\r\nZ;N;4711;03;1;;;1;+;2;1;300;;1;30;"
                                   "40;;x;y;z;;\r\nZ;\r\n"},
      {"more texts than kept at hand", manyTexts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray data = "V;050;A;20240131;EUR;;;;Muster\r\n" + c.Data;
    TDnCatalog file;
    file.ReadSource(QStringLiteral("DATANORM.001"), data, nullptr, 0, 100);
    TDnCatalog records;
    TDnSourceInfo src;
    src.Name = QStringLiteral("DATANORM.001");
    // The record path decodes each line with the code page detected for the whole data. Index 0,
    // the V record, is skipped, trimming drops each CR, and i+1 is the line number, so log lines
    // name the same lines as the file run.
    const TDnCodepage cp = DetectCodepage(data);
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
      if (!lines[i].trimmed().isEmpty())
        records.ParseRecord(TDnFormat::dfDN5, DecodeBytes(lines[i].trimmed(), cp), src, int(i + 1));
    // Both catalogs are checked for 4711 and for the number written with a byte outside ASCII;
    // either both hold an article or neither does.
    for (const QString& nr : {QStringLiteral("4711"), QString::fromUtf16(u"47\u00E411")}) {
      const TDnArticle* a = file.FindArticle(nr);
      const TDnArticle* b = records.FindArticle(nr);
      ASSERT_EQ(a != nullptr, b != nullptr);
      if (a) {
        EXPECT_EQ(StepsText(file, *a), StepsText(records, *b)) << nr.toStdString();
      }
    }
    EXPECT_EQ(file.CntStaffeln, records.CntStaffeln);
    EXPECT_EQ(file.CntStaffelnOhneArtikel, records.CntStaffelnOhneArtikel);
    EXPECT_EQ(file.CntStaffelnOhnePreis, records.CntStaffelnOhnePreis);
    EXPECT_EQ(file.CntStaffelnUngueltig, records.CntStaffelnUngueltig);
    EXPECT_EQ(StaffelLog(file), StaffelLog(records));
  }
}

TEST(StaffelTest, Dn4KeepsZUnread) {
  TDnCatalog cat;
  TDnSourceInfo src;
  cat.ParseRecord(TDnFormat::dfDN4, u"A;N;4711;;Rohr;;1;0;Stk;100", src);
  // In DN4 a Z record is not read as a step: nothing is counted and no step is kept.
  cat.ParseRecord(TDnFormat::dfDN4, u"Z;N;4711;01;1;;;1;+;2;1;100;;1;10;;", src);
  EXPECT_EQ(cat.CntStaffeln, 0);
  EXPECT_TRUE(cat.Staffeln(*cat.FindArticle(u"4711")).empty());
}

/// Loads \a data as DATANORM.001 from a temporary folder.
void LoadBytes(TDnCatalog& cat, const QByteArray& data) {
  // An ASSERT failing here returns only from this helper, and the caller goes on with the catalog
  // unloaded. The folder and file are removed when dir is destroyed, after loading.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("DATANORM.001"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  f.close();
  cat.LoadFiles({path}, nullptr);
}

TEST(StaffelTest, LogNamesTheRecordsNotReadAndCountsThoseWithoutArticle) {
  TDnCatalog cat;
  // Lines: 1 header, 2 a Z before its article, 3 the article, 4 kind 7, 5 value 1,2,3, 6 no
  // article number, 7 the unknown article 4712, 8 the end record.
  LoadBytes(cat,
            "V;050;A;20240131;EUR;;;;Muster\r\n"
            "Z;N;4711;01;1;;;1;+;2;1;100;;1;10;;\r\n"
            "A;N;4711;Rohr;;Stk;1;1;894\r\n"
            "Z;N;4711;01;1;;;7;+;2;1;100;;1;10;;\r\n"
            "Z;N;4711;02;1;;;1;+;2;1;1,2,3;;1;10;;\r\n"
            "Z;N;;01;1;;;1;+;2;1;100;;1;10;;\r\n"
            "Z;N;4712;01;1;;;1;+;2;1;100;;1;10;;\r\n"
            "E;8\r\n");
  EXPECT_EQ(
      cat.Log,
      QStringList({QString::fromUtf8(
                       "DATANORM.001: DATANORM 5, DOS (CP850), 7 S\xC3\xA4tze, Stand 31.01.2024"),
                   QString::fromUtf8("DATANORM.001, Zeile 4: Staffelsatz bei Artikel 4711 "
                                     "nicht ausgewertet (Art \xE2\x80\x9E"
                                     "7\xE2\x80\x9C ung\xC3\xBCltig)"),
                   QString::fromUtf8("DATANORM.001, Zeile 5: Staffelsatz bei Artikel 4711 "
                                     "nicht ausgewertet (Wert \xE2\x80\x9E"
                                     "1,2,3\xE2\x80\x9C ung\xC3\xBCltig)"),
                   QString::fromUtf8("DATANORM.001, Zeile 6: Staffelsatz nicht ausgewertet "
                                     "(ohne Artikelnummer)"),
                   QString::fromUtf8("Satzart \"Z\" nicht ausgewertet (3 S\xC3\xA4tze)"),
                   QString::fromUtf8("2 Staffels\xC3\xA4tze ohne passenden Artikel")}));
}

TEST(StaffelTest, StepsOfPriceZeroAreCountedOnceOnTheLog) {
  // The shape of a real roofing catalog: filler steps "0 bis 99999998" of price 0 after real
  // steps, alone, before real steps, and a discount of 0 (tests/data/steps/).
  TDnCatalog cat;
  cat.LoadFiles({QStringLiteral(TESSARO_SOURCE_DIR "/tests/data/steps/DATANORM.001")}, nullptr);
  // The sample's four value-0 steps get one summary line instead of a line each.
  EXPECT_EQ(cat.CntStaffelnOhnePreis, 4);
  EXPECT_EQ(StaffelLog(cat),
            QStringList(QString::fromUtf8("4 Staffels\xC3\xA4tze ohne Preis (Wert 0) \xC3\xBC"
                                          "bergangen")));
  EXPECT_EQ(StepsText(cat, *cat.FindArticle(u"2OM330P")),
            "1 1+2 1 3.99 750-1499 Staffelpr. 750 bis 1499 | 2 1+2 1 3.68 1500-0 Staffelpr. 1500 "
            "bis 99999998");
  // 2OM450P is expected to keep no step at all.
  EXPECT_EQ(cat.FindArticle(u"2OM450P")->StCount, 0);
  EXPECT_FALSE(cat.HasStaffeln(*cat.FindArticle(u"2OM450P"), false));
  EXPECT_EQ(cat.Staffeln(*cat.FindArticle(u"2OM520P")).size(), 1u);
  EXPECT_EQ(cat.Staffeln(*cat.FindArticle(u"2OM600P")).size(), 1u);

  // Many of them: the count with thousands points.
  QByteArray data("V;050;A;20240131;EUR;;;;Muster\r\nA;N;4711;Rohr;;Stk;1;1;894\r\n");
  // Each step has its own number, so none replaces another and all 1234 count as without price.
  for (int i = 1; i <= 1234; ++i)
    data += "Z;N;4711;" + QByteArray::number(i) + ";1;;;1;+;2;1;0;;1;0;99999998;\r\n";
  TDnCatalog many;
  LoadBytes(many, data);
  EXPECT_EQ(StaffelLog(many),
            QStringList(QString::fromUtf8("1.234 Staffels\xC3\xA4tze ohne Preis (Wert 0) \xC3\xBC"
                                          "bergangen")));
}

TEST(StaffelTest, ThousandsOfStepsOutOfOrderForOneArticle) {
  // Written backwards, every number twice and every tenth removed again: sorted and resolved
  // once at the end of loading, without a pass over the run per record.
  QByteArray data("V;050;A;20240131;EUR;;;;Muster\r\nA;N;4711;Rohr;;Stk;1;1;894\r\n");
  // 20000 steps written from the highest number down, twice, the second pass one hundredth higher,
  // then every tenth number deleted.
  const int n = 20000;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = n; i >= 1; --i)
      data += "Z;N;4711;" + QByteArray::number(i) + ";1;;;1;+;2;1;" + QByteArray::number(i + pass) +
              ";;1;" + QByteArray::number(i) + ";;\r\n";
  for (int i = 10; i <= n; i += 10) data += "Z;L;4711;" + QByteArray::number(i) + "\r\n";
  TDnCatalog cat;
  LoadBytes(cat, data);
  const std::vector<TDnStaffel> steps = cat.Staffeln(*cat.FindArticle(u"4711"));
  // 18000 remain: 20000 less the 2000 deleted.
  ASSERT_EQ(steps.size(), size_t(n - n / 10));
  // Strictly rising numbers show that the steps were sorted and the doubled numbers merged.
  for (size_t i = 1; i < steps.size(); ++i) ASSERT_LT(steps[i - 1].Nr, steps[i].Nr);
  EXPECT_EQ(steps.front().Nr, 1u);
  EXPECT_DOUBLE_EQ(steps.front().Wert, 0.02);  // the second pass replaced the first
  // The last kept is 19999, since 20000, a multiple of ten, was deleted.
  EXPECT_EQ(steps.back().Nr, uint32_t(n - 1));
}

TEST(StaffelTest, MoreStepsThanAnArticleKeepsAreCountedAndTheRestKept) {
  TDnCatalog cat;
  TDnSourceInfo src;
  cat.ParseRecord(TDnFormat::dfDN5, u"A;N;4711;Rohr;;Stk;1;1;894", src);
  const int extra = 3;
  // Steps 1 to kMaxStaffeln fill the article; the three beyond it go over the cap.
  for (int i = 1; i <= TDnCatalog::kMaxStaffeln + extra; ++i)
    cat.ParseRecord(TDnFormat::dfDN5, QStringLiteral("Z;N;4711;%1;1;;;1;+;2;1;100;;1;%1;;").arg(i),
                    src);
  // A change of a kept step still counts.
  cat.ParseRecord(TDnFormat::dfDN5, u"Z;A;4711;5;1;;;1;+;2;1;555;;1;5;;", src);
  const std::vector<TDnStaffel> steps = cat.Staffeln(*cat.FindArticle(u"4711"));
  // Only the first kMaxStaffeln numbers are kept and the three extra count as not understood. The
  // later change of step 5 (555, read as 5.55) is applied and not counted.
  ASSERT_EQ(steps.size(), size_t(TDnCatalog::kMaxStaffeln));
  EXPECT_DOUBLE_EQ(steps[4].Wert, 5.55);
  EXPECT_EQ(cat.CntStaffelnUngueltig, extra);
}

TEST(StaffelTest, StepsOfArticlesReadInTurnsStayApart) {
  // Each article's run moves to the end of the store when it is full; the steps must follow.
  TDnCatalog cat;
  TDnSourceInfo src;
  for (const char* nr : {"A1", "A2", "A3"})
    cat.ParseRecord(TDnFormat::dfDN5,
                    QStringLiteral("A;N;%1;Rohr;;Stk;1;1;894").arg(QLatin1String(nr)), src);
  // Three articles' steps interleaved, 40 each; A2 step 5, for example, has value 2005, read as
  // 20.05.
  for (int i = 1; i <= 40; ++i)
    for (int k = 1; k <= 3; ++k)
      cat.ParseRecord(
          TDnFormat::dfDN5,
          QStringLiteral("Z;N;A%1;%2;1;;;1;+;2;1;%3;;1;%2;;").arg(k).arg(i).arg(k * 1000 + i), src);
  for (int k = 1; k <= 3; ++k) {
    const std::vector<TDnStaffel> steps =
        cat.Staffeln(*cat.FindArticle(QStringLiteral("A%1").arg(k)));
    ASSERT_EQ(steps.size(), 40u);
    // Each article must get back exactly its own 40 values, in order.
    for (int i = 0; i < 40; ++i)
      EXPECT_DOUBLE_EQ(steps[size_t(i)].Wert, (k * 1000 + i + 1) / 100.0);
  }
}

TEST_F(RecordsTest, HeaderRecords) {
  struct {
    const char* Line;
    TDnFormat Fmt;
    // DD.MM.YYYY, from YYYYMMDD or DD.MM.YYYY in DN5 and from the DDMMYY after "V " in DN4; a date
    // that is no digits leaves it empty.
    const char* Datum;
    // In DN5 the last of the two supplier fields that is set; in DN4 the first part of the text
    // after the date.
    const char* Lieferant;
    // In DN5 the two info fields joined by a separator, an empty first one kept and an identical
    // second one dropped; in DN4 the text after the date as JoinInfo lays it out.
    const char* Info;
    // EUR when the header gives no currency.
    const char* Waehrung;
  } cases[] = {
      {"V;050;A;20240131;EUR;Preisliste;Sommer;Firma A;Firma B", TDnFormat::dfDN5, "31.01.2024",
       "Firma B", "Preisliste \xC2\xB7 Sommer", "EUR"},
      {"V;050;A;31.01.2024;CHF;;Sommer;Firma A", TDnFormat::dfDN5, "31.01.2024", "Firma A",
       " \xC2\xB7 Sommer", "CHF"},
      {"V;050;A;;;Gleich;Gleich", TDnFormat::dfDN5, "", "", "Gleich", "EUR"},
      {"V 310124Muster GmbH     Hauptstr. 1  12345 Musterstadt", TDnFormat::dfDN4, "31.01.2024",
       "Muster GmbH", "Muster GmbH \xC2\xB7 Hauptstr. 1  12345 Musterstadt", "EUR"},
      {"V ab0124Firma", TDnFormat::dfDN4, "", "Firma", "Firma", "EUR"},
      {"V", TDnFormat::dfDN4, "", "", "", "EUR"},
  };
  // Every line is passed as DN4; the V record decides the format, so V;050 yields DN5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    TDnCatalog cat;
    TDnSourceInfo src;
    cat.ParseRecord(TDnFormat::dfDN4, QString::fromUtf8(c.Line), src);
    EXPECT_EQ(src.Format, c.Fmt);
    EXPECT_EQ(src.Datum, QString::fromUtf8(c.Datum));
    EXPECT_EQ(src.Lieferant, QString::fromUtf8(c.Lieferant));
    EXPECT_EQ(src.Info, QString::fromUtf8(c.Info));
    EXPECT_EQ(cat.Waehrung, QString::fromUtf8(c.Waehrung));
    // A V record marks the source as having a header and is not counted as a record.
    EXPECT_EQ(src.Records, 0);
    EXPECT_TRUE(src.Header);
  }
  // A full 128-character DATANORM 4 header carries the currency at 126..128.
  QString h = QStringLiteral("V 010224Lieferant");
  h = h.leftJustified(125, u' ') + QStringLiteral("CHF");
  TDnSourceInfo src;
  Cat.ParseRecord(TDnFormat::dfDN4, h, src);
  EXPECT_EQ(Cat.Waehrung, QStringLiteral("CHF"));
  EXPECT_EQ(src.Info, QStringLiteral("Lieferant"));
  // JoinInfo trims the text, turns each run of three or more blanks into the separator and keeps a
  // double blank.
  EXPECT_EQ(JoinInfo(u"  A   B  C     D   "), QString::fromUtf8("A \xC2\xB7 B  C \xC2\xB7 D"));
}

TEST_F(RecordsTest, TextBlocksAndFlags) {
  // DN5 T fields: flag, key, a field left empty here, line number, text; each record adds one
  // line.
  Feed(TDnFormat::dfDN5, {"T;N;T1;;1;Eins", "T;N;T1;;2;Zwei"});
  EXPECT_EQ(Cat.TextBlock(u"T1"), (QStringList{QStringLiteral("Eins"), QStringLiteral("Zwei")}));
  // Records of the block read last add to it, even under "A".
  Feed(TDnFormat::dfDN5, {"T;A;T1;;3;Drei"});
  EXPECT_EQ(Cat.TextBlock(u"T1").size(), 3);
  // Sent again under "A" after another block: the whole block is replaced, then added to.
  Feed(TDnFormat::dfDN5, {"T;N;T9;;1;x", "T;A;T1;;1;Neu", "T;A;T1;;2;Neu2"});
  EXPECT_EQ(Cat.TextBlock(u"T1"), (QStringList{QStringLiteral("Neu"), QStringLiteral("Neu2")}));
  // T;L removes the block; the A after it starts a new one.
  Feed(TDnFormat::dfDN5, {"T;L;T1", "T;A;T1;;1;Frisch"});
  EXPECT_EQ(Cat.TextBlock(u"T1"), QStringList{QStringLiteral("Frisch")});
  // Empty lines still count in DN5; DN4 adds a line only with number or text.
  Feed(TDnFormat::dfDN5, {"T;N;T2;;;"});
  EXPECT_EQ(Cat.TextBlock(u"T2"), QStringList{QString()});
  // The DN4 T record holds two line entries, but only the first has a number or text, and its text
  // is trimmed. The E record fills an insert block with its two lines as written.
  Feed(TDnFormat::dfDN4, {"T;N;T3;x;1;y;Zeile 1  ;;z; ", "E;N;E1;;1;;Ma\xC3\x9F $$ mm;2;;Farbe $"});
  EXPECT_EQ(Cat.TextBlock(u"T3"), QStringList{QStringLiteral("Zeile 1")});
  EXPECT_EQ(Cat.InsertBlock(u"E1"),
            (QStringList{QString::fromUtf8("Ma\xC3\x9F $$ mm"), QStringLiteral("Farbe $")}));
  // Eleven lines in all, replaced ones included: 3 for T1, 3 for T9 and the new T1, 1 fresh, 1
  // empty for T2, 1 for T3 and 2 for E1.
  EXPECT_EQ(Cat.CntTextLines, 11);
  Feed(TDnFormat::dfDN5, {"T;N;;;1;verloren"});
  // A T record without key adds no line and is not counted.
  EXPECT_EQ(Cat.CntTextLines, 11);
}

TEST_F(RecordsTest, ArticleTextLines) {
  // DN5 D fields: flag, article, line number, kind, text, key. An empty kind reads as F, kinds are
  // upper-cased and texts trimmed.
  Feed(TDnFormat::dfDN5, {"A;N;4711;Rohr", "D;N;4711;1;;Erste  ;", "D;N;4711;2;t;;TB"});
  std::vector<TDnDEntry> d = Cat.DLines(Art("4711"));
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(S(d[0].Text), QStringLiteral("Erste"));
  EXPECT_EQ(d[0].Kz, u'F');
  EXPECT_EQ(d[1].Kz, u'T');
  EXPECT_EQ(S(d[1].Key), QStringLiteral("TB"));
  // Flag A: the first D record of the article replaces its lines, the next ones add.
  Feed(TDnFormat::dfDN5, {"D;A;4711;3;;Dazu"});
  EXPECT_EQ(Cat.DLines(Art("4711")).size(), 3u);  // same article as the last D record: adds
  // After a D record for another article, the next A for 4711 replaces its list and the one after
  // it adds.
  Feed(TDnFormat::dfDN5, {"D;N;4712;1;;X", "D;A;4711;1;;Neu", "D;A;4711;2;;Neu2"});
  d = Cat.DLines(Art("4711"));
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(S(d[0].Text), QStringLiteral("Neu"));
  // Flag L removes the list.
  Feed(TDnFormat::dfDN5, {"D;L;4711"});
  EXPECT_FALSE(Art("4711").HasDLines);
  EXPECT_TRUE(Cat.DLines(Art("4711")).empty());
  // DN4: two entries per record, the second only when number or kind is given.
  Feed(TDnFormat::dfDN4, {"D;N;4713;1;;;Zeile;;;;"});
  EXPECT_EQ(Cat.DLines(Art("4713")).size(), 1u);
  // Under N this record adds both its entries to the one 4713 already has.
  Feed(TDnFormat::dfDN4, {"D;N;4713;2;e;E7;$ 5 $;3;;;Drei"});
  d = Cat.DLines(Art("4713"));
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].Kz, u'E');
  EXPECT_EQ(S(d[1].Key), QStringLiteral("E7"));
  EXPECT_EQ(S(d[1].Text), QStringLiteral("$ 5 $"));
  EXPECT_EQ(S(d[2].Text), QStringLiteral("Drei"));
}

TEST_F(RecordsTest, GroupsDiscountsPicturesUnknown) {
  // S names main groups (empty group field) and groups. R gives discount groups as key, kind,
  // value and text, and G gives picture names. X, K and Q are only counted.
  Feed(TDnFormat::dfDN5,
       {"S;1;;Sanit\xC3\xA4r", "S;1;20;Rohre", "S;2;20;Andere Rohre", "R;R1;1;1500;Standard",
        "R;R2;2;850;Faktor", "R;R3;;500;ohne Art", "R;R4;4;100;falsch", "G;N;B1;;;bild;jpg",
        "G;N;B1;;;anders;png", "G;N;B2;;;nur", "X;1", "K;1", "Q;2"});
  EXPECT_EQ(Cat.HWGNames().value(QStringLiteral("1")), QString::fromUtf8("Sanit\xC3\xA4r"));
  // A group's name is kept under main|group and, for the first one seen, under |group too, so 2|20
  // does not replace |20.
  EXPECT_EQ(Cat.WGNames().value(QStringLiteral("1|20")), QStringLiteral("Rohre"));
  EXPECT_EQ(Cat.WGNames().value(QStringLiteral("2|20")), QStringLiteral("Andere Rohre"));
  EXPECT_EQ(Cat.WGNames().value(QStringLiteral("|20")), QStringLiteral("Rohre"));
  const auto rab = Cat.RabattGroups();
  // R4 with the unknown kind 4 is dropped; R3 without kind gets kind 1.
  EXPECT_EQ(rab.size(), 3);
  EXPECT_DOUBLE_EQ(rab.value(QStringLiteral("R2")).Wert, 0.85);
  EXPECT_EQ(rab.value(QStringLiteral("R3")).Kz, 1);
  EXPECT_EQ(rab.value(QStringLiteral("R1")).Text, QStringLiteral("Standard"));
  // A picture name joins name and extension with a point. The second G for B1 does not replace the
  // first, and B2 without extension keeps the bare name.
  EXPECT_EQ(Cat.Bilder().value(QStringLiteral("B1")), QStringLiteral("bild.jpg"));
  EXPECT_EQ(Cat.Bilder().value(QStringLiteral("B2")), QStringLiteral("nur"));
  // All 13 records count, the three of unknown type included.
  EXPECT_EQ(Src.Records, 13);
  Feed(TDnFormat::dfDN5, {"G;L;B1"});
  EXPECT_FALSE(Cat.Bilder().contains(QStringLiteral("B1")));
}

TEST_F(RecordsTest, Dn4GroupFileKeepsMainGroupName) {
  // Group files name a main group once and leave its name empty on the group lines.
  Feed(TDnFormat::dfDN4, {"S;N;10;Installation;;", "S;N;10;;101;Rohre", "S;N;10;;102;Fittings",
                          "S;N;11;;111;Ohne Namen", "R;N;RG;1;1000;Zehn"});
  EXPECT_EQ(Cat.HWGNames().value(QStringLiteral("10")), QStringLiteral("Installation"));
  // Main group 11 gets an entry although no line gave it a name.
  EXPECT_TRUE(Cat.HWGNames().contains(QStringLiteral("11")));
  EXPECT_EQ(Cat.WGNames().value(QStringLiteral("10|102")), QStringLiteral("Fittings"));
  EXPECT_EQ(Cat.WGNames().value(QStringLiteral("|111")), QStringLiteral("Ohne Namen"));
  // DN4 R fields: key, kind, value, text; kind 1 with 1000 gives 10.
  EXPECT_DOUBLE_EQ(Cat.RabattGroups().value(QStringLiteral("RG")).Wert, 10);
  // G is not a DATANORM 4 record type.
  Feed(TDnFormat::dfDN4, {"G;N;B1;;;bild;jpg"});
  EXPECT_TRUE(Cat.Bilder().isEmpty());
}

}  // namespace
