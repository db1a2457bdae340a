// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>

#include "logic/DnBrowse.h"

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

}  // namespace

namespace {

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
