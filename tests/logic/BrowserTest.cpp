// SPDX-License-Identifier: MIT
// The article table's logic without widgets: columns and chooser, search filter, sort, header,
// status and cell texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "logic/DnBrowser.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"

namespace {

using C = TDnCol;

/// A DATANORM 5 A record with flag N; fields not given stay empty.
QString ARec(std::initializer_list<std::pair<int, QString>> fields) {
  // Twenty-four empty fields, with the first two set to A and N before the given fields are
  // written. Joined with semicolons, the record has at least 23 separators, so unset fields read
  // as empty rather than missing.
  QStringList f(24);
  f[0] = QStringLiteral("A");
  f[1] = QStringLiteral("N");
  // Field numbers in the list count from one, as in the record layout: {3, "4711"} lands at index
  // 2, the third field.
  for (const auto& [n, v] : fields) f[n - 1] = v;
  return f.join(QLatin1Char(';'));
}

/// An article with a number, a first short text and a list price ("" for none).
QString Art(const char* nr, const QString& text, const char* price = "") {
  // Only fields 3, 4, 7 and 9 are filled, and field 7 is 1 for every article built here. With the
  // default empty price, field 9 stays empty, which gives the sort and clipboard tests their empty
  // price cells.
  return ARec({{3, QString::fromUtf8(nr)},
               {4, text},
               {7, QStringLiteral("1")},
               {9, QString::fromUtf8(price)}});
}

// gtest makes a new fixture for each test, so every test starts with an unloaded TDnBrowser.
// Several tests call Load twice to check what a new load resets.
class BrowserTest : public ::testing::Test {
 protected:
  /// Loads DATANORM 5 record lines as one catalog. Without \a withData the columns with data
  /// are determined from the catalog, as a real load does.
  void Load(const std::vector<QString>& lines, std::optional<TDnCols> withData = std::nullopt) {
    // The result is put together as a loader would hand it over: the parsed catalog, the search
    // texts built from it, and the set of columns that have data.
    TDnLoadResult r;
    r.Cat = std::make_unique<TDnCatalog>();
    TDnSourceInfo src;
    // Each line is parsed as DATANORM 5 into the same catalog, in the given order, and all lines
    // share one source info.
    for (const QString& l : lines) r.Cat->ParseRecord(TDnFormat::dfDN5, l, src);
    r.Texts = BuildSearchTexts(*r.Cat);
    // Passing withData lets a test fix which columns count as filled, whatever the lines hold. For
    // example, kWithGroups can be given for a single article that has no goods group at all.
    // Without it, ColumnsWithData decides.
    r.WithData = withData ? *withData : ColumnsWithData(*r.Cat);
    // TakeLoad moves the result in, so r is not used afterwards. The tests below show that a new
    // load clears the sort column and the long-text search texts built for the previous catalog.
    B.TakeLoad(std::move(r));
  }

  /// The article numbers of the displayed rows, in display order.
  QStringList Shown() const {
    QStringList out;
    // ArticleAt is dereferenced without a check because every index below RowCount is a displayed
    // row. Str turns the stored ArtNr into the article number text.
    for (qsizetype i = 0; i < B.RowCount(); ++i) out << B.Catalog().Str(B.ArticleAt(i)->ArtNr);
    return out;
  }

  // Header texts exactly as shown, including the sort mark on the sorted column.
  QStringList Headers() const {
    QStringList out;
    for (int i = 0; i < B.ColumnCount(); ++i) out << B.HeaderText(i);
    return out;
  }

  /// The table's columns, left to right.
  std::vector<TDnCol> Grid() const {
    // Grid index i maps to the TDnCol that the table shows there. ColumnOf and SortBy work on
    // these indices.
    std::vector<TDnCol> out;
    for (int i = 0; i < B.ColumnCount(); ++i) out.push_back(B.GridColumn(i));
    return out;
  }

  // Returns the grid index that shows c, or -1 when c is not shown. After
  // BuildColumns("ArtNr,Listenpreis"), Listenpreis gives 1 and Kurztext1 gives -1.
  int ColumnOf(TDnCol c) const {
    const std::vector<TDnCol> grid = Grid();
    const auto it = std::find(grid.begin(), grid.end(), c);
    return it == grid.end() ? -1 : int(it - grid.begin());
  }

  // Chooser indices differ from grid indices because the chooser lists every column with data.
  // With kWithGroups loaded, EntryOf(dcHersteller) is 11 whatever the grid shows. A result of -1
  // means the column is not offered, and callers cast the result to size_t, so the tests only ask
  // for offered columns.
  int EntryOf(TDnCol c) const {
    for (size_t i = 0; i < B.ChooserEntries().size(); ++i)
      if (B.ChooserEntries()[i].Col == c) return int(i);
    return -1;
  }

  /// Sorts by column \a c in the given direction by clicking its header as a user would.
  void SortBy(TDnCol c, bool desc) {
    // A click on a column that is not the sort column makes it the sort column, ascending. A click
    // on the sort column flips the direction. So two clicks at most reach any state: from no sort,
    // the first click on Listenpreis gives ascending and the second gives descending.
    const int col = ColumnOf(c);
    // An ASSERT inside a void helper only returns from the helper. The calling test goes on, with
    // the failure recorded.
    ASSERT_GE(col, 0);
    // Each click also runs the filter again with an empty search and no long text, so SortBy drops
    // any search that was in effect.
    if (B.SortColumn() != col) B.HeaderClick(col, QString(), false);
    if (B.SortDescending() != desc) B.HeaderClick(col, QString(), false);
    ASSERT_EQ(B.SortColumn(), col);
    ASSERT_EQ(B.SortDescending(), desc);
  }

  TDnBrowser B;
};

// Turns UTF-8 literals into a QStringList for comparing with Shown, Headers and the chooser texts.
QStringList L(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* s : items) out << QString::fromUtf8(s);
  return out;
}

// A catalog with goods groups and one with main goods groups only.
const TDnCols kWithGroups{C::dcArtNr, C::dcKurztext1,   C::dcKurztext, C::dcME,
                          C::dcPE,    C::dcListenpreis, C::dcHWG,      C::dcHWGText,
                          C::dcWG,    C::dcWGText,      C::dcEAN,      C::dcHersteller};
// Differs from kWithGroups only in lacking dcWG and dcWGText. In that case the default columns
// fall back to the main goods group columns.
const TDnCols kMainGroupsOnly{C::dcArtNr, C::dcKurztext1,   C::dcKurztext, C::dcME,
                              C::dcPE,    C::dcListenpreis, C::dcHWG,      C::dcHWGText,
                              C::dcEAN,   C::dcHersteller};

// One case holds the stored column list as given to BuildColumns, the columns the load claims to
// have data for, and the expected grid from left to right.
struct TColumnsCase {
  const char* Stored;
  TDnCols WithData;
  std::vector<TDnCol> Expected;
};

TEST_F(BrowserTest, BuildColumnsFromStoredListOrDefaults) {
  const std::vector<TColumnsCase> cases = {
      // No stored list: the default set, as far as the catalog has data.
      {"",
       kWithGroups,
       {C::dcArtNr, C::dcKurztext, C::dcME, C::dcPE, C::dcListenpreis, C::dcWG, C::dcWGText,
        C::dcEAN, C::dcHersteller}},
      // Without goods-group numbers the main goods groups stand in.
      {"",
       kMainGroupsOnly,
       {C::dcArtNr, C::dcKurztext, C::dcME, C::dcPE, C::dcListenpreis, C::dcHWG, C::dcHWGText,
        C::dcEAN, C::dcHersteller}},
      // Stored columns appear in column order, not in the stored order.
      {"EAN,ArtNr", kWithGroups, {C::dcArtNr, C::dcEAN}},
      {"Kurztext1", kWithGroups, {C::dcKurztext1}},
      // Keys are trimmed and compared without case; empty, unknown and prefixed parts drop out.
      {" ean ,,ARTNR,dcME,Quatsch,", kWithGroups, {C::dcArtNr, C::dcEAN}},
      // A stored column without data is not shown.
      {"EAN,Bild", kWithGroups, {C::dcEAN}},
      // Only columns without data: the default set.
      {"Bild,Langtext",
       kWithGroups,
       {C::dcArtNr, C::dcKurztext, C::dcME, C::dcPE, C::dcListenpreis, C::dcWG, C::dcWGText,
        C::dcEAN, C::dcHersteller}},
      {"Bild,WG",
       kMainGroupsOnly,
       {C::dcArtNr, C::dcKurztext, C::dcME, C::dcPE, C::dcListenpreis, C::dcHWG, C::dcHWGText,
        C::dcEAN, C::dcHersteller}},
      // One stored column with data is enough: no fallback.
      {"HWGText", kMainGroupsOnly, {C::dcHWGText}},
  };
  // Each case reloads the one-article catalog, so the grid and chooser of the previous case do not
  // carry over into the next.
  for (const TColumnsCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    Load({Art("1", QStringLiteral("Rohr"))}, c.WithData);
    // WithData reports the set given to Load unchanged, so the expected grids depend only on the
    // stored list and that set.
    EXPECT_EQ(B.WithData(), c.WithData);
    B.BuildColumns(QString::fromUtf8(c.Stored));
    EXPECT_EQ(Grid(), c.Expected);
    // The chooser offers every column with data, in column order, checked when shown.
    const std::vector<TDnCol> offered = c.WithData.ToList();
    ASSERT_EQ(B.ChooserEntries().size(), offered.size());
    for (size_t i = 0; i < offered.size(); ++i) {
      EXPECT_EQ(B.ChooserEntries()[i].Col, offered[i]);
      EXPECT_EQ(B.ChooserEntries()[i].Checked,
                std::find(c.Expected.begin(), c.Expected.end(), offered[i]) != c.Expected.end());
    }
  }
}

// Headers use short texts and the chooser uses long ones. dcME is headed ME but offered as
// Mengeneinheit, and dcKurztext is headed Kurztext but offered as Kurztext (1+2).
TEST_F(BrowserTest, ColumnHeadersAndChooserTexts) {
  Load({Art("1", QStringLiteral("Rohr"))}, kWithGroups);
  B.BuildColumns(QString());
  EXPECT_EQ(Headers(), L({"Artikelnummer", "Kurztext", "ME", "PE", "Listenpreis", "WG",
                          "Warengruppe", "EAN/GTIN", "Hersteller"}));
  B.BuildColumns(QStringLiteral("EAN,ArtNr"));
  QStringList texts, checked;
  for (const TDnColumnEntry& e : B.ChooserEntries()) {
    texts << e.Text;
    if (e.Checked) checked << e.Text;
  }
  EXPECT_EQ(texts,
            L({"Artikelnummer", "Kurztext 1", "Kurztext (1+2)", "Mengeneinheit", "Preiseinheit",
               "Listenpreis", "Hauptwarengruppe", "Hauptwarengruppe Bezeichnung", "Warengruppe",
               "Warengruppe Bezeichnung", "EAN/GTIN", "Hersteller"}));
  EXPECT_EQ(checked, L({"Artikelnummer", "EAN/GTIN"}));
  // After BuildColumns("EAN,ArtNr") the grid has two columns, so index 2 is just past the end.
  // Both 2 and -1 give an empty header.
  EXPECT_EQ(B.HeaderText(-1), QString());
  EXPECT_EQ(B.HeaderText(2), QString());
}

TEST_F(BrowserTest, ToggleColumnStoresCheckedKeysInChooserOrder) {
  Load({Art("1", QStringLiteral("Rohr"))}, kWithGroups);
  // "Bild" has no data in this catalog and is dropped from the stored list.
  B.BuildColumns(QStringLiteral("EAN,Bild,ArtNr"));
  QString stored;
  // ToggleColumn takes a chooser index, not a grid index. It returns true when the shown columns
  // changed and then writes the new stored list: the checked keys in chooser order. That is why
  // ArtNr comes before EAN, although EAN was given first.
  ASSERT_TRUE(B.ToggleColumn(EntryOf(C::dcHersteller), &stored));
  EXPECT_EQ(stored, QStringLiteral("ArtNr,EAN,Hersteller"));
  EXPECT_EQ(Grid(), (std::vector<TDnCol>{C::dcArtNr, C::dcEAN, C::dcHersteller}));
  EXPECT_TRUE(B.ChooserEntries()[size_t(EntryOf(C::dcHersteller))].Checked);

  // Unchecking removes the key from the stored list and the column from the grid. Two unchecks
  // here leave Hersteller as the only shown column.
  ASSERT_TRUE(B.ToggleColumn(EntryOf(C::dcArtNr), &stored));
  EXPECT_EQ(stored, QStringLiteral("EAN,Hersteller"));
  EXPECT_FALSE(B.ChooserEntries()[size_t(EntryOf(C::dcArtNr))].Checked);
  ASSERT_TRUE(B.ToggleColumn(EntryOf(C::dcEAN), &stored));
  EXPECT_EQ(stored, QStringLiteral("Hersteller"));
  EXPECT_EQ(Grid(), std::vector<TDnCol>{C::dcHersteller});

  // The last column cannot be unchecked: nothing changes.
  stored = QStringLiteral("unchanged");
  // The sentinel shows that a refused toggle does not write to stored at all.
  EXPECT_FALSE(B.ToggleColumn(EntryOf(C::dcHersteller), &stored));
  EXPECT_EQ(stored, QStringLiteral("unchanged"));
  EXPECT_EQ(Grid(), std::vector<TDnCol>{C::dcHersteller});
  EXPECT_TRUE(B.ChooserEntries()[size_t(EntryOf(C::dcHersteller))].Checked);
}

// Prices 30, 10 and 20 on articles 1, 2 and 3 give the ascending order 2, 3, 1, which the toggle
// must keep.
TEST_F(BrowserTest, ToggleColumnKeepsRowOrderAndRemovesSortIndicator) {
  Load({Art("1", QStringLiteral("Rohr"), "30,00"), Art("2", QStringLiteral("Muffe"), "10,00"),
        Art("3", QStringLiteral("Bogen"), "20,00")});
  B.BuildColumns(QStringLiteral("ArtNr,Listenpreis"));
  B.ApplyFilter(QString(), false);
  SortBy(C::dcListenpreis, false);
  ASSERT_EQ(Shown(), L({"2", "3", "1"}));

  QString stored;
  // Kurztext is inserted between ArtNr and Listenpreis because the grid follows column order,
  // which moves Listenpreis from index 1 to index 2. The sort column becomes -1, while the
  // displayed rows stay as they were.
  ASSERT_TRUE(B.ToggleColumn(EntryOf(C::dcKurztext), &stored));
  EXPECT_EQ(stored, QStringLiteral("ArtNr,Kurztext,Listenpreis"));
  EXPECT_EQ(Shown(), L({"2", "3", "1"}));
  EXPECT_EQ(B.SortColumn(), -1);
  EXPECT_EQ(Headers(), L({"Artikelnummer", "Kurztext", "Listenpreis"}));
  // No column is sorted any more: the next filter run shows catalog order.
  B.ApplyFilter(QString(), false);
  EXPECT_EQ(Shown(), L({"1", "2", "3"}));
}

/// Articles for the search: short texts, a maker with an umlaut, a long text, and texts with
/// characters beyond Latin-1.
std::vector<QString> SearchCatalog() {
  // Five articles, 4711 to 4715, then two S lines naming H1 and H1/R1, and two T lines for long
  // text L1, which only 4714 names in field 24. 4711 carries H1 and R1 in fields 11 and 12, so
  // both group names can match it. 4713 holds UEBERGANG in field 13, so a search for uebergang can
  // match only there, because its short text starts with a capital umlaut.
  return {
      ARec({{3, QStringLiteral("4711")},
            {4, QStringLiteral("Kupferrohr 15 mm")},
            {5, QStringLiteral("hart")},
            {11, QStringLiteral("H1")},
            {12, QStringLiteral("R1")},
            {16, QStringLiteral("M\u00FCller")}}),
      ARec({{3, QStringLiteral("4712")},
            {4, QStringLiteral("Rohrschelle")},
            {5, QStringLiteral("verzinkt")},
            {19, QStringLiteral("4012345678901")}}),
      ARec({{3, QStringLiteral("4713")},
            {4, QStringLiteral("\u00DCbergangsst\u00FCck")},
            {13, QStringLiteral("UEBERGANG")}}),
      ARec({{3, QStringLiteral("4714")}, {4, QStringLiteral("Muffe")}, {24, QStringLiteral("L1")}}),
      ARec({{3, QStringLiteral("4715")}, {4, QStringLiteral("Ventil \u2013 Messing")}}),
      QStringLiteral("S;H1;;Installation"),
      QStringLiteral("S;H1;R1;Kupferleitungen"),
      QStringLiteral("T;N;L1;;1;Mit DICHTUNG aus \u00D6l-festem Gummi"),
      QStringLiteral("T;N;L1;;2;Ma\u00DFe \u2013 siehe Blatt"),
  };
}

// One search: the text as typed, whether long texts are searched as well, and the article numbers
// expected in catalog order.
struct TFilterCase {
  QString Search;
  bool InLangtext;
  QStringList Expected;
};

TEST_F(BrowserTest, ApplyFilterFindsAllWordsFoldingAsciiOnly) {
  const QStringList all = L({"4711", "4712", "4713", "4714", "4715"});
  // Every word must be found in the same article, but each word may hit a different field.
  // kupferleitungen and INSTALLATION both hit 4711 through its two group names, and muffe DICHTUNG
  // hits 4714 through its short text and its long text. ASCII letters match without regard to
  // case, other characters only exactly.
  const std::vector<TFilterCase> cases = {
      {QString(), false, all},
      {QStringLiteral("   "), false, all},
      {QStringLiteral("ROHR"), false, L({"4711", "4712"})},
      {QStringLiteral("\tROHR\t"), false, L({"4711", "4712"})},
      // Words in any order, separated by any number of blanks.
      {QStringLiteral("  mm   KUPFER "), false, L({"4711"})},
      {QStringLiteral("rohr schelle"), false, L({"4712"})},
      // Only the blank separates words, and only characters up to U+0020 are trimmed.
      {QStringLiteral("rohr\tschelle"), false, QStringList()},
      {QStringLiteral("\u00A0rohr"), false, QStringList()},
      // Both short texts, goods group and its names, EAN and matchcode are searched.
      {QStringLiteral("rohr hart"), false, L({"4711"})},
      {QStringLiteral("r1"), false, L({"4711"})},
      {QStringLiteral("kupferleitungen INSTALLATION"), false, L({"4711"})},
      {QStringLiteral("4012345678901"), false, L({"4712"})},
      {QStringLiteral("uebergang"), false, L({"4713"})},
      // Umlauts are neither folded nor transcribed.
      {QStringLiteral("\u00FCbergang"), false, QStringList()},
      {QStringLiteral("\u00DCbergang"), false, L({"4713"})},
      {QStringLiteral("m\u00FCller"), false, L({"4711"})},
      {QStringLiteral("M\u00DCLLER"), false, QStringList()},
      {QStringLiteral("messing \u2013"), false, L({"4715"})},
      // The long text only when asked for.
      {QStringLiteral("dichtung"), false, QStringList()},
      {QStringLiteral("dichtung"), true, L({"4714"})},
      {QStringLiteral("muffe DICHTUNG"), true, L({"4714"})},
      {QStringLiteral("\u00D6l-festem"), true, L({"4714"})},
      {QStringLiteral("\u00F6l-festem"), true, QStringList()},
      {QStringLiteral("blatt \u2013"), true, L({"4714"})},
      {QStringLiteral("rohr"), true, L({"4711", "4712"})},
      {QString(), true, all},
  };
  // One load serves all cases. Each ApplyFilter filters the whole catalog anew, as the rohr case
  // shows: it finds 4711 and 4712 right after a search whose result held only 4714.
  Load(SearchCatalog());
  B.BuildColumns(QString());
  for (const TFilterCase& c : cases) {
    // The trace names the search and marks long-text cases, so a failing case can be told apart
    // from its neighbours.
    SCOPED_TRACE(c.Search.toStdString() + (c.InLangtext ? " (Langtext)" : ""));
    B.ApplyFilter(c.Search, c.InLangtext);
    EXPECT_EQ(Shown(), c.Expected);
  }
}

// The callback given to ApplyFilter is called each time the long-text search texts are built. It
// is not called for searches without long text, nor once the texts exist.
TEST_F(BrowserTest, LongTextSearchTextsAreBuiltOnFirstUseOnly) {
  int calls = 0;
  const auto hourglass = [&calls] { ++calls; };
  Load(SearchCatalog());
  B.BuildColumns(QString());
  B.ApplyFilter(QStringLiteral("dichtung"), false, hourglass);
  // A blank search needs no texts, so asking for long text with it builds nothing yet.
  B.ApplyFilter(QStringLiteral("  "), true, hourglass);
  EXPECT_EQ(calls, 0);
  B.ApplyFilter(QStringLiteral("dichtung"), true, hourglass);
  EXPECT_EQ(calls, 1);
  B.ApplyFilter(QStringLiteral("gummi"), true, hourglass);
  // The texts built for dichtung are reused for gummi, so the count stays at 1.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Shown(), L({"4714"}));
  // A new load starts without them.
  Load(SearchCatalog());
  B.BuildColumns(QString());
  B.ApplyFilter(QStringLiteral("gummi"), true, hourglass);
  // The second load dropped the built texts, so the first long-text search after it calls the
  // callback again, bringing the count to 2.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Shown(), L({"4714"}));
}

TEST_F(BrowserTest, StatusTexts) {
  EXPECT_EQ(B.StatusText(), QString());
  Load(SearchCatalog());
  B.BuildColumns(QString());
  // Before any load the status is empty. The search is quoted as typed, with outer blanks trimmed
  // and inner ones kept, so " ROHR  hart" appears with its two blanks. The %1 %2 case checks that
  // the search text is inserted literally and not taken as placeholders.
  const std::vector<std::pair<QString, QString>> cases = {
      {QString(), QStringLiteral("5 Artikel")},
      {QStringLiteral("  Rohr  "),
       QStringLiteral("2 von 5 Artikeln angezeigt (Suche: \u201ERohr\u201C)")},
      {QStringLiteral(" ROHR  hart"),
       QStringLiteral("1 von 5 Artikeln angezeigt (Suche: \u201EROHR  hart\u201C)")},
      // Every article matches: not filtered.
      {QStringLiteral("47"), QStringLiteral("5 Artikel")},
      {QStringLiteral("%1 %2"),
       QStringLiteral("0 von 5 Artikeln angezeigt (Suche: \u201E%1 %2\u201C)")},
  };
  for (const auto& [search, status] : cases) {
    B.ApplyFilter(search, false);
    EXPECT_EQ(B.StatusText(), status);
  }
}

TEST_F(BrowserTest, StatusTextsCountWithThousandsAndInTheSingular) {
  std::vector<QString> lines;
  for (int i = 0; i < 1200; ++i)
    lines.push_back(Art(QByteArray::number(10000 + i).constData(), QStringLiteral("Rohr")));
  lines.push_back(Art("4711", QStringLiteral("Muffe")));
  Load(lines);
  B.BuildColumns(QString());
  B.ApplyFilter(QString(), false);
  // 1200 articles numbered 10000 to 11199, all named Rohr, plus one Muffe give 1201 in all,
  // written with a point as thousands separator.
  EXPECT_EQ(B.StatusText(), QStringLiteral("1.201 Artikel"));
  B.ApplyFilter(QStringLiteral("rohr"), false);
  EXPECT_EQ(B.StatusText(),
            QStringLiteral("1.200 von 1.201 Artikeln angezeigt (Suche: \u201Erohr\u201C)"));
  Load({Art("4711", QStringLiteral("Muffe"))});
  B.BuildColumns(QString());
  B.ApplyFilter(QStringLiteral("rohr"), false);
  // With a total of one, the singular Artikel is used.
  EXPECT_EQ(B.StatusText(), QStringLiteral("0 von 1 Artikel angezeigt (Suche: \u201Erohr\u201C)"));
}

TEST_F(BrowserTest, RowsForTheClipboard) {
  Load({Art("4711", QStringLiteral("Rohr\tDN 15"), "1234,5"), Art("4712", QStringLiteral("Muffe")),
        Art("4713", QStringLiteral("Bogen"), "7")});
  // Sorting by ArtNr keeps 4711, 4712, 4713 in that order, so display rows 0 and 2 are 4711 and
  // 4713. The tab inside the first short text comes out as a blank. The prices 1234,5 and 7 come
  // out as the cells show them, 1234,50 and 0,07.
  B.BuildColumns(QStringLiteral("ArtNr,Kurztext1,Listenpreis"));
  B.ApplyFilter(QString(), false);
  B.HeaderClick(0, QString(), false);  // sorted: the mark is not copied
  ASSERT_TRUE(B.HeaderText(0).endsWith(QStringLiteral(" \u25B2")));
  // Numbers as the table shows them; a tab inside a cell would split it.
  EXPECT_EQ(RowsAsText(B, {0, 2}), QStringLiteral("Artikelnummer\tKurztext 1\tListenpreis\n"
                                                  "4711\tRohr DN 15\t1234,50\n"
                                                  "4713\tBogen\t0,07\n"));
  // With no rows, only the header line is written, still without the sort mark.
  EXPECT_EQ(RowsAsText(B, {}), QStringLiteral("Artikelnummer\tKurztext 1\tListenpreis\n"));
  // ArticleNumbersAsText writes one article number per line for the given display rows, here rows
  // 1 and 2.
  EXPECT_EQ(ArticleNumbersAsText(B, {1, 2}), QStringLiteral("4712\n4713\n"));
  // Without the article-number column, the numbers all the same.
  B.BuildColumns(QStringLiteral("Kurztext1"));
  // The numbers come from the articles, not from a grid column: with only Kurztext1 shown, row 0
  // still yields 4711.
  EXPECT_EQ(ArticleNumbersAsText(B, {0}), QStringLiteral("4711\n"));
}

TEST_F(BrowserTest, SortsPricesWithEmptyCellsLastInBothDirections) {
  Load({Art("1001", QStringLiteral("A"), "20,00"), Art("1002", QStringLiteral("B")),
        Art("1003", QStringLiteral("C"), "5,5"), Art("1004", QStringLiteral("D"), "20,00"),
        Art("1005", QStringLiteral("E"), "1234,5"), Art("1006", QStringLiteral("F"))});
  B.BuildColumns(QStringLiteral("ArtNr,Listenpreis"));
  B.ApplyFilter(QString(), false);
  // Prices sort as numbers: 5,5, then the two 20,00, then 1234,5. The equal prices of 1001 and
  // 1004 keep catalog order in both directions. The two articles without a price follow all prices
  // in catalog order, either way.
  EXPECT_EQ(Shown(), L({"1001", "1002", "1003", "1004", "1005", "1006"}));
  SortBy(C::dcListenpreis, false);
  EXPECT_EQ(Shown(), L({"1003", "1001", "1004", "1005", "1002", "1006"}));
  SortBy(C::dcListenpreis, true);
  EXPECT_EQ(Shown(), L({"1005", "1001", "1004", "1003", "1002", "1006"}));
}

TEST_F(BrowserTest, SortsHugePricesAsNumbers) {
  // A price field with an exponent gives a cell of more than seventy digits, which is still a
  // number and must not sort like an empty cell.
  Load({Art("1101", QStringLiteral("A"), "5,00"), Art("1102", QStringLiteral("B")),
        Art("1103", QStringLiteral("C"), "1,0e70")});
  B.BuildColumns(QStringLiteral("ArtNr,Listenpreis"));
  B.ApplyFilter(QString(), false);
  // The price field 1,0e70 is written out in full, as 1 followed by seventy zeros and two
  // decimals. The cell is row 2 because the rows are still in catalog order.
  ASSERT_EQ(B.CellText(ColumnOf(C::dcListenpreis), 2),
            QStringLiteral("1") + QString(70, u'0') + QStringLiteral(",00"));
  SortBy(C::dcListenpreis, false);
  // Ascending puts 5,00 before the huge price, with the empty cell of 1102 last. Descending keeps
  // it last.
  EXPECT_EQ(Shown(), L({"1101", "1103", "1102"}));
  SortBy(C::dcListenpreis, true);
  EXPECT_EQ(Shown(), L({"1103", "1101", "1102"}));
}

TEST_F(BrowserTest, SortsDiscountsByTheirNumber) {
  Load({Art("2001", QStringLiteral("A")), Art("2002", QStringLiteral("B")),
        Art("2003", QStringLiteral("C")), Art("2004", QStringLiteral("D")),
        Art("2005", QStringLiteral("E"), "100,00"),
        ARec({{3, QStringLiteral("2006")}, {10, QStringLiteral("RG")}}),
        Art("2007", QStringLiteral("G")), QStringLiteral("P;2001;1;;100,00;;1;10,00"),
        QStringLiteral("P;2002;1;;100,00;;2;0,85"), QStringLiteral("P;2003;1;;100,00;;3;5,00"),
        QStringLiteral("P;2004;1;;100,00;;1;10,00;1;5,00"), QStringLiteral("R;RG;1;250;Gruppe"),
        QStringLiteral("P;2007;1;;100,00;;1;12,5")});
  B.BuildColumns(QStringLiteral("ArtNr,Rabatt"));
  B.ApplyFilter(QString(), false);
  const int col = ColumnOf(C::dcRabatt);
  ASSERT_GE(col, 0);
  QStringList cells;
  for (qsizetype r = 0; r < B.RowCount(); ++r) cells << B.CellText(col, r);
  // 2001 to 2004 each have a P record whose code before the value is 1, 2 or 3. These show as a
  // percentage, a factor with three decimals, and a percentage with a plus sign; 2004 has two
  // discounts, joined by a slash. 2006 has no P record, but field 10 names group RG, whose R
  // record gives 2,50 %. 2005 has neither and stays empty.
  ASSERT_EQ(cells, (QStringList{QStringLiteral("10,00 %"), QStringLiteral("x 0,850"),
                                QStringLiteral("+5,00 %"), QStringLiteral("10,00 % / 5,00 %"),
                                QString(), QStringLiteral("2,50 %"), QStringLiteral("12,50 %")}));
  SortBy(C::dcRabatt, false);
  // Single values sort by their number: the factor 0,85 comes first, and 12,5 comes after 10. The
  // cell with two discounts comes after every single value in both directions, and the empty cell
  // comes last.
  EXPECT_EQ(Shown(), L({"2002", "2006", "2003", "2001", "2007", "2004", "2005"}));
  SortBy(C::dcRabatt, true);
  EXPECT_EQ(Shown(), L({"2007", "2001", "2003", "2006", "2002", "2004", "2005"}));
}

TEST_F(BrowserTest, SortsTextsFoldingAsciiLettersOnly) {
  Load({Art("3001", QStringLiteral("zange")), Art("3002", QStringLiteral("Zange")),
        Art("3003", QStringLiteral("\u00C4rmel")), Art("3004", QString()),
        Art("3005", QStringLiteral("Bohrer")), Art("3006", QStringLiteral("bohr")),
        Art("3007", QStringLiteral("_Sonder"))});
  B.BuildColumns(QStringLiteral("ArtNr,Kurztext1"));
  // Article 3004 has an empty first short text, so its cell is empty.
  B.ApplyFilter(QString(), false);
  // "_" lies between "Z" and "a": it follows the letters only when they compare as capitals.
  SortBy(C::dcKurztext1, false);
  // Ascending gives bohr before Bohrer as its prefix, then zange and Zange as equals in catalog
  // order, then _Sonder. Ärmel comes after every ASCII text, and the empty cell is last.
  // Descending reverses everything but that tie and the empty cell.
  EXPECT_EQ(Shown(), L({"3006", "3005", "3001", "3002", "3007", "3003", "3004"}));
  SortBy(C::dcKurztext1, true);
  EXPECT_EQ(Shown(), L({"3003", "3007", "3001", "3002", "3005", "3006", "3004"}));
}

TEST_F(BrowserTest, StepColumnsShowTheirTextAndSortAsText) {
  // Article 3 has no Z line, so its step cells are empty and it sorts last.
  Load({QStringLiteral("A;N;1;Rohr;;Stk;1;1;1000"), QStringLiteral("A;N;2;Rohr;;Stk;1;1;1000"),
        QStringLiteral("A;N;3;Rohr;;Stk;1;1;1000"),
        QStringLiteral("Z;N;1;01;1;;;1;+;1;1;900;;1;50;;"),
        QStringLiteral("Z;N;2;01;1;;;1;+;1;1;950;;1;100;;"),
        QStringLiteral("Z;N;2;02;1;;;3;-;1;1;200;;1;500;;")});
  // Without an explicit set, ColumnsWithData finds both step columns from the Z lines, so they can
  // be shown.
  ASSERT_TRUE(B.WithData().Has(C::dcStaffelpreise));
  ASSERT_TRUE(B.WithData().Has(C::dcZuAbschlag));
  B.BuildColumns(QStringLiteral("ArtNr,Staffelpreise,ZuAbschlag"));
  B.ApplyFilter(QString(), false);
  // Columns 1 and 2 are Staffelpreise and ZuAbschlag, in column order. Each expected literal is
  // split after its hex escape, so that the next letter is not read as part of the escape.
  EXPECT_EQ(B.CellText(1, 0), QString::fromUtf8("ab 50 St\xC3\xBC"
                                                "ck: 9,00"));
  EXPECT_EQ(B.CellText(2, 1), QString::fromUtf8("\xE2\x88\x92"
                                                "2,00 % auf Listenpreis ab 500 St\xC3\xBC"
                                                "ck"));
  // As text: "ab 100" before "ab 50", empty cells last.
  SortBy(C::dcStaffelpreise, false);
  EXPECT_EQ(Shown(), L({"2", "1", "3"}));
}

TEST_F(BrowserTest, HeaderClickTogglesDirectionAndMarksHeader) {
  Load({Art("1", QStringLiteral("Rohr"), "30,00"), Art("2", QStringLiteral("Muffe"), "10,00"),
        Art("3", QStringLiteral("Bogen"), "20,00")});
  B.BuildColumns(QStringLiteral("ArtNr,Kurztext,Listenpreis"));
  B.ApplyFilter(QString(), false);
  // The first click on column 2 sorts by price ascending, 10, 20, 30, which gives 2, 3, 1, and it
  // marks only that header.
  B.HeaderClick(2, QString(), false);
  EXPECT_EQ(Headers(), QStringList({QStringLiteral("Artikelnummer"), QStringLiteral("Kurztext"),
                                    QStringLiteral("Listenpreis \u25B2")}));
  EXPECT_EQ(Shown(), L({"2", "3", "1"}));
  B.HeaderClick(2, QString(), false);
  EXPECT_EQ(B.HeaderText(2), QStringLiteral("Listenpreis \u25BC"));
  EXPECT_EQ(Shown(), L({"1", "3", "2"}));
  // Another column starts ascending, and only its header is marked.
  B.HeaderClick(1, QString(), false);
  EXPECT_EQ(Headers(),
            QStringList({QStringLiteral("Artikelnummer"), QStringLiteral("Kurztext \u25B2"),
                         QStringLiteral("Listenpreis")}));
  // Kurztext ascending gives Bogen, Muffe, Rohr, that is, articles 3, 2, 1. The two clicks that
  // follow go to descending and back to ascending.
  EXPECT_EQ(Shown(), L({"3", "2", "1"}));
  B.HeaderClick(1, QString(), false);
  B.HeaderClick(1, QString(), false);
  EXPECT_EQ(B.HeaderText(1), QStringLiteral("Kurztext \u25B2"));
  // Rebuilding the columns keeps the indicator on the sorted column.
  B.BuildColumns(QStringLiteral("ArtNr,Kurztext,Listenpreis"));
  // BuildColumns with the same list keeps the sort column and its direction.
  EXPECT_EQ(B.HeaderText(1), QStringLiteral("Kurztext \u25B2"));
  // A click outside the columns changes nothing.
  B.HeaderClick(3, QString(), false);
  B.HeaderClick(-1, QString(), false);
  EXPECT_EQ(B.SortColumn(), 1);
  EXPECT_FALSE(B.SortDescending());
  // A new load is unsorted.
  Load({Art("1", QStringLiteral("Rohr"), "30,00"), Art("2", QStringLiteral("Muffe"), "10,00")});
  B.BuildColumns(QStringLiteral("ArtNr,Kurztext,Listenpreis"));
  B.ApplyFilter(QString(), false);
  EXPECT_EQ(Headers(), L({"Artikelnummer", "Kurztext", "Listenpreis"}));
  // After the new load no header is marked, and the rows are in catalog order.
  EXPECT_EQ(Shown(), L({"1", "2"}));
}

// The expected effect of one SortByColumn call: its return value, the grid index and direction it
// leaves, and the rows and headers after ApplySort.
struct TSortByCase {
  TDnCol Col;
  bool Desc;
  bool Found;
  int WantSortCol;
  bool WantDesc;
  QStringList WantRows;
  QStringList WantHeaders;
};

TEST_F(BrowserTest, SortByColumnSortsTheTableColumnThatShowsIt) {
  Load({Art("1", QStringLiteral("Rohr"), "30,00"), Art("2", QStringLiteral("Muffe"), "10,00"),
        Art("3", QStringLiteral("Bogen"), "20,00")});
  B.BuildColumns(QStringLiteral("ArtNr,Listenpreis"));
  B.ApplyFilter(QString(), false);
  const std::vector<TSortByCase> cases = {
      {C::dcListenpreis, false, true, 1, false, L({"2", "3", "1"}),
       L({"Artikelnummer", "Listenpreis \u25B2"})},
      {C::dcListenpreis, true, true, 1, true, L({"1", "3", "2"}),
       L({"Artikelnummer", "Listenpreis \u25BC"})},
      {C::dcArtNr, true, true, 0, true, L({"3", "2", "1"}),
       L({"Artikelnummer \u25BC", "Listenpreis"})},
      // A column the table does not show: the sort stays as it was.
      {C::dcKurztext1, false, false, 0, true, L({"3", "2", "1"}),
       L({"Artikelnummer \u25BC", "Listenpreis"})},
      {C::dcListenpreis, false, true, 1, false, L({"2", "3", "1"}),
       L({"Artikelnummer", "Listenpreis \u25B2"})},
  };
  for (const TSortByCase& c : cases) {
    SCOPED_TRACE(ColumnKey(c.Col).toStdString() + (c.Desc ? " desc" : " asc"));
    // SortByColumn takes a column kind, not a grid index, and the test runs ApplySort afterwards
    // to reorder the rows. With dcKurztext1 not shown it returns false, and the descending ArtNr
    // sort from the case before stays.
    EXPECT_EQ(B.SortByColumn(c.Col, c.Desc), c.Found);
    EXPECT_EQ(B.SortColumn(), c.WantSortCol);
    EXPECT_EQ(B.SortDescending(), c.WantDesc);
    B.ApplySort();
    EXPECT_EQ(Shown(), c.WantRows);
    EXPECT_EQ(Headers(), c.WantHeaders);
  }
  // No sort column: the next filter run shows catalog order without indicator.
  B.SetSort(-1, false);
  B.ApplyFilter(QString(), false);
  EXPECT_EQ(Shown(), L({"1", "2", "3"}));
  EXPECT_EQ(Headers(), L({"Artikelnummer", "Listenpreis"}));
}

TEST_F(BrowserTest, ShowAllColumnsShowsEveryColumnUnsorted) {
  Load({Art("1", QStringLiteral("Rohr"), "30,00"), Art("2", QStringLiteral("Muffe"), "10,00")},
       kWithGroups);
  B.BuildColumns(QStringLiteral("ArtNr,Listenpreis"));
  B.ApplyFilter(QString(), false);
  SortBy(C::dcListenpreis, true);
  // ShowAllColumns puts all kDnColCount columns into the grid in enum order, so grid index i shows
  // TDnCol(i). It also clears the descending Listenpreis sort.
  B.ShowAllColumns();
  ASSERT_EQ(B.ColumnCount(), kDnColCount);
  for (int i = 0; i < kDnColCount; ++i) EXPECT_EQ(B.GridColumn(i), TDnCol(i)) << i;
  EXPECT_EQ(B.SortColumn(), -1);
  // Columns without data are there as well, with empty cells.
  EXPECT_EQ(B.HeaderText(int(C::dcBild)), QStringLiteral("Bild"));
  // dcBild has no data in this load, so its header is there but its cell is empty.
  EXPECT_EQ(B.CellText(int(C::dcBild), 0), QString());
  EXPECT_EQ(B.CellText(int(C::dcKurztext1), 1), QStringLiteral("Muffe"));
  // The chooser keeps what the stored list gave it.
  QStringList checked;
  // The chooser is not rebuilt, so only ArtNr and Listenpreis stay checked.
  for (const TDnColumnEntry& e : B.ChooserEntries())
    if (e.Checked) checked << ColumnKey(e.Col);
  EXPECT_EQ(checked, L({"ArtNr", "Listenpreis"}));
  // Any column can be sorted by now.
  ASSERT_TRUE(B.SortByColumn(C::dcKurztext1, false));
  EXPECT_EQ(B.SortColumn(), int(C::dcKurztext1));
  B.ApplyFilter(QString(), false);
  // Because the grid index equals the enum value, the sort column is int(dcKurztext1). Muffe
  // before Rohr gives rows 2, 1.
  EXPECT_EQ(Shown(), L({"2", "1"}));
}

TEST_F(BrowserTest, FilterKeepsSortColumnAndDirection) {
  Load({Art("1", QStringLiteral("Rohr A"), "30,00"), Art("2", QStringLiteral("Muffe"), "10,00"),
        Art("3", QStringLiteral("Rohr B"), "20,00"), Art("4", QStringLiteral("Rohr C"), "40,00")});
  B.BuildColumns(QStringLiteral("ArtNr,Listenpreis"));
  B.ApplyFilter(QString(), false);
  SortBy(C::dcListenpreis, true);
  B.ApplyFilter(QStringLiteral("rohr"), false);
  // The filter keeps 1, 3 and 4, the articles with Rohr, and sorts them by descending price: 40,
  // 30, 20.
  EXPECT_EQ(Shown(), L({"4", "1", "3"}));
  EXPECT_EQ(B.HeaderText(ColumnOf(C::dcListenpreis)), QStringLiteral("Listenpreis \u25BC"));
  // A header click filters with the search it is given.
  B.HeaderClick(ColumnOf(C::dcListenpreis), QStringLiteral("rohr"), false);
  // The click flips to ascending and filters with rohr again, which gives 20, 30, 40.
  EXPECT_EQ(Shown(), L({"3", "1", "4"}));
}

TEST_F(BrowserTest, CellTextUsesDecimalCommaWithoutThousandsSeparator) {
  Load({Art("6001", QStringLiteral("Rohr"), "1234,5"),
        Art("6002", QStringLiteral("Kessel"), "1234567,125"), Art("6003", QStringLiteral("Muffe")),
        QStringLiteral("P;6003;1;;100,00;;2;0,85")});
  B.BuildColumns(QStringLiteral("ArtNr,Listenpreis,Rabatt"));
  B.ApplyFilter(QString(), false);
  const int price = ColumnOf(C::dcListenpreis), discount = ColumnOf(C::dcRabatt);
  EXPECT_EQ(B.CellText(0, 0), QStringLiteral("6001"));
  // 1234,5 gets a second decimal, 1234567,125 keeps its third one, and no thousands separator is
  // added.
  EXPECT_EQ(B.CellText(price, 0), QStringLiteral("1234,50"));
  EXPECT_EQ(B.CellText(price, 1), QStringLiteral("1234567,125"));
  // 6003 has no price in its A record, so its list price cell shows the 100,00 of its P record.
  // That record's discount shows as a factor.
  EXPECT_EQ(B.CellText(price, 2), QStringLiteral("100,00"));
  EXPECT_EQ(B.CellText(discount, 2), QStringLiteral("x 0,850"));
  EXPECT_TRUE(B.IsNumericColumn(price));
  // Article numbers are text, so column 0 is not numeric.
  EXPECT_FALSE(B.IsNumericColumn(0));
  // Outside the table the cell is empty.
  EXPECT_EQ(B.CellText(-1, 0), QString());
  // ColumnCount and RowCount are each one past the end.
  EXPECT_EQ(B.CellText(B.ColumnCount(), 0), QString());
  EXPECT_EQ(B.CellText(0, -1), QString());
  EXPECT_EQ(B.CellText(0, B.RowCount()), QString());
}

TEST_F(BrowserTest, LongTextColumnShowsAndSortsTheJoinedLine) {
  Load({ARec({{3, QStringLiteral("5001")}, {4, QStringLiteral("A")}, {24, QStringLiteral("L1")}}),
        ARec({{3, QStringLiteral("5002")}, {4, QStringLiteral("B")}, {24, QStringLiteral("L2")}}),
        Art("5003", QStringLiteral("C")), QStringLiteral("T;N;L1;;1;Kunst-"),
        QStringLiteral("T;N;L1;;2;stoff"), QStringLiteral("T;N;L2;;1;Kunstrohr")});
  B.BuildColumns(QStringLiteral("ArtNr,Langtext"));
  B.ApplyFilter(QString(), false);
  const int col = ColumnOf(C::dcLangtext);
  ASSERT_GE(col, 0);
  // The two L1 lines, the first ending in a hyphen, join to Kunststoff for 5001. 5003 has no long
  // text, so its cell is empty.
  EXPECT_EQ(B.CellText(col, 0), QStringLiteral("Kunststoff"));
  EXPECT_EQ(B.CellText(col, 2), QString());
  // Joined, "Kunstrohr" comes before "Kunststoff"; line by line it would not.
  SortBy(C::dcLangtext, false);
  // Ascending puts Kunstrohr before Kunststoff, with the empty cell of 5003 last.
  EXPECT_EQ(Shown(), L({"5002", "5001", "5003"}));
}

TEST_F(BrowserTest, ArticleAtAndIsFiltered) {
  EXPECT_FALSE(B.IsFiltered());
  // Before any load there are no rows, so row 0 has no article.
  EXPECT_EQ(B.ArticleAt(0), nullptr);
  Load(SearchCatalog());
  B.BuildColumns(QString());
  B.ApplyFilter(QString(), false);
  EXPECT_FALSE(B.IsFiltered());
  // Unfiltered, row i is catalog article i. Indices past 4 or below 0 give null.
  EXPECT_EQ(B.ArticleAt(0), &B.Catalog().Articles[0]);
  EXPECT_EQ(B.ArticleAt(4), &B.Catalog().Articles[4]);
  EXPECT_EQ(B.ArticleAt(5), nullptr);
  EXPECT_EQ(B.ArticleAt(-1), nullptr);
  B.ApplyFilter(QStringLiteral("rohrschelle"), false);
  EXPECT_TRUE(B.IsFiltered());
  // Only 4712, catalog article 1, contains Rohrschelle, so it becomes row 0.
  EXPECT_EQ(B.ArticleAt(0), &B.Catalog().Articles[1]);
  EXPECT_EQ(B.ArticleAt(1), nullptr);
  B.ApplyFilter(QStringLiteral("nirgends"), false);
  // A search without any match still counts as filtered, though nothing is shown.
  EXPECT_TRUE(B.IsFiltered());
  EXPECT_EQ(B.ArticleAt(0), nullptr);
}

TEST_F(BrowserTest, EmptyCatalog) {
  Load({});
  B.BuildColumns(QString());
  B.ApplyFilter(QStringLiteral("rohr"), false);
  EXPECT_EQ(B.RowCount(), 0);
  // With no articles, every article matches, so the search does not count as filtered and the
  // status shows the total.
  EXPECT_FALSE(B.IsFiltered());
  EXPECT_EQ(B.StatusText(), QStringLiteral("0 Artikel"));
}

TEST_F(BrowserTest, NothingHappensWithoutCatalog) {
  B.BuildColumns(QString());
  // The callback fails the test if it is called, so a long-text search without a catalog must not
  // build texts. The header click, cell and status calls after it must do nothing either.
  B.ApplyFilter(QStringLiteral("rohr"), true, [] { FAIL() << "no long texts without catalog"; });
  B.HeaderClick(0, QString(), false);
  EXPECT_EQ(B.RowCount(), 0);
  EXPECT_EQ(B.SortColumn(), -1);
  EXPECT_EQ(B.CellText(0, 0), QString());
  EXPECT_EQ(B.StatusText(), QString());
}

// One comparison: two numbers and the expected sign, -1, 0 or 1.
struct TNumberCase {
  double A;
  double B;
  int Expected;
};

TEST(SortNumbersTest, EqualWithinRelativeTolerance) {
  const std::vector<TNumberCase> cases = {
      {1.0, 1.0, 0},
      {2.0, 1.0, 1},
      {-2.0, 2.0, -1},
      {1.0, 1.0 + 5e-13, 0},
      {1.0, 1.0 + 5e-12, -1},
      {1.0 + 5e-12, 1.0, 1},
      // Never less than an absolute 1e-12.
      {0.0, 1e-12, 0},
      {0.0, 3e-12, -1},
      {1e-3, 1e-3 + 5e-13, 0},
      // Relative to the smaller magnitude.
      {1e6, 1e6 + 5e-7, 0},
      {1e6, 1e6 + 3e-6, -1},
      {-1e6, -1e6 - 5e-7, 0},
      {-1e6 - 3e-6, -1e6, -1},
      {1e13, 1e13 + 5, 0},
      {1e13 + 20, 1e13, 1},
  };
  for (const TNumberCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.A << " vs " << c.B);
    // The cases fit a tolerance of 1e-12 times the magnitude, but never below 1e-12. At 1e13 it is
    // 10, so 5 apart compares equal and 20 apart does not. At 1 it is 1e-12, so 5e-13 apart is
    // equal and 5e-12 apart is not.
    EXPECT_EQ(CompareSortNumbers(c.A, c.B), c.Expected);
  }
}

TEST_F(BrowserTest, SortOfNearlyEqualPricesStaysAPermutation) {
  // Around 1e13 the tolerance is 10, so prices a few units apart compare equal in chains that
  // are not transitive. The sort must still only reorder the articles.
  std::mt19937 random(20240131);
  // The fixed seed makes the prices the same on every run.
  std::uniform_int_distribution<int> offset(0, 300);
  std::vector<QString> lines;
  for (int i = 0; i < 3000; ++i) {
    const QString nr = QString::number(100000 + i);
    const QString price =
        i % 11 == 0 ? QString() : QStringLiteral("1000000000%1,00").arg(offset(random) + 1000);
    lines.push_back(
        ARec({{3, nr}, {4, QStringLiteral("X")}, {7, QStringLiteral("1")}, {9, price}}));
  }
  Load(lines);
  B.BuildColumns(QStringLiteral("ArtNr,Listenpreis"));
  B.ApplyFilter(QString(), false);
  // View holds the displayed article pointers. Sorted by address, they form the set that each
  // sorted view must match.
  std::vector<const TDnArticle*> all(B.View().begin(), B.View().end());
  std::sort(all.begin(), all.end());
  for (bool desc : {false, true}) {
    SCOPED_TRACE(desc ? "descending" : "ascending");
    SortBy(C::dcListenpreis, desc);
    std::vector<const TDnArticle*> got(B.View().begin(), B.View().end());
    ASSERT_EQ(got.size(), all.size());
    // Articles without a price come last all the same.
    const auto firstEmpty =
        std::find_if(got.begin(), got.end(), [](const TDnArticle* a) { return !a->HasListe; });
    EXPECT_TRUE(
        std::all_of(firstEmpty, got.end(), [](const TDnArticle* a) { return !a->HasListe; }));
    // 273 is the count of i from 0 to 2999 that are divisible by 11.
    EXPECT_EQ(got.end() - firstEmpty, 273);
    std::sort(got.begin(), got.end());
    // Equal sorted pointer lists mean the sort lost, duplicated and invented no article.
    EXPECT_EQ(got, all);
  }
}

}  // namespace
