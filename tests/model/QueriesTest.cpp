// SPDX-License-Identifier: MIT
// Query operations of the catalog: long text, full text, units, discounts, purchase price,
// group and picture names, and the catalog-wide counts. Every fixture is built from record
// lines, the way the reader fills a catalog.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "TestCatalog.h"
#include "model/DnCatalog.h"

namespace {

/// A DATANORM 5 article record with the given short texts, text flag and long-text key.
QString A5(const char* nr, const char* kt1, const char* kt2, const char* textkz, const char* key) {
  // Builds 24 fields, of which only 0 to 4, 22 and 23 are set and the rest stay empty. The joined
  // record therefore has 23 separators, with the text flag in field 22 and the long-text key in
  // field 23.
  QStringList f(24);
  f[0] = QStringLiteral("A");
  f[1] = QStringLiteral("N");
  f[2] = U(nr);
  f[3] = U(kt1);
  f[4] = U(kt2);
  f[22] = U(textkz);
  f[23] = U(key);
  return f.join(u';');
}

// --- long text -------------------------------------------------------------------------------

struct TLangCase {
  // Lines are parsed in order in the DATANORM 4 layout, and Expected is the long text of article
  // "1".
  const char* Name;
  std::vector<const char*> Lines;  // DATANORM 4 records
  const char* Expected;
};

// T block lines reach the article through its text key and are sorted by number, with ties kept in
// arrival order; own D lines follow them. E blocks take part only through a D reference, whose $
// runs take the parameters of the D text. For example, "Länge $$$ mm, Farbe $" with "$ 250 $weiß$"
// fills the run with the trimmed "250" and the single $ with "weiß".
TEST(LangtextTest, AssemblesBlocksAndOwnLines) {
  // DATANORM 4 layouts: A;flag;nr;textkz;kt1;kt2;pk;pe;me;price;rabgr;hwg;textkey,
  // T/E;flag;key;;no;;text;no;;text and D;flag;nr;no;kind;key;text;no;kind;key;text.
  const TLangCase cases[] = {
      {"no key and no own lines", {"A;N;1;;Rohr"}, ""},
      {"key without block", {"A;N;1;;;;;;;;;;K9"}, ""},
      {"key that only an insert block has", {"E;N;K1;;1;;Einschub", "A;N;1;;;;;;;;;;K1"}, ""},
      {"key compared case-sensitively", {"T;N;K1;;1;;Text", "A;N;1;;;;;;;;;;k1"}, ""},
      {"block lines sorted by number",
       {"T;N;K1;;3;;drei", "T;N;K1;;1;;eins", "T;N;K1;;2;;zwei", "A;N;1;;;;;;;;;;K1"},
       "eins\nzwei\ndrei"},
      {"block numbers compared as numbers",
       {"T;N;K1;;10;;zehn", "T;N;K1;;9;;neun", "A;N;1;;;;;;;;;;K1"},
       "neun\nzehn"},
      {"equal block numbers keep their order of arrival",
       {"T;N;K1;;1;;a", "T;N;K1;;1;;b", "T;N;K1;;0;;c", "T;N;K1;;1;;d", "A;N;1;;;;;;;;;;K1"},
       "c\na\nb\nd"},
      {"block lines first, then own lines",
       {"D;N;1;1;;;eigen", "T;N;K1;;1;;Block", "A;N;1;;;;;;;;;;K1"},
       "Block\neigen"},
      {"own lines sorted stably by number",
       {"D;N;1;2;;;zwei;1;;;eins a", "D;N;1;1;;;eins b"},
       "eins a\neins b\nzwei"},
      {"insert block with placeholder runs and trimmed parameters",
       {"E;N;E1;;1;;Länge $$$ mm, Farbe $", "D;N;1;1;E;E1;$ 250 $weiß$"},
       "Länge 250 mm, Farbe weiß"},
      {"placeholders without parameter vanish and the line is right-trimmed",
       {"E;N;E1;;1;;Farbe $;2;;Ende", "D;N;1;1;E;E1;"},
       "Farbe\nEnde"},
      {"one parameter counter across the block's lines",
       {"E;N;E1;;1;;A=$;2;;B=$ C=$", "D;N;1;1;E;E1;1$2$3"},
       "A=1\nB=2 C=3"},
      {"insert block lines sorted by number",
       {"E;N;E1;;2;;zweite $;1;;erste $", "D;N;1;1;E;E1;x$y"},
       "erste x\nzweite y"},
      {"continued parameter lines form one list without an empty parameter",
       {"E;N;E1;;1;;a=$ b=$ c=$", "D;N;1;1;E;E1;$10$;2;E;E1;$20"},
       "a=10 b=20 c="},
      {"an E line with another number starts a new block",
       {"E;N;E1;;1;;x=$", "E;N;E2;;1;;y=$", "D;N;1;1;E;E1;1;2;E;E2;2"},
       "x=1\ny=2"},
      {"E reference falls back to a text block",
       {"T;N;K5;;1;;Maß $ mm", "D;N;1;1;E;K5;12"},
       "Maß 12 mm"},
      {"T references with empty texts insert the block once",
       {"T;N;K1;;1;;B1;2;;B2", "D;N;1;1;T;K1;;2;T;K1;", "D;N;1;3;T;K1;"},
       "B1\nB2"},
      {"T reference with a text adds the text after the block",
       {"T;N;K1;;1;;B1;2;;B2", "D;N;1;1;T;K1;Zusatz"},
       "B1\nB2\nZusatz"},
      {"T reference to an insert block drops every placeholder",
       {"E;N;E1;;1;;Länge $ mm, Farbe $", "D;N;1;1;T;E1;"},
       "Länge  mm, Farbe"},
      {"T reference to a missing block keeps only its text",
       {"D;N;1;1;T;K9;nur Text;2;T;K9;"},
       "nur Text"},
      {"kinds are stored upper-cased",
       {"T;N;K1;;1;;B1", "E;N;E1;;1;;x=$", "D;N;1;1;t;K1;;2;e;E1;5"},
       "B1\nx=5"},
      {"other kinds are plain lines", {"D;N;1;1;X;K1;Zeile"}, "Zeile"},
      {"T references of different numbers each insert their block",
       {"T;N;K1;;1;;eins", "T;N;K2;;1;;zwei", "D;N;1;1;T;K1;;2;T;K2;"},
       "eins\nzwei"},
      {"empty plain line inside the text stays", {"D;N;1;1;;;a;2;;;", "D;N;1;3;;;b"}, "a\n\nb"},
      {"dash lines become empty lines, other dashes stay",
       {"D;N;1;1;;;a;2;;; - ", "D;N;1;3;;;--;4;;;b"},
       "a\n\n--\nb"},
      {"only dashes and blanks give the empty text", {"D;N;1;1;;;-;2;;;   ", "D;N;1;3;;; -"}, ""},
      {"trailing blank lines dropped, leading ones kept",
       {"D;N;1;1;;;;2;;;a", "D;N;1;3;;;  ;4;;;-"},
       "\na"},
      {"leading blanks of a line stay",
       {"T;N;K1;;1;;  Block eingerückt", "D;N;1;1;;;   eigen eingerückt", "A;N;1;;;;;;;;;;K1"},
       "  Block eingerückt\n   eigen eingerückt"},
  };
  // Each case gets its own catalog, so the blocks of one case cannot leak into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnCatalog cat;
    Feed(cat, TDnFormat::dfDN4, c.Lines);
    EXPECT_EQ(cat.Langtext(Art(cat, "1")), U(c.Expected));
  }
}

// Langtext keeps the assembled text in the article: LangDone marks it as built and LangCache holds
// it.
TEST(LangtextTest, CachesTheFinishedTextUntilTheArticleChanges) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5, {"T;N;K1;;1;eins", "A;N;1;Rohr;;;;;;;;;;;;;;;;;;;6;K1"});
  const TDnArticle& a = Art(cat, "1");
  EXPECT_EQ(cat.Langtext(a), QStringLiteral("eins"));
  EXPECT_TRUE(a.LangDone);
  EXPECT_EQ(cat.Str(a.LangCache), QStringLiteral("eins"));

  // A new line of the block does not touch the article: the cached text is returned, while the
  // uncached full text already sees the new line.
  Feed(cat, TDnFormat::dfDN5, {"T;N;K1;;2;zwei"});
  // Adding a block line leaves the article untouched, so the cached "eins" comes back. Gesamttext
  // builds anew on each call, and with text flag 6 it puts the short text before the block lines:
  // "Rohr\neins\nzwei".
  EXPECT_EQ(cat.Langtext(a), QStringLiteral("eins"));
  EXPECT_EQ(cat.Gesamttext(a), QStringLiteral("Rohr\neins\nzwei"));
  EXPECT_EQ(cat.Str(a.LangCache), QStringLiteral("eins"));

  // An own text line of the article invalidates the cache.
  Feed(cat, TDnFormat::dfDN5, {"D;N;1;1;;drei"});
  // A D record for the article clears LangDone, and the next call rebuilds the text from both
  // block lines and the own line.
  EXPECT_FALSE(a.LangDone);
  EXPECT_EQ(cat.Langtext(a), QStringLiteral("eins\nzwei\ndrei"));
}

// Every case starts from blocks K1 and K2, one own line and an article pointing at K1, then
// applies one change record for the article. The long text must follow that change, so the cache
// cannot keep serving the old text.
TEST(LangtextTest, ReaderChangesToTheArticleRenewTheText) {
  const struct {
    const char* Name;
    TDnFormat Format;
    const char* Change;
    const char* After;
  } cases[] = {
      {"change record with another key", TDnFormat::dfDN5, "A;A;1;;;;;;;;;;;;;;;;;;;;;K2",
       "zwei\neigen"},
      {"new record without key", TDnFormat::dfDN5, "A;N;1", "eigen"},
      {"DATANORM 4 article record", TDnFormat::dfDN4, "A;A;1;;;;;;;;;;K2", "zwei\neigen"},
      {"own lines deleted", TDnFormat::dfDN5, "D;L;1", "eins"},
      {"own line added", TDnFormat::dfDN5, "D;N;1;2;;mehr;", "eins\neigen\nmehr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnCatalog cat;
    Feed(cat, TDnFormat::dfDN5, {"T;N;K1;;1;eins", "T;N;K2;;1;zwei", "D;N;1;1;;eigen;"});
    TDnSourceInfo src;
    // The article is parsed after its own D line already exists, and the A record keeps that line:
    // the baseline is "eins\neigen".
    cat.ParseRecord(TDnFormat::dfDN5, A5("1", "", "", "", "K1"), src);
    const TDnArticle& a = Art(cat, "1");
    EXPECT_EQ(cat.Langtext(a), QStringLiteral("eins\neigen"));
    // A new record without a key leaves only the own lines, while a change record with K2 swaps
    // the block and keeps them.
    cat.ParseRecord(c.Format, U(c.Change), src);
    EXPECT_EQ(cat.Langtext(a), U(c.After));
  }
}

// The first Langtext of an article with markup cleans it and raises CntHtml. The repeated call for
// article 1 comes from the cache and leaves the count at 1. Here the two own lines are joined by a
// blank, and <br>, in either letter case, becomes a line break: "Eins" and "Zwei<br>Drei" give
// "Eins Zwei\nDrei". A lone '<', as in "Maß < 5 mm", is not taken as markup.
TEST(LangtextTest, MarkupIsCleanedAndCountedOncePerArticle) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5,
       {"D;N;1;1;;Eins;", "D;N;1;2;;Zwei<br>Drei;", "D;N;2;1;;A<BR>B;", "D;N;3;1;;ohne Markup;",
        "D;N;4;1;;Maß < 5 mm;"});
  EXPECT_EQ(cat.Langtext(Art(cat, "1")), QStringLiteral("Eins Zwei\nDrei"));
  EXPECT_EQ(cat.CntHtml, 1);
  EXPECT_EQ(cat.Langtext(Art(cat, "1")), QStringLiteral("Eins Zwei\nDrei"));
  EXPECT_EQ(cat.CntHtml, 1);
  EXPECT_EQ(cat.Langtext(Art(cat, "2")), QStringLiteral("A\nB"));
  EXPECT_EQ(cat.CntHtml, 2);
  EXPECT_EQ(cat.Langtext(Art(cat, "3")), QStringLiteral("ohne Markup"));
  EXPECT_EQ(cat.Langtext(Art(cat, "4")), U("Maß < 5 mm"));
  EXPECT_EQ(cat.CntHtml, 2);
}

// --- full text -------------------------------------------------------------------------------

struct TGesamtCase {
  // The first character picks the combination; a second character "1" drops the second short text,
  // as cases 01, 11, 21, 31 and 61 show.
  const char* Textkz;
  const char* Kt1;
  const char* Kt2;
  const char* Key;  // "K1" two lines, "KB" one blank line, "K9" no block, "" none
  bool Own;         // one own text line "O1"
  const char* Expected;
};

TEST(GesamttextTest, CombinesTextsByTextFlag) {
  // 40 characters: the first short-text line runs on into the second.
  const char* const kLong = "Kunststoff-Abflussrohr HT mit Steckmuffe";
  // "0" gives the short texts joined by a blank. "1" puts the block in place of the first short
  // text and falls back to it when there is no key or no block; the blank block KB still counts.
  // "2" puts own lines in place of the second short text. "3" gives block then own lines, and the
  // short texts only when both are absent. "4" and "5" give the short texts followed by the block
  // or the own lines. "6", the empty flag and "X" give all three.
  const TGesamtCase cases[] = {
      {"0", "Rohr", "DN 20", "K1", true, "Rohr DN 20"},
      {"0", kLong, "n DN 50", "", false, "Kunststoff-Abflussrohr HT mit Steckmuffen DN 50"},
      {"0", "", "DN 20", "", false, "DN 20"},
      {"0", "", "", "", false, ""},
      {"01", "Rohr", "DN 20", "K1", true, "Rohr"},
      {"1", "Rohr", "DN 20", "K1", true, "L1\nL2\nDN 20"},
      {"1", "Rohr", "DN 20", "", true, "Rohr\nDN 20"},
      {"1", "Rohr", "DN 20", "K9", false, "Rohr\nDN 20"},
      {"1", "Rohr", "DN 20", "KB", false, "\nDN 20"},
      {"11", "Rohr", "DN 20", "K1", false, "L1\nL2"},
      {"2", "Rohr", "DN 20", "K1", true, "Rohr\nO1"},
      {"2", "Rohr", "DN 20", "K1", false, "Rohr\nDN 20"},
      {"21", "Rohr", "DN 20", "", false, "Rohr"},
      {"3", "Rohr", "DN 20", "K1", true, "L1\nL2\nO1"},
      {"3", "Rohr", "DN 20", "", true, "O1"},
      {"3", "Rohr", "DN 20", "", false, "Rohr DN 20"},
      {"3", "Rohr", "DN 20", "KB", false, ""},
      {"31", "Rohr", "DN 20", "", false, "Rohr"},
      {"4", "Rohr", "DN 20", "K1", true, "Rohr DN 20\nL1\nL2"},
      {"4", "Rohr", "", "K1", false, "Rohr\nL1\nL2"},
      {"5", "Rohr", "DN 20", "K1", true, "Rohr DN 20\nO1"},
      {"6", "Rohr", "DN 20", "K1", true, "Rohr DN 20\nL1\nL2\nO1"},
      {"61", "Rohr", "DN 20", "K1", true, "Rohr\nL1\nL2\nO1"},
      {"6", "Rohr", "DN 20", "", false, "Rohr DN 20"},
      {"", "Rohr", "DN 20", "K1", true, "Rohr DN 20\nL1\nL2\nO1"},
      {"", "Rohr", "DN 20", "", false, "Rohr DN 20"},
      {"7", "", "", "", true, "O1"},
      {"9", "Rohr", "DN 20", "", true, "Rohr DN 20\nO1"},
      {"X", "Rohr", "DN 20", "K1", false, "Rohr DN 20\nL1\nL2"},
      {"X", "Rohr", "DN 20", "", false, "Rohr DN 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Textkz \"" << c.Textkz << "\", " << c.Kt1 << " / " << c.Kt2
                                    << ", key " << c.Key << ", own " << c.Own);
    // Each case gets the blocks K1 (L1, L2) and KB (one empty line) before the article, and the
    // own line O1 after it when Own is set.
    TDnCatalog cat;
    Feed(cat, TDnFormat::dfDN5, {"T;N;K1;;1;L1", "T;N;K1;;2;L2", "T;N;KB;;1;"});
    TDnSourceInfo src;
    cat.ParseRecord(TDnFormat::dfDN5, A5("1", c.Kt1, c.Kt2, c.Textkz, c.Key), src);
    if (c.Own) Feed(cat, TDnFormat::dfDN5, {"D;N;1;1;;O1;"});
    const TDnArticle& a = Art(cat, "1");
    EXPECT_EQ(cat.Gesamttext(a), U(c.Expected));
    // Gesamttext builds its text without filling the Langtext cache, so LangDone stays false.
    EXPECT_FALSE(a.LangDone);
  }
}

// Markup in the block is cleaned here too, with <br> becoming a line break. Only Langtext counts
// articles with markup, so CntHtml stays 0.
TEST(GesamttextTest, CleansMarkupWithoutCounting) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5, {"T;N;K1;;1;Eins<br>Zwei"});
  TDnSourceInfo src;
  cat.ParseRecord(TDnFormat::dfDN5, A5("1", "", "", "1", "K1"), src);
  EXPECT_EQ(cat.Gesamttext(Art(cat, "1")), QStringLiteral("Eins\nZwei"));
  EXPECT_EQ(cat.CntHtml, 0);
}

// --- units -------------------------------------------------------------------------------------

struct TUnitCase {
  TDnFormat Format;
  const char* ME;
  const char* Expected;
};

// The record is always parsed as DATANORM 5, and Format is set afterwards, so only the catalog's
// Format decides the lookup. "EA" becomes "Stück" under dfDN5 but stays "EA" under dfDN4 and
// dfUnknown. Units found in no table, such as "pce", and the empty unit come back unchanged.
TEST(EinheitTest, UsesCatalogFormat) {
  // The unit tables themselves are covered by UnitsTest; here only the way through the article
  // and the catalog's version.
  const TUnitCase cases[] = {
      {TDnFormat::dfDN5, "EA", "Stück"},    {TDnFormat::dfDN4, "EA", "EA"},
      {TDnFormat::dfUnknown, "EA", "EA"},   {TDnFormat::dfDN4, "RO", "Rolle"},
      {TDnFormat::dfDN5, "BG", "Beutel"},   {TDnFormat::dfDN4, "BG", "BG"},
      {TDnFormat::dfDN4, "MTR", "m"},       {TDnFormat::dfDN4, "Stk.", "Stück"},
      {TDnFormat::dfDN5, "qm", "m²"},       {TDnFormat::dfDN5, "pce", "pce"},
      {TDnFormat::dfDN5, "Bogen", "Bogen"}, {TDnFormat::dfDN5, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ME << " in format " << int(c.Format));
    TDnCatalog cat;
    TDnSourceInfo src;
    // "A;N;1;Rohr;;" puts the unit into field 5, the DATANORM 5 position of ME.
    cat.ParseRecord(TDnFormat::dfDN5, QStringLiteral("A;N;1;Rohr;;") + U(c.ME), src);
    cat.Format = c.Format;
    EXPECT_EQ(cat.Einheit(Art(cat, "1")), U(c.Expected));
  }
}

// --- discounts and purchase price -----------------------------------------------------------

// DATANORM 5: A;flag;nr;kt1;kt2;me;pk;pe;price;rabgr and P;nr;pk;pe;price;rabgr;kind;value;…
const std::vector<const char*> kGroups = {
    "R;G10;1;10,00;Zehn Prozent", "R;G15;1;15,00;Fünfzehn Prozent", "R;G20;1;20,00;Zwanzig Prozent",
    "R;G85;2;0,85;Faktor",        "R;GA10;3;10,00;Aufschlag",       "R;;1;50,00;Ohne Schlüssel"};

// FindRabatt fills the result from the article's discount group: G85 has kind 2 with its factor
// 0.85 and the text "Faktor".
TEST(RabattTest, FindRabattLooksUpTheGroup) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5, kGroups);
  Feed(cat, TDnFormat::dfDN5,
       {"A;N;1;;;;1;;100,00;G85", "A;N;2;;;;1;;100,00;G99", "A;N;3;;;;1;;100,00",
        "A;N;4;;;;1;;100,00;g85"});
  // r starts with values that no group has, so the checks prove FindRabatt overwrote every field.
  TDnRabatt r{7, 7.0, QStringLiteral("alt")};
  EXPECT_TRUE(cat.FindRabatt(Art(cat, "1"), &r));
  EXPECT_EQ(r.Kz, 2);
  EXPECT_DOUBLE_EQ(r.Wert, 0.85);
  EXPECT_EQ(r.Text, QStringLiteral("Faktor"));

  // Unknown group, no group (although the empty key has an entry), other letter case.
  for (const char* nr : {"2", "3", "4"}) {
    SCOPED_TRACE(nr);
    // On failure FindRabatt resets the result to kind 0, value 0 and an empty text, rather than
    // leaving the old values in place.
    TDnRabatt none{7, 7.0, QStringLiteral("alt")};
    EXPECT_FALSE(cat.FindRabatt(Art(cat, nr), &none));
    EXPECT_EQ(none.Kz, 0);
    EXPECT_EQ(none.Wert, 0.0);
    EXPECT_TRUE(none.Text.isEmpty());
  }
}

// The article's own discounts come from the kind/value pairs of its P record and replace the group
// entirely.
TEST(RabattTest, OwnDiscountsWinOverTheGroup) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5, kGroups);
  Feed(cat, TDnFormat::dfDN5,
       {"A;N;1;;;;1;;100,00;G15", "P;1;1;;100,00;;1;10,00;2;0,85;3;2,00", "A;N;2;;;;1;;100,00;G15",
        "A;N;3;;;;1;;100,00;G99", "A;N;4;;;;1;;100,00", "P;4;1;;100,00;;1;5,00"});

  // Article 1 reports the three pairs of its P record in their order and without texts, although
  // its group G15 is known.
  const std::vector<TDnRabatt> own = cat.Rabatte(Art(cat, "1"));
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(own[0].Kz, 1);
  EXPECT_DOUBLE_EQ(own[0].Wert, 10.0);
  EXPECT_EQ(own[1].Kz, 2);
  EXPECT_DOUBLE_EQ(own[1].Wert, 0.85);
  EXPECT_EQ(own[2].Kz, 3);
  EXPECT_DOUBLE_EQ(own[2].Wert, 2.0);
  for (const auto& r : own) EXPECT_TRUE(r.Text.isEmpty());

  // With no own discounts, the single G15 entry is used, including its text.
  const std::vector<TDnRabatt> group = cat.Rabatte(Art(cat, "2"));
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].Kz, 1);
  EXPECT_DOUBLE_EQ(group[0].Wert, 15.0);
  EXPECT_EQ(group[0].Text, U("Fünfzehn Prozent"));

  // An unknown group gives no discount. Article 4 has no group but gets the one discount of its
  // own P record.
  EXPECT_TRUE(cat.Rabatte(Art(cat, "3")).empty());
  EXPECT_EQ(cat.Rabatte(Art(cat, "4")).size(), 1u);
}

// Has and Value are the expected return and output of Einkaufspreis for article "1".
struct TEkCase {
  const char* Name;
  std::vector<const char*> Lines;  // for article "1"
  bool Has;
  double Value;
};

TEST(EinkaufspreisTest, AppliesDiscountsOrTakesNetPrice) {
  // Own discounts apply one after another: 100 less 10 % is 90, and less 5 % is 85.50. 10 less
  // 33.333 % is 6.6667, giving 6.67, and 1 less 37.5 % is 0.625, rounded up to 0.63. G85 (kind 2)
  // multiplies by 0.85, and GA10 (kind 3) adds 10 %. The price kind in field 6 decides the rest:
  // 2, 3 and 9 are net prices taken as they are, 1 needs a discount, and 4 alone gives nothing. A
  // later P record replaces the kind, and the price unit is ignored (250 less 20 % is 200).
  const TEkCase cases[] = {
      {"own discounts one after the other",
       {"A;N;1;;;;1;;100,00", "P;1;1;;100,00;;1;10,00;1;5,00"},
       true,
       85.50},
      {"multiplier group", {"A;N;1;;;;1;;100,00;G85"}, true, 85.00},
      {"surcharge group", {"A;N;1;;;;1;;100,00;GA10"}, true, 110.00},
      {"rounded half up to cents", {"A;N;1;;;;1;;10,00", "P;1;1;;10,00;;1;33,333"}, true, 6.67},
      {"a half cent rounds up", {"A;N;1;;;;1;;1,00", "P;1;1;;1,00;;1;37,50"}, true, 0.63},
      {"own discounts only, the group is ignored",
       {"A;N;1;;;;1;;100,00;G85", "P;1;1;;100,00;;1;10,00"},
       true,
       90.00},
      {"net price set last wins over list price and group",
       {"A;N;1;;;;1;;100,00;G10", "P;1;2;;80,00"},
       true,
       80.00},
      {"list price set last, no discount: no purchase price",
       {"A;N;1;;;;2;;80,00", "P;1;1;;100,00"},
       false,
       0},
      {"list price set last with a group: discounted list price",
       {"A;N;1;;;;2;;80,00;G10", "P;1;1;;100,00"},
       true,
       90.00},
      {"net price only, discounts ignored", {"A;N;1;;;;2;;80,00;G10"}, true, 80.00},
      {"list price only", {"A;N;1;;;;1;;100,00"}, false, 0},
      {"list price with unknown group", {"A;N;1;;;;1;;100,00;G99"}, false, 0},
      {"no price but a group", {"A;N;1;;;;;;;G10"}, false, 0},
      {"guide price on request is a net price", {"A;N;1;;;;9;;50,00"}, true, 50.00},
      {"guide price set after a list price",
       {"A;N;1;;;;1;;100,00;G10", "P;1;9;;50,00"},
       true,
       50.00},
      {"price on request without value", {"A;N;1;;;;9;;0;G10"}, false, 0},
      {"works price is a net price", {"A;N;1;;;;3;;70,00"}, true, 70.00},
      {"price unit is not applied", {"A;N;1;;;;1;2;250,00;G20"}, true, 200.00},
      {"recommended price alone is no purchase price", {"A;N;1;;;;4;;120,00;G10"}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnCatalog cat;
    Feed(cat, TDnFormat::dfDN5, kGroups);
    Feed(cat, TDnFormat::dfDN5, c.Lines);
    // v starts at -1, so the check also proves that Einkaufspreis writes 0 when it finds no
    // purchase price.
    double v = -1;
    EXPECT_EQ(cat.Einkaufspreis(Art(cat, "1"), &v), c.Has);
    EXPECT_DOUBLE_EQ(v, c.Value);
  }
}

// --- groups, pictures, counts -----------------------------------------------------------------

struct TGroupCase {
  const char* Name;
  const char* HWG;
  const char* WG;
  const char* HWGText;
  const char* WGText;
};

// All cases share one catalog, and an S record with an empty group names the main group.
TEST(GroupTest, NamesMainGroupAndGroup) {
  TDnCatalog cat;
  // DATANORM 5: S;main group;group;name, an empty group names the main group.
  Feed(cat, TDnFormat::dfDN5,
       {"S;1;;Sanitär", "S;1;20;Rohre", "S;2;30;Fittings", "S;3;30;Andere Fittings",
        "S;77;;Hauptgruppe 77", "S;4;A1;Armaturen"});
  // A group is looked up under its own main group first, then under any main group, taking the
  // first name recorded (Fittings from main group 2 for main group 9), and last among the main
  // group names (77). A main group gets a name only from its own empty-group record.
  const TGroupCase cases[] = {
      {"main group and group", "1", "20", "Sanitär", "Rohre"},
      {"group of its own main group wins", "3", "30", "", "Andere Fittings"},
      {"group named only in another main group: first name", "9", "30", "", "Fittings"},
      {"group without main group", "", "20", "", "Rohre"},
      {"no group: empty even with a named main group", "1", "", "Sanitär", ""},
      {"group key found only among main groups", "1", "77", "Sanitär", "Hauptgruppe 77"},
      {"unknown group", "1", "55", "Sanitär", ""},
      {"keys compared case-sensitively", "4", "a1", "", ""},
      {"nothing", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnSourceInfo src;
    // A record of 12 fields, with main group and group in fields 10 and 11. Each case parses
    // article X anew with A;N, and the "nothing" case expects the earlier groups to be gone.
    QStringList f(12);
    f[0] = QStringLiteral("A");
    f[1] = QStringLiteral("N");
    f[2] = QStringLiteral("X");
    f[10] = U(c.HWG);
    f[11] = U(c.WG);
    cat.ParseRecord(TDnFormat::dfDN5, f.join(u';'), src);
    const TDnArticle& a = Art(cat, "X");
    EXPECT_EQ(cat.HWGText(a), U(c.HWGText));
    EXPECT_EQ(cat.WGText(a), U(c.WGText));
  }
}

// A second record for main group 1 does not add to the group count. G1 given twice counts once,
// and G3 with kind 4 is not counted, so only G1 and G2 remain.
TEST(GroupTest, CountsGroupsAndDiscountGroups) {
  TDnCatalog cat;
  EXPECT_EQ(cat.CountWG(), 0);
  EXPECT_EQ(cat.CountRabatt(), 0);
  Feed(cat, TDnFormat::dfDN5,
       {"S;1;;Sanitär", "S;1;20;Rohre", "S;2;20;Andere Rohre", "S;1;;Sanitär neu",
        "R;G1;1;10,00;Eins", "R;G2;1;5,00;Zwei", "R;G1;1;12,00;Eins neu", "R;G3;4;5,00;Falsch"});
  // Main groups: 1. Groups: 1|20, 2|20 and |20.
  EXPECT_EQ(cat.CountWG(), 4);
  EXPECT_EQ(cat.CountRabatt(), 2);

  TDnCatalog dn4;
  // DATANORM 4: S;flag;main group;name;group;name.
  Feed(dn4, TDnFormat::dfDN4, {"S;N;1;Sanitär;20;Rohre", "S;N;2;Heizung;;"});
  EXPECT_EQ(dn4.CountWG(), 4);
}

// The picture name is the file plus '.' plus the extension, or the file alone when there is no
// extension. The first G record for B1 wins. Keys are compared case-sensitively, and an unknown
// key or no key gives a null QString.
TEST(BildTest, NamesPictureOfArticle) {
  TDnCatalog cat;
  // G;flag;key;;;file;extension; a second record for a key is ignored.
  Feed(cat, TDnFormat::dfDN5,
       {"G;N;B1;;;rohr;jpg", "G;N;B1;;;anders;png", "G;N;B2;;;ohne_endung;",
        "A;N;1;;;;;;;;;;;;;;;;;B1", "A;N;2;;;;;;;;;;;;;;;;;B2", "A;N;3;;;;;;;;;;;;;;;;;B9",
        "A;N;4;;;;;;;;;;;;;;;;;b1", "A;N;5"});
  EXPECT_EQ(cat.BildName(Art(cat, "1")), QStringLiteral("rohr.jpg"));
  EXPECT_EQ(cat.BildName(Art(cat, "2")), QStringLiteral("ohne_endung"));
  EXPECT_EQ(cat.BildName(Art(cat, "3")), QString());
  EXPECT_EQ(cat.BildName(Art(cat, "4")), QString());
  EXPECT_EQ(cat.BildName(Art(cat, "5")), QString());

  // A DATANORM 4 graphic link with a file extension names its own picture.
  TDnCatalog dn4;
  Feed(dn4, TDnFormat::dfDN4, {"A;N;1;;Rohr", "B;A;1;;;;;;;;foto.jpg"});
  EXPECT_EQ(dn4.BildName(Art(dn4, "1")), QStringLiteral("foto.jpg"));
}

// dfUnknown gives the bare name, and the two known formats add their version number.
TEST(FormatNameTest, NamesVersion) {
  const struct {
    TDnFormat Format;
    const char* Expected;
  } cases[] = {{TDnFormat::dfUnknown, "DATANORM"},
               {TDnFormat::dfDN4, "DATANORM 4"},
               {TDnFormat::dfDN5, "DATANORM 5"}};
  for (const auto& c : cases) {
    TDnCatalog cat;
    cat.Format = c.Format;
    EXPECT_EQ(cat.FormatName(), U(c.Expected));
  }
}

}  // namespace
