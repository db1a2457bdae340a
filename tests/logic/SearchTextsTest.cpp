// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "TestCatalog.h"
#include "logic/DnBrowser.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"

namespace {

// Large enough for the search texts to be built on two threads and merged.
TEST(SearchTextsTest, BuildsEveryArticlesTextInOrder) {
  TDnCatalog cat;
  TDnSourceInfo src;
  cat.ParseRecord(TDnFormat::dfDN5, QStringLiteral("S;H1;;Haupt"), src);
  cat.ParseRecord(TDnFormat::dfDN5, QStringLiteral("S;H1;W1;Gruppe"), src);
  const int n = 120001;
  for (int i = 0; i < n; ++i) {
    // Every 7th article has a character beyond Latin-1, so both stores take part.
    const QString k1 =
        i % 7 == 0 ? QStringLiteral("Widerstand 10 \u03A9 Nr") : QStringLiteral("Rohr Nr");
    cat.ParseRecord(TDnFormat::dfDN5,
                    QStringLiteral("A;N;ART%1;%2 %1;Zusatz;Stk;1;0;100;;H%3;W%3")
                        .arg(QString::number(i), k1, QString::number(i % 3)),
                    src);
  }
  const TDnSearchTexts texts = BuildSearchTexts(cat);
  ASSERT_EQ(texts.size(), n);
  for (int i = 0; i < n; i += 997) {
    SCOPED_TRACE(i);
    EXPECT_EQ(texts.At(i), SearchText(cat, cat.Articles[i]));
  }
  EXPECT_EQ(texts.At(n - 1), SearchText(cat, cat.Articles[n - 1]));
  EXPECT_TRUE(texts.At(1).endsWith(QStringLiteral("\x01gruppe\x01haupt")));

  auto contains = [&texts](qsizetype i, const char16_t* word) {
    return texts.Contains(i, texts.Word(QString::fromUtf16(word)));
  };
  EXPECT_TRUE(contains(7, u"10 \u03A9"));
  EXPECT_FALSE(contains(8, u"10 \u03A9"));
  EXPECT_TRUE(contains(60000, u"rohr nr 60000"));
  EXPECT_FALSE(contains(60001, u"rohr nr 60000"));
  // Fields are separated, so a word never runs from one field into the next.
  EXPECT_FALSE(contains(1, u"zusatzrohr"));
  // The group names, kept once per group, are found for every article of the group only.
  EXPECT_TRUE(contains(1, u"gruppe"));
  EXPECT_TRUE(contains(1, u"haupt"));
  EXPECT_FALSE(contains(2, u"gruppe"));
  EXPECT_TRUE(contains(1, u"gruppe\x01haupt"));
  EXPECT_FALSE(contains(1, u"\x01haupe"));
  EXPECT_TRUE(contains(1, u"w1\x01gruppe"));  // the separator itself: the whole text answers
}

// The maker and the goods group are kept once per group of articles, apart from each
// article's other fields: the whole text must still come back in field order, and no word may
// run from a shared field into its neighbour.
TEST(SearchTextsTest, SharedFieldsAreFoundButNotJoinedToTheirNeighbours) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN5, {"S;H1;;Haupt", "S;H1;W1;Gruppe"});
  TDnSourceInfo src;
  struct TArticle {
    const char* Nr;
    const char* Maker;
    const char* HerstArtNr;
    const char* HerstTyp;
  };
  const TArticle articles[] = {
      {"1", "Weltekrin Metall", "75.139.53", "XL"},
      {"2", "Quintal Werke", "Q-1", ""},
      {"3", "", "", ""},
      // A separator inside a field after the maker: the maker then stays with the article.
      {"4", "Weltekrin Metall",
       "A\x01"
       "B",
       "XL"},
      {"5", "Weltekrin Metall", "", "Typ\x01"},
  };
  for (const TArticle& a : articles)
    cat.ParseRecord(TDnFormat::dfDN5,
                    Rec({{1, "A"},
                         {2, "N"},
                         {3, a.Nr},
                         {4, "Rohr"},
                         {11, "H1"},
                         {12, "W1"},
                         {13, "MC"},
                         {15, "ALT"},
                         {16, a.Maker},
                         {17, a.HerstArtNr},
                         {18, a.HerstTyp},
                         {19, "4006381333931"}}),
                    src);
  const TDnSearchTexts texts = BuildSearchTexts(cat);
  ASSERT_EQ(texts.size(), 5);
  for (qsizetype i = 0; i < texts.size(); ++i)
    EXPECT_EQ(texts.At(i), SearchText(cat, cat.Articles[i])) << "article " << i + 1;

  const struct {
    const char16_t* Word;
    const char* Found;  // one mark per article: x found, - not
  } cases[] = {
      {u"weltekrin metall", "x--xx"},
      {u"quintal", "-x---"},
      {u"metall75", "-----"},         // maker into the next field
      {u"mcweltekrin", "-----"},      // the field before into the maker
      {u"mc\x01weltekrin", "x--xx"},  // with the separator the whole text answers
      {u"metall\x01"
       u"75.139",
       "x----"},
      {u"mc\x01quintal werke\x01q-1", "-x---"},
      {u"mc\x01\x01\x01", "--x--"},  // no maker, no maker's number, no type
      {u"metall\x01"
       u"a\x01"
       u"b\x01xl",
       "---x-"},
      {u"alt\x01w1\x01gruppe\x01haupt", "xxxxx"},
      {u"altw1", "-----"},  // the last own field into the group number
      {u"w1gruppe", "-----"},
      {u"gruppe", "xxxxx"},
      {u"4006381333931", "xxxxx"},
  };
  for (const auto& c : cases) {
    const QString word = QString::fromUtf16(c.Word);
    SCOPED_TRACE(word.toStdString());
    const TDnSearchWord w = texts.Word(word);
    for (qsizetype i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts.Contains(i, w), c.Found[i] == 'x') << "article " << i + 1;
      // The whole text is what decides.
      EXPECT_EQ(texts.At(i).contains(word), c.Found[i] == 'x') << "article " << i + 1;
    }
  }
}

// Both halves of a large catalog keep their makers and groups; the second half's refer to
// the right ones after the halves are put together.
TEST(SearchTextsTest, MakersOfBothHalvesStayWithTheirArticles) {
  TDnCatalog cat;
  TDnSourceInfo src;
  for (int g = 0; g < 4; ++g)
    cat.ParseRecord(TDnFormat::dfDN5, QStringLiteral("S;H;W%1;Gruppe%1").arg(g), src);
  const int n = 120001;
  for (int i = 0; i < n; ++i) {
    // Makers that only the second half has, and some that both have.
    const int maker = i < n / 2 ? i % 3 : 2 + i % 4;
    const QString typ = i % 1000 == 0 ? QStringLiteral("T\x01") : QStringLiteral("T");
    cat.ParseRecord(TDnFormat::dfDN5,
                    QStringLiteral("A;N;N%1;Rohr;;Stk;1;0;100;;H;W%2;;;;Marke%3;;%4")
                        .arg(QString::number(i), QString::number(i % 4 ^ (i / 7 % 2)),
                             QString::number(maker), typ),
                    src);
  }
  const TDnSearchTexts texts = BuildSearchTexts(cat);
  ASSERT_EQ(texts.size(), n);
  const TDnSearchWord marke4 = texts.Word(QStringLiteral("marke4"));
  const TDnSearchWord gruppe1 = texts.Word(QStringLiteral("gruppe1"));
  int wrong = 0;
  for (int i = 0; i < n; ++i) {
    const TDnArticle& a = cat.Articles[i];
    const QString expected = SearchText(cat, a);
    if (i % 101 == 0 || i == n - 1 || i == n / 2)
      if (texts.At(i) != expected && ++wrong <= 3) ADD_FAILURE() << "search text " << i;
    if (texts.Contains(i, marke4) != expected.contains(u"marke4") && ++wrong <= 3)
      ADD_FAILURE() << "marke4 in " << i;
    if (texts.Contains(i, gruppe1) != expected.contains(u"gruppe1") && ++wrong <= 3)
      ADD_FAILURE() << "gruppe1 in " << i;
  }
  EXPECT_EQ(wrong, 0);
}

// Lengths beyond what an entry holds itself are kept apart.
TEST(SearchTextsTest, VeryLongTextKeepsItsLength) {
  TDnSearchTexts texts;
  QString longText(qsizetype(1) << 24, QChar(u'a'));
  longText.back() = QChar(u'z');
  texts.Append(QStringLiteral("eins"));
  texts.Append(longText);
  texts.Append(QStringLiteral("zwei"));
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts.At(0), QStringLiteral("eins"));
  EXPECT_EQ(texts.At(1).size(), longText.size());
  EXPECT_TRUE(texts.At(1) == longText);
  EXPECT_EQ(texts.At(2), QStringLiteral("zwei"));
  EXPECT_TRUE(texts.Contains(1, texts.Word(QStringLiteral("az"))));
  EXPECT_FALSE(texts.Contains(2, texts.Word(QStringLiteral("az"))));
}

// Texts are searched many places at a time, the last places of a text by a block that reaches
// back: a word at every place of texts of every length up to a few blocks, and near misses that
// agree in the first and last letter, are found exactly where a plain search finds them. The
// texts are stored one right behind the other, as the search texts are, and each on its own
// between UTF-16 texts (in which the words never are).
TEST(SearchTextsTest, WordAtEveryPlaceOfEveryLength) {
  const std::vector<QString> words = {QStringLiteral("q"), QStringLiteral("qz"),
                                      QStringLiteral("qrz"), QStringLiteral("qrstuvwxyz")};
  const std::vector<QString> misses = {QStringLiteral("qaz"), QStringLiteral("qrstuvwxaz")};
  std::vector<QString> placed = words;
  placed.insert(placed.end(), misses.begin(), misses.end());
  for (bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "each text alone" : "texts in a row");
    TDnSearchTexts texts;
    std::vector<QString> plain;
    for (int len = 0; len <= 140; ++len)
      for (const QString& w : placed)
        for (int at = 0; at + w.size() <= len; ++at) {
          QString t(len, QChar(u'a'));
          t.replace(at, w.size(), w);
          texts.Append(t);
          plain.push_back(t);
          if (alone) {
            texts.Append(QStringLiteral("\u03A9"));
            plain.push_back(QStringLiteral("\u03A9"));
          }
        }
    // Both scans: the widest the processor offers, and the one every processor has.
    for (bool widest : {true, false}) {
      const bool used = DnSearchUseWidestScan(widest);
      SCOPED_TRACE(used ? "widest scan" : "plain scan");
      for (const QString& w : words) {
        SCOPED_TRACE(w.toStdString());
        const TDnSearchWord word = texts.Word(w);
        std::vector<uint32_t> found;
        texts.Match(0, texts.size(), std::span<const TDnSearchWord>(&word, 1), found);
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < plain.size(); ++i)
          if (plain[i].contains(w)) expected.push_back(uint32_t(i));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(found, expected);
      }
    }
  }
  DnSearchUseWidestScan(true);
}

}  // namespace

namespace {

// Texts lie one after another in the store: a word made of the end of one text and the start
// of the next is in neither, also next to folded and UTF-16 texts.
TEST(SearchTextsTest, WordsAcrossNeighbouringTextsAreNoMatch) {
  const std::vector<QString> stored = {QStringLiteral("rohr q"),
                                       QStringLiteral("zange"),
                                       QStringLiteral("schraube m"),
                                       QStringLiteral("8x20"),
                                       QStringLiteral(""),
                                       QStringLiteral("q"),
                                       QStringLiteral("z"),
                                       QStringLiteral("\u03A9 h\u00FClse q"),
                                       QStringLiteral("z"),
                                       QStringLiteral("AUSSEN q"),
                                       QStringLiteral("zange wei\u00DF"),
                                       QStringLiteral("rohrzange"),
                                       QStringLiteral("m8x20 q"),
                                       QStringLiteral("z q"),
                                       QStringLiteral("zq")};
  TDnSearchTexts texts;
  for (const QString& t : stored) texts.Append(t);
  texts.BuildFolded();
  const std::vector<std::vector<QString>> searches = {
      {QStringLiteral("qz")},
      {QStringLiteral("m8")},
      {QStringLiteral("rohrzange")},
      {QStringLiteral("q"), QStringLiteral("zange")},
      {QStringLiteral("zange"), QStringLiteral("q")},
      {QStringLiteral("20q")},
      {QStringLiteral("weiss")},
      {QStringLiteral("sen qz")},
      {QStringLiteral("ssen q"), QStringLiteral("z")}};
  for (bool folded : {false, true})
    for (const std::vector<QString>& search : searches) {
      SCOPED_TRACE(search.front().toStdString() + (folded ? " folded" : ""));
      std::vector<TDnSearchWord> words;
      for (const QString& w : search)
        words.push_back(texts.Word(folded ? FoldSpelling(w) : w, folded));
      std::vector<uint32_t> found;
      texts.Match(0, texts.size(), words, found);
      std::vector<uint32_t> expected;
      for (size_t i = 0; i < stored.size(); ++i) {
        const QString text = folded ? FoldSpelling(stored[i]) : stored[i];
        bool all = true;
        for (const QString& w : search) all = all && text.contains(folded ? FoldSpelling(w) : w);
        if (all) expected.push_back(uint32_t(i));
      }
      EXPECT_EQ(found, expected);
    }
}

// A folded word that folding cannot touch is looked for in the texts as they are, a word that
// may take in a letter pair folding writes, or half of one, in the folded texts. Every word is
// found exactly where it is in the folded text, in a store of lowered texts as the search
// texts are and in one whose texts still hold A–Z.
TEST(SearchTextsTest, FoldedWordsNextToFoldedLetters) {
  const std::vector<QString> lowered = {QStringLiteral("\u00FCbergang 15"),
                                        QStringLiteral("au\u00DFenh\u00FClse"),
                                        QStringLiteral("ma\u00DF 15"),
                                        QStringLiteral("gr\u00FC\u00DFe"),
                                        QStringLiteral("rohr \u00F6l"),
                                        QStringLiteral("b\u00F6e"),
                                        QStringLiteral("m\u00E4use"),
                                        QStringLiteral(""),
                                        QStringLiteral("\u00C4pfel rohr"),
                                        QStringLiteral("kupferrohr 15 mm"),
                                        QStringLiteral("\u03A9 gr\u00FC\u00DFe"),
                                        QStringLiteral("aussen 15")};
  const std::vector<QString> upper = {QStringLiteral("ROHR 15"), QStringLiteral("Stra\u00DFe"),
                                      QStringLiteral("kupferrohr")};
  struct TCase {
    QString Word;
    bool AsIs;  // in a store of lowered texts
  };
  const std::vector<TCase> cases = {
      {QStringLiteral("rohr"), true},      {QStringLiteral("15"), true},
      {QStringLiteral("bergang"), true},   {QStringLiteral("l"), true},
      {QStringLiteral("ebergang"), false}, {QStringLiteral("sen"), false},
      {QStringLiteral("ma"), false},       {QStringLiteral("bo"), false},
      {QStringLiteral("gru"), false},      {QStringLiteral("aus"), false},
      {QStringLiteral("ueb"), false},      {QStringLiteral("ussen"), false},
      {QStringLiteral("oel"), false},      {QStringLiteral("aepfel"), false},
      {QStringLiteral("e"), false},        {QStringLiteral("s"), false},
      {QStringLiteral("strasse"), false},  {QStringLiteral("pfel"), true}};
  for (bool withUpper : {false, true}) {
    TDnSearchTexts texts;
    std::vector<QString> stored = lowered;
    if (withUpper) stored.insert(stored.end(), upper.begin(), upper.end());
    for (const QString& t : stored) texts.Append(t);
    texts.BuildFolded();
    for (bool widest : {true, false}) {
      DnSearchUseWidestScan(widest);
      for (const TCase& c : cases) {
        SCOPED_TRACE(c.Word.toStdString() + (withUpper ? " with A-Z" : "") +
                     (widest ? "" : " plain scan"));
        const TDnSearchWord word = texts.Word(c.Word, true);
        EXPECT_EQ(word.AsIs, c.AsIs && !withUpper);
        std::vector<uint32_t> found;
        texts.Match(0, texts.size(), std::span<const TDnSearchWord>(&word, 1), found);
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < stored.size(); ++i)
          if (FoldSpelling(stored[i]).contains(c.Word)) expected.push_back(uint32_t(i));
        EXPECT_EQ(found, expected);
      }
    }
  }
  DnSearchUseWidestScan(true);
}

// Large enough for filtering and sorting to be split between two threads.
TEST(SearchTextsTest, LargeViewFiltersAndSortsLikeOneThread) {
  TDnLoadResult r;
  r.Cat = std::make_unique<TDnCatalog>();
  TDnSourceInfo src;
  const int n = 250000;
  for (int i = 0; i < n; ++i) {
    // Prices repeat every 1000 articles, so equal prices must keep catalog order; every third
    // article has no price and sorts last in both directions.
    const QString price = i % 3 == 0 ? QString() : QString::number((i * 7919) % 1000 * 100);
    r.Cat->ParseRecord(
        TDnFormat::dfDN5,
        QStringLiteral("A;N;N%1;%2 Rohr;;Stk;1;0;%3")
            .arg(QString::number(i),
                 i % 5 == 0 ? QStringLiteral("Kupfer") : QStringLiteral("Stahl"), price),
        src);
  }
  r.Texts = BuildSearchTexts(*r.Cat);
  r.WithData = ColumnsWithData(*r.Cat);
  TDnBrowser b;
  b.TakeLoad(std::move(r));
  b.BuildColumns(QStringLiteral("ArtNr,Listenpreis,Kurztext"));
  ASSERT_EQ(b.ColumnCount(), 3);

  b.ApplyFilter(QStringLiteral("rohr kupfer"), false);
  ASSERT_EQ(b.RowCount(), n / 5);
  for (qsizetype i = 0; i < b.RowCount(); ++i)
    ASSERT_EQ(b.Catalog().Str(b.ArticleAt(i)->ArtNr), QStringLiteral("N%1").arg(i * 5)) << i;

  for (bool desc : {false, true}) {
    SCOPED_TRACE(desc ? "descending" : "ascending");
    ASSERT_TRUE(b.SortByColumn(TDnCol::dcListenpreis, desc));
    b.ApplyFilter(QString(), false);
    ASSERT_EQ(b.RowCount(), n);
    // The expected order, worked out directly: priced rows by price (ties in catalog order),
    // then the rows without price in catalog order.
    std::vector<int> expected(n);
    for (int i = 0; i < n; ++i) expected[size_t(i)] = i;
    const TDnCatalog& cat = b.Catalog();
    std::stable_sort(expected.begin(), expected.end(), [&](int p, int q) {
      const TDnArticle &x = cat.Articles[p], &y = cat.Articles[q];
      if (x.HasListe != y.HasListe) return x.HasListe;
      if (!x.HasListe || x.Listenpreis == y.Listenpreis) return false;
      return desc ? x.Listenpreis > y.Listenpreis : x.Listenpreis < y.Listenpreis;
    });
    for (qsizetype row = 0; row < n; ++row)
      ASSERT_EQ(b.ArticleAt(row), &cat.Articles[expected[size_t(row)]]) << row;
  }
}

}  // namespace
