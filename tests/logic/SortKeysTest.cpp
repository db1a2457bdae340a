// SPDX-License-Identifier: MIT
// The table's sort by prepared ranks and its filter, checked against the plain way of doing
// both: a key per row, compared pair by pair, and every word looked for in each article's whole
// search text. Generated catalogs with awkward values: umlauts, equal keys, empty cells, equal
// and nearly equal numbers, long texts alike in their first hundred characters.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/DnColumns.h"
#include "export/DnNumbers.h"
#include "logic/DnBrowser.h"
#include "logic/DnLoad.h"
#include "logic/DnSearchTexts.h"
#include "logic/DnSortKeys.h"
#include "model/DnCatalog.h"

namespace {

using C = TDnCol;

// --- the plain sort: a key per row, a comparison of two keys, ties by the row ----------------

struct TRefKey {
  // S is the cell text with only ASCII a to z raised to capitals, so other letters keep their own
  // code and "Ä" (U+00C4) still sorts after "Z"; it is empty exactly when the cell is.
  QString S;
  QString G;  // the German order's text, folded
  // N stays 0 when the text is no number; HasN then decides, so a row without a value never
  // compares by that 0.
  double N = 0;
  bool HasN = false;
  // A is the article the key was made for; RefSort returns these pointers in key order.
  const TDnArticle* A = nullptr;
  // Idx is the row's place in the view passed in and the last tie-break, so rows with equal keys
  // keep the order they came in, in either direction.
  qsizetype Idx = 0;
};

// Reads a cell as a number the way the plain sort did: drops every " %", "x " and '+', trims, and
// accepts only digits, '.', '-', 'e' and 'E'. The whole rest must parse with from_chars to a
// finite value, so "1.5.2" (parsing stops at the second dot), "12,5" (comma), "1e400" (out of
// range) and an empty cell all give false and leave *out untouched.
bool RefNumber(QString text, double* out) {
  // The removals match anywhere in the text, not only at its ends: "5 %" becomes "5", and "2x 3"
  // becomes "23".
  text.remove(QStringLiteral(" %"));
  text.remove(QStringLiteral("x "));
  text.remove(QLatin1Char('+'));
  const QString s = text.trimmed();
  // Anything longer than 1000 characters is no number, whatever it holds.
  if (s.isEmpty() || s.size() > 1000) return false;
  std::string buf;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' ||
          u == u'E'))
      return false;
    // Every accepted character is ASCII, so narrowing it to char keeps it unchanged.
    buf += char(u);
  }
  const char* b = buf.data();
  const char* e = b + buf.size();
  if (*b == '+') ++b;
  double v = 0;
  auto [end, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || end != e || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

/// German dictionary order: umlauts as their base letters, ß as ss, every letter a capital.
QString RefGerman(const QString& s) {
  QString out;
  for (QChar c : s) {
    switch (c.unicode()) {
      case u'\u00E4':
      case u'\u00C4':
        out += u'A';
        break;
      case u'\u00F6':
      case u'\u00D6':
        out += u'O';
        break;
      case u'\u00FC':
      case u'\u00DC':
        out += u'U';
        break;
      case u'\u00DF':
      case u'\u1E9E':
        out += QStringLiteral("SS");
        break;
      default:
        out += c.toUpper();
    }
  }
  return out;
}

// Two numbers are equal when they differ by at most 1e-12 of the smaller magnitude, and never by
// less than 1e-12 absolute. Example: 1234567890123.45 and 1234567890123.46 differ by 0.01, within
// a tolerance of about 1.23, so they tie; 20.00 and 20.01 differ by 0.01 against 2e-11 and do not.
int RefCompareNumbers(double a, double b) {
  const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  if (std::fabs(a - b) <= tol) return 0;
  return a < b ? -1 : 1;
}

/// \a view sorted by \a col as the table sorted before its keys were prepared.
std::vector<const TDnArticle*> RefSort(TDnCatalog& cat, std::span<const TDnArticle* const> view,
                                       C col, bool desc, bool german) {
  // Numeric columns are compared as parsed numbers, all others as text; NumericCols decides which.
  const bool num = NumericCols.Has(col);
  std::vector<TRefKey> keys(view.size());
  for (size_t i = 0; i < view.size(); ++i) {
    TRefKey& k = keys[i];
    k.A = view[i];
    k.Idx = qsizetype(i);
    // The Langtext column is read as its joined lines, every other column as the cell the table
    // shows, with invariant number formatting.
    QString text = col == C::dcLangtext ? JoinLangtextLines(cat.Langtext(*k.A))
                                        : CellValue(cat, *k.A, col, kNumFmtInvariant, false,
                                                    TLangtextMode::lmLineBreaks);
    if (num) {
      k.HasN = RefNumber(text, &k.N);
      if (!k.HasN) k.N = 0;
    } else {
      // G is made from the text before the ASCII capitalising below changes it; RefGerman
      // capitalises on its own.
      k.G = RefGerman(text);
      for (QChar& c : text)
        if (c >= u'a' && c <= u'z') c = QChar(char16_t(c.unicode() - 32));
      k.S = std::move(text);
    }
  }
  // Returns -1, 0 or 1. Rows without a number, and rows with an empty text, go last in both
  // directions, because those returns come before the sign is turned for desc; the final tie by
  // Idx is not turned either, so equal keys keep their input order when descending too.
  auto compare = [num, desc, german](const TRefKey& a, const TRefKey& b) {
    int c = 0;
    if (num) {
      if (a.HasN != b.HasN) return a.HasN ? -1 : 1;
      c = RefCompareNumbers(a.N, b.N);
    } else {
      if (a.S.isEmpty() != b.S.isEmpty()) return a.S.isEmpty() ? 1 : -1;
      // With German order the folded text decides first and the ASCII-capitalised text only breaks
      // its ties; without it only the latter counts, so "Äpfel" sorts after "Zange".
      if (german) c = QString::compare(a.G, b.G, Qt::CaseSensitive);
      if (c == 0) c = QString::compare(a.S, b.S, Qt::CaseSensitive);
      // Squashed to -1, 0 or 1 so the text branch gives the same range as the numeric one before
      // desc turns the sign.
      c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (desc) c = -c;
    if (c != 0) return c;
    return a.Idx < b.Idx ? -1 : (a.Idx > b.Idx ? 1 : 0);
  };
  // Idx is unique, so compare gives 0 only for a row with itself, and the order of ties comes from
  // Idx rather than from the sort's stability.
  std::stable_sort(keys.begin(), keys.end(),
                   [&](const TRefKey& a, const TRefKey& b) { return compare(a, b) < 0; });
  std::vector<const TDnArticle*> out;
  for (const TRefKey& k : keys) out.push_back(k.A);
  return out;
}

// --- the plain filter ----------------------------------------------------------------------

QString RefFold(QString s) {
  for (QChar& c : s)
    if (c >= u'A' && c <= u'Z') c = QChar(char16_t(c.unicode() + 32));
  s.replace(u'\u00E4', QStringLiteral("ae")).replace(u'\u00C4', QStringLiteral("ae"));
  s.replace(u'\u00F6', QStringLiteral("oe")).replace(u'\u00D6', QStringLiteral("oe"));
  s.replace(u'\u00FC', QStringLiteral("ue")).replace(u'\u00DC', QStringLiteral("ue"));
  s.replace(u'\u00DF', QStringLiteral("ss")).replace(u'\u1E9E', QStringLiteral("ss"));
  return s;
}

// Keeps, in catalog order, every article whose search text contains each search word as a
// substring, in any order. A blank search has no words and keeps every article. Words are split on
// spaces after ASCII lowering, and with folded both the text and each word go through RefFold, so
// "müller" and "mueller" meet.
std::vector<const TDnArticle*> RefFilter(TDnCatalog& cat, const QString& search, bool lang,
                                         bool folded) {
  QStringList words = AsciiLower(search.trimmed()).split(u' ', Qt::SkipEmptyParts);
  std::vector<const TDnArticle*> out;
  for (const TDnArticle& a : cat.Articles) {
    QString text = SearchText(cat, a);
    // The Langtext is added only when asked for and when there are words; the character 1 between
    // them keeps a word without that character from matching across the join.
    if (lang && !words.isEmpty()) text += QChar(char16_t(1)) + AsciiLower(cat.Langtext(a));
    if (folded) text = RefFold(text);
    bool all = true;
    // Once one word is missing, && skips the contains calls for the remaining words.
    for (const QString& w : words) all = all && text.contains(folded ? RefFold(w) : w);
    if (all) out.push_back(&a);
  }
  return out;
}

// --- generated catalogs ----------------------------------------------------------------------

QString Pick(std::mt19937& rng, const std::vector<QString>& items) {
  return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng)];
}

/// Record lines of \a n DATANORM 5 articles whose values repeat a lot and hold the awkward
/// cases, with text blocks and discount groups.
std::vector<QString> Generated(int n, unsigned seed) {
  // A fixed seed gives the same catalog on every run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 rng(seed);
  // Words that tie or nearly tie under German folding ("Maße", "Masse", "MASSE"), differ only in
  // ASCII case, or lie beyond Latin-1, such as "Āx", "ẞ" and the euro sign.
  const std::vector<QString> words = {
      QStringLiteral("Rohr"),          QStringLiteral("rohr"),
      QStringLiteral("\u00C4rmel"),    QStringLiteral("Apfel"),
      QStringLiteral("\u00E4pfel"),    QStringLiteral("Ma\u00DFe"),
      QStringLiteral("Masse"),         QStringLiteral("MASSE"),
      QStringLiteral("M\u00FCller"),   QStringLiteral("Muller"),
      QStringLiteral("Mueller"),       QStringLiteral("_Sonder"),
      QStringLiteral("zange"),         QStringLiteral("Zange"),
      QStringLiteral("\u00FF"),        QStringLiteral("\u0100x"),
      QStringLiteral("\u20AC 5"),      QStringLiteral("Stra\u1E9Ee"),
      QStringLiteral("\u00D6l"),       QStringLiteral("\u00E9t\u00E9"),
      QStringLiteral("\u00C9T\u00C9"), QStringLiteral("15"),
      QStringLiteral("Au\u00DFen"),    QStringLiteral("aussen"),
      QStringLiteral("wei\u00DF"),     QStringLiteral("x"),
  };
  // Long texts alike in their first hundred characters, so that the keys' first bytes tie.
  const QString longHead = QStringLiteral(
      "Kupferrohr nach DIN EN 1057, hart, blank, in Stangen "
      "zu f\u00FCnf Metern, f\u00FCr Trinkwasser und Heizung ");
  // The empty price gives rows without a value; "1,00" and "1,0" are equal, the two long prices
  // fall within the numeric tolerance of each other, and "1,0e70" lies far beyond the others.
  const std::vector<QString> prices = {QString(),
                                       QStringLiteral("1,00"),
                                       QStringLiteral("1,0"),
                                       QStringLiteral("20,00"),
                                       QStringLiteral("20,01"),
                                       QStringLiteral("0,00"),
                                       QStringLiteral("1234567890123,45"),
                                       QStringLiteral("1234567890123,46"),
                                       QStringLiteral("999,99"),
                                       QStringLiteral("1,0e70"),
                                       QStringLiteral("0,0001")};
  std::vector<QString> lines;
  for (int i = 0; i < n; ++i) {
    // Between 0 and maxWords words, so a field can come out empty.
    auto text = [&](int maxWords) {
      const int k = std::uniform_int_distribution<int>(0, maxWords)(rng);
      QStringList parts;
      for (int j = 0; j < k; ++j) parts << Pick(rng, words);
      return parts.join(QLatin1Char(' '));
    };
    // 24 empty fields; those not set stay empty and join to bare semicolons.
    QStringList f(24);
    f[0] = QStringLiteral("A");
    f[1] = QStringLiteral("N");
    // Five-digit article numbers from 1: row 0 gets "00001". For n up to 99999 they stay distinct
    // and sort alike as text and as numbers.
    f[2] = QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'));
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    // One row in ten begins its text with longHead, so those keys only differ after that shared
    // beginning.
    f[3] = kind == 0 ? longHead + text(3) : text(3);
    f[4] = text(2);
    f[5] =
        Pick(rng, {QStringLiteral("Stk"), QStringLiteral("m"), QString(), QStringLiteral("MTR")});
    f[6] = Pick(rng, {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100")});
    f[8] = Pick(rng, prices);
    // The codes picked here and in the next two fields are the keys of the R and S records added
    // below, and the empty picks give rows that refer to none.
    f[9] = Pick(rng, {QString(), QStringLiteral("RG1"), QStringLiteral("RG2")});
    f[10] = Pick(rng, {QStringLiteral("H1"), QStringLiteral("H2")});
    f[11] = Pick(rng, {QString(), QStringLiteral("W1"), QStringLiteral("W2")});
    f[12] = text(1);
    f[15] = Pick(rng, {QString(), QStringLiteral("M\u00FCller"), QStringLiteral("Hersteller")});
    f[18] = Pick(rng, {QString(), QStringLiteral("4012345678901"), QStringLiteral("40123")});
    // Two of the six picks are empty, so about a third of the rows have no text key; L1 to L4
    // match the T records below.
    f[23] = Pick(rng, {QString(), QString(), QStringLiteral("L1"), QStringLiteral("L2"),
                       QStringLiteral("L3"), QStringLiteral("L4")});
    lines.push_back(f.join(QLatin1Char(';')));
    // About one article in five gets a P record under its article number, with a price picked from
    // the same list.
    if (std::uniform_int_distribution<int>(0, 4)(rng) == 0)
      lines.push_back(QStringLiteral("P;%1;1;;%2;;1;%3")
                          .arg(f[2], Pick(rng, prices),
                               Pick(rng, {QStringLiteral("10,00"), QStringLiteral("12,5")})));
  }
  // The shared records come after all articles.
  lines.push_back(QStringLiteral("S;H1;;Installation"));
  lines.push_back(QStringLiteral("S;H2;;Zubeh\u00F6r au\u00DFen"));
  lines.push_back(QStringLiteral("S;H1;W1;Kupferleitungen"));
  lines.push_back(QStringLiteral("S;H2;W2;Gr\u00F6\u00DFen"));
  lines.push_back(QStringLiteral("R;RG1;1;250;Gruppe"));
  lines.push_back(QStringLiteral("R;RG2;2;85;Faktor"));
  // L1 is a text of two lines broken as "Kunst-" and "stoff", L2 ends in "Kunstrohr", and L3 is
  // longHead alone, so its text ends in a space.
  lines.push_back(QStringLiteral("T;N;L1;;1;") + longHead + QStringLiteral("Kunst-"));
  lines.push_back(QStringLiteral("T;N;L1;;2;stoff"));
  lines.push_back(QStringLiteral("T;N;L2;;1;") + longHead + QStringLiteral("Kunstrohr"));
  lines.push_back(QStringLiteral("T;N;L3;;1;") + longHead);
  lines.push_back(QStringLiteral("T;N;L4;;1;Wei\u00DFe Au\u00DFenh\u00FClse"));
  return lines;
}

class SortKeysTest : public ::testing::Test {
 protected:
  // Parses every line as a DATANORM 5 record into a new catalog, and only then builds the search
  // texts and the columns with data, so both see every record, the shared S, R and T records
  // included; the browser then takes all of it and shows every column.
  void Load(const std::vector<QString>& lines) {
    TDnLoadResult r;
    r.Cat = std::make_unique<TDnCatalog>();
    TDnSourceInfo src;
    // One TDnSourceInfo serves every line of the load.
    for (const QString& l : lines) r.Cat->ParseRecord(TDnFormat::dfDN5, l, src);
    r.Texts = BuildSearchTexts(*r.Cat);
    r.WithData = ColumnsWithData(*r.Cat);
    B.TakeLoad(std::move(r));
    B.ShowAllColumns();
  }
  std::vector<const TDnArticle*> Shown() const {
    // A copy of the view's pointers, so it can be compared after the browser changes its view.
    return std::vector<const TDnArticle*>(B.View().begin(), B.View().end());
  }
  TDnBrowser B;
};

/// The columns as the table sorts them: every kind of text and number.
std::vector<C> AllColumns() {
  std::vector<C> out;
  // C(i) for every index below kDnColCount, so all columns are tested.
  for (int i = 0; i < kDnColCount; ++i) out.push_back(C(i));
  return out;
}

TEST_F(SortKeysTest, EveryColumnSortsAsThePlainComparisonInBothDirections) {
  Load(Generated(3000, 7));
  for (bool german : {false, true}) {
    B.SetGermanOrder(german);
    for (C col : AllColumns()) {
      for (bool desc : {false, true}) {
        SCOPED_TRACE(ColumnKey(col).toStdString() + (desc ? " desc" : " asc") +
                     (german ? " German" : ""));
        // From catalog order, over all rows and over a few (the small views' way).
        for (const QString& search : {QString(), QStringLiteral("zange")}) {
          // SortByColumn must succeed for every column; SetSort(-1, false) then clears the sort,
          // so the filter below gives the rows in catalog order.
          ASSERT_TRUE(B.SortByColumn(col, desc));
          B.SetSort(-1, false);
          B.ApplyFilter(search, false);
          const std::vector<const TDnArticle*> before = Shown();
          ASSERT_TRUE(B.SortByColumn(col, desc));
          // The sort is applied to the view just filtered, so the reference gets the same rows in
          // the same order to start from.
          B.ApplySort();
          ASSERT_EQ(Shown(), RefSort(B.Catalog(), before, col, desc, german));
        }
        // From the order of the sort before: ties keep the rows' current order.
        const std::vector<const TDnArticle*> before = Shown();
        // Kurztext in the other direction first, checked too, so the next sort starts from a known
        // order that is not the catalog's.
        ASSERT_TRUE(B.SortByColumn(C::dcKurztext, !desc));
        B.ApplySort();
        const std::vector<const TDnArticle*> byText = Shown();
        ASSERT_EQ(byText, RefSort(B.Catalog(), before, C::dcKurztext, !desc, german));
        ASSERT_TRUE(B.SortByColumn(col, desc));
        B.ApplySort();
        // Rows equal in col must come out in the Kurztext order, because the reference breaks ties
        // by position in byText.
        ASSERT_EQ(Shown(), RefSort(B.Catalog(), byText, col, desc, german));
      }
    }
  }
}

// For each listed column, in both orders, the ranks built with one thread and with two must agree
// entry by entry, and so must Last.
TEST_F(SortKeysTest, KeysMadeOnTwoThreadsRankAsOnOne) {
  Load(Generated(1500, 11));
  for (C col : {C::dcKurztext, C::dcArtNr, C::dcListenpreis, C::dcWGText, C::dcRabatt})
    for (bool german : {false, true}) {
      SCOPED_TRACE(ColumnKey(col).toStdString());
      const TDnColumnRanks one = BuildColumnRanks(B.Catalog(), col, german, 1);
      const TDnColumnRanks two = BuildColumnRanks(B.Catalog(), col, german, 2);
      EXPECT_EQ(one.Rank, two.Rank);
      EXPECT_EQ(one.Last, two.Last);
    }
}

/// The ranks of all articles by \a col as the plain comparison orders them: equal keys share a
/// rank, articles without a value come last.
TDnColumnRanks RefRanks(TDnCatalog& cat, C col, bool german) {
  std::vector<const TDnArticle*> all;
  // The map gives each article its position in cat.Articles, which is the index Rank uses.
  std::unordered_map<const TDnArticle*, size_t> index;  // the articles are kept in blocks
  for (const TDnArticle& a : cat.Articles) {
    index[&a] = all.size();
    all.push_back(&a);
  }
  const std::vector<const TDnArticle*> sorted = RefSort(cat, all, col, false, german);
  // Neighbours are equal when neither comes first between the two of them.
  auto equal = [&](const TDnArticle* x, const TDnArticle* y) {
    const std::vector<const TDnArticle*> pair = {x, y};
    const std::vector<const TDnArticle*> turned = {y, x};
    return RefSort(cat, pair, col, false, german) == pair &&
           RefSort(cat, turned, col, false, german) == turned;
  };
  // Matches the tests compare uses to send a row last: no number for numeric columns, an empty
  // text for the rest.
  auto hasValue = [&](const TDnArticle* a) {
    const QString text = col == C::dcLangtext ? JoinLangtextLines(cat.Langtext(*a))
                                              : CellValue(cat, *a, col, kNumFmtInvariant, false,
                                                          TLangtextMode::lmLineBreaks);
    double n;
    return NumericCols.Has(col) ? RefNumber(text, &n) : !text.isEmpty();
  };
  TDnColumnRanks r;
  r.Rank.assign(size_t(cat.Articles.size()), 0);
  uint32_t rank = 0;
  size_t valued = 0;
  // The walk stops at the first row without a value; the ascending sort puts all of them after the
  // valued ones.
  for (size_t i = 0; i < sorted.size() && hasValue(sorted[i]); ++i, ++valued) {
    if (i > 0 && !equal(sorted[i - 1], sorted[i])) ++rank;
    r.Rank[index.at(sorted[i])] = rank;
  }
  // Last is one past the highest rank, or 0 when no article has a value.
  r.Last = valued == 0 ? 0 : rank + 1;
  for (size_t i = valued; i < sorted.size(); ++i) r.Rank[index.at(sorted[i])] = r.Last;
  return r;
}

/// Record lines of \a n articles whose article numbers and Kurztexte are nearly all distinct
/// (long alike beginnings, umlauts, case), with short Matchcodes that repeat in many spellings
/// and prices in cents and tenths of a cent.
std::vector<QString> GeneratedDistinct(int n, unsigned seed) {
  // Only article lines, with no P, S, R or T records, so only each article's own fields are
  // sorted.
  std::mt19937 rng(seed);
  const std::vector<QString> heads = {
      QStringLiteral("Kupferrohr hart "),  QStringLiteral("KUPFERROHR HART "),
      QStringLiteral("Kupferrohr weich "), QStringLiteral("\u00DCbergangsst\u00FCck "),
      QStringLiteral("Ubergangsstuck "),   QStringLiteral("Ma\u00DFband "),
      QStringLiteral("Massband "),         QStringLiteral("Rohr"),
      QStringLiteral("\u0100x ")};
  const std::vector<QString> codes = {
      QStringLiteral("MASSE"),      QStringLiteral("masse"),  QStringLiteral("Ma\u00DFe"),
      QStringLiteral("M\u00C4"),    QStringLiteral("MA"),     QStringLiteral("ma"),
      QStringLiteral("A"),          QStringLiteral("\u00E4"), QString(),
      QStringLiteral("Stra\u1E9Ee")};
  std::vector<QString> lines;
  for (int i = 0; i < n; ++i) {
    // One draw per article feeds the number, text and variant below, so these vary together.
    const int r = std::uniform_int_distribution<int>(0, 999999)(rng);
    QStringList f(24);
    f[0] = QStringLiteral("A");
    f[1] = QStringLiteral("N");
    // Distinct numbers, alike in their first eight characters in runs.
    f[2] = i % 3 == 0 ? QStringLiteral("HO%1").arg(i * 1000 + r % 1000, 8, 10, QLatin1Char('0'))
                      : QStringLiteral("%1.%2")
                            .arg(i / 1000, 3, 10, QLatin1Char('0'))
                            .arg(i % 1000, 3, 10, QLatin1Char('0'));
    // The number from r and i % 7 after each head keep most texts distinct, while the heads differ
    // only in case, umlauts or ß.
    f[3] = Pick(rng, heads) + QString::number(r % 5000) + QStringLiteral(" x ") +
           QString::number(i % 7);
    f[4] = i % 4 == 0 ? QStringLiteral("Ausf\u00FChrung %1").arg(r % 3) : QString();
    f[5] = QStringLiteral("Stk");
    f[6] = QStringLiteral("1");
    const int cents = std::uniform_int_distribution<int>(0, 99999)(rng);
    // Every fifth article gets tenths of a cent, e.g. cents 12345 gives "12,345"; of the rest,
    // every seventh has no price and the others have two places, e.g. "123,45". Multiples of 35
    // fall in the first branch.
    f[8] =
        i % 5 == 0
            ? QStringLiteral("%1,%2").arg(cents / 1000).arg(cents % 1000, 3, 10, QLatin1Char('0'))
        : i % 7 == 0
            ? QString()
            : QStringLiteral("%1,%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    // The Matchcodes repeat a lot, and one of the ten picks is empty.
    f[12] = Pick(rng, codes);
    lines.push_back(f.join(QLatin1Char(';')));
  }
  return lines;
}

TEST_F(SortKeysTest, ManyDistinctKeysRankAsThePlainComparison) {
  // More distinct keys than one thread looks up, and than are sorted byte by byte.
  Load(GeneratedDistinct(70000, 3));
  // All 70000 lines must have become articles before the ranks are compared.
  ASSERT_EQ(B.Catalog().Articles.size(), 70000);
  for (C col : {C::dcArtNr, C::dcKurztext, C::dcMatchcode, C::dcListenpreis})
    for (bool german : {false, true}) {
      // RefSort ignores German order for numeric columns, so one pass is enough for them.
      if (german && NumericCols.Has(col)) continue;
      SCOPED_TRACE(ColumnKey(col).toStdString() + (german ? " German" : ""));
      const TDnColumnRanks ref = RefRanks(B.Catalog(), col, german);
      for (int threads : {1, 2}) {
        const TDnColumnRanks r = BuildColumnRanks(B.Catalog(), col, german, threads);
        EXPECT_EQ(r.Last, ref.Last) << threads << " threads";
        // EXPECT_TRUE on == avoids printing two vectors of 70000 entries when they differ.
        EXPECT_TRUE(r.Rank == ref.Rank) << threads << " threads";
      }
    }
}

// The fast price key must equal the number read back from the invariant price text: both must
// agree on whether there is a value, and the doubles must match bit for bit, so 0 and -0.0 and
// neighbouring doubles are told apart.
TEST(SortNumbersTest, PriceValueIsTheCellReadBack) {
  // Hand-picked values at rounding edges (2.675, 1.005, 4.345), subnormals, the largest double and
  // numbers at the limit of double precision.
  std::vector<double> values = {0,
                                -0.0,
                                0.1,
                                0.01,
                                0.001,
                                0.0001,
                                0.00001,
                                2.675,
                                1.005,
                                1.0049999,
                                19.99,
                                -19.99,
                                1e-300,
                                5e-324,
                                1e15,
                                1e15 + 0.25,
                                123456.7891,
                                1e70,
                                -1e70,
                                1.8e306,
                                1.7976931348623157e308,
                                0.30000000000000004,
                                9007199254740993.0,
                                90071992547409.93,
                                4.35,
                                4.345,
                                4.3449999999,
                                1234567890123.45};
  std::mt19937_64 rng(17);
  for (int i = 0; i < 20000; ++i) {
    // Each of the 20000 draws adds four values: cents, hundredths of a cent, thousandths plus
    // 1e-9, and an arbitrary 64-bit pattern, which can be NaN, infinite or subnormal.
    const int64_t k = std::uniform_int_distribution<int64_t>(-100000000, 100000000)(rng);
    values.push_back(double(k) / 100);
    values.push_back(double(k) / 10000);
    values.push_back(double(k) / 1000 + 1e-9);
    values.push_back(std::bit_cast<double>(rng()));
  }
  for (double v : values) {
    double fast = 0, slow = 0;
    const bool hasFast = PriceSortValue(v, &fast);
    const bool hasSlow = SortNumber(FormatPrice(v, kNumFmtInvariant), &slow);
    // << v prints the value that failed.
    ASSERT_EQ(hasFast, hasSlow) << v;
    if (hasSlow) {
      ASSERT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(slow)) << v;
    }
  }
}

TEST_F(SortKeysTest, GermanOrderPutsUmlautsWithTheirBaseLetters) {
  // A hex escape takes every hex digit that follows it, so the "e" after \x9F and \x9E is a
  // separate literal that ends the escape.
  const std::vector<const char*> texts = {"Zange",
                                          "\xC3\x84pfel",
                                          "Apfel",
                                          "Ma\xC3\x9F"
                                          "e",
                                          "",
                                          "Masse",
                                          "apfel",
                                          "M\xC3\xBCller",
                                          "Muller",
                                          "\xC3\x84rmel",
                                          "Stra\xE1\xBA\x9E"
                                          "e",
                                          "Strasse"};
  std::vector<QString> lines;
  // Rows are numbered from 1 in the order of texts; that number is the tie-break the expected
  // lists show.
  for (size_t i = 0; i < texts.size(); ++i)
    lines.push_back(
        QStringLiteral("A;N;%1;%2;;Stk;1;1;1").arg(i + 1).arg(QString::fromUtf8(texts[i])));
  Load(lines);
  auto names = [&] {
    QStringList out;
    for (const TDnArticle* a : B.View()) out << B.Catalog().Str(a->Kurztext1);
    return out;
  };
  auto list = [](std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << QString::fromUtf8(s);
    return out;
  };
  // With German order, "Apfel" (row 3), "apfel" (row 7) and "Äpfel" (row 2) all fold to "APFEL";
  // the ASCII-capitalised text puts both "APFEL" before "ÄPFEL", and the row number puts row 3
  // before row 7.
  B.SetGermanOrder(true);
  ASSERT_TRUE(B.SortByColumn(C::dcKurztext1, false));
  // An empty search rebuilds the view of all rows in the sort just set.
  B.ApplyFilter(QString(), false);
  // Equal when folded: in the usual order ("A" before "Ä", "ss" before "ß"), then by row.
  EXPECT_EQ(names(), list({"Apfel", "apfel", "\xC3\x84pfel", "\xC3\x84rmel", "Masse",
                           "Ma\xC3\x9F"
                           "e",
                           "Muller", "M\xC3\xBCller", "Strasse",
                           "Stra\xE1\xBA\x9E"
                           "e",
                           "Zange", ""}));
  // Descending turns the text comparison but not the row tie-break, so "Apfel" still comes before
  // "apfel", and the empty text stays last.
  ASSERT_TRUE(B.SortByColumn(C::dcKurztext1, true));
  B.ApplyFilter(QString(), false);
  EXPECT_EQ(names(), list({"Zange",
                           "Stra\xE1\xBA\x9E"
                           "e",
                           "Strasse", "M\xC3\xBCller", "Muller",
                           "Ma\xC3\x9F"
                           "e",
                           "Masse", "\xC3\x84rmel", "\xC3\x84pfel", "Apfel", "apfel", ""}));
  // Off again: "Ä" after "Z", as the table always sorted.
  B.SetGermanOrder(false);
  // Without German order only the ASCII-capitalised text counts: "MASSE" comes before "MAßE"
  // because 'S' is below 'ß', and every text starting with "Ä" comes after "Zange".
  ASSERT_TRUE(B.SortByColumn(C::dcKurztext1, false));
  B.ApplyFilter(QString(), false);
  EXPECT_EQ(names().first(4), list({"Apfel", "apfel", "Masse",
                                    "Ma\xC3\x9F"
                                    "e"}));
  // Only the first four and the last four of the twelve names are checked; mid(8) is the last
  // four.
  EXPECT_EQ(names().mid(8), list({"Zange", "\xC3\x84pfel", "\xC3\x84rmel", ""}));
}

TEST_F(SortKeysTest, FilterFindsWhatThePlainSearchFinds) {
  // With both folding settings and with and without Langtext, the view after each search must
  // equal the plain filter's result in catalog order.
  Load(Generated(3000, 5));
  const QStringList searches = {
      QStringLiteral("rohr"), QStringLiteral("ROHR 15"), QStringLiteral("m\u00FCller"),
      QStringLiteral("mueller"), QStringLiteral("aussen"), QStringLiteral("au\u00DFen"),
      QStringLiteral("weiss"), QStringLiteral("\u00C4pfel"), QStringLiteral("\u20AC"),
      QStringLiteral("\u0100x zange"), QStringLiteral("kunststoff"),
      QStringLiteral("installation zange"), QStringLiteral("gr\u00F6ssen"),
      QStringLiteral("zubehoer"), QStringLiteral("strasse"), QStringLiteral("x"),
      QStringLiteral("kupferrohr nach din en 1057, hart, blank, in stangen zu"),
      // Words that end a text: the last place a word can start.
      QStringLiteral("kunstrohr"), QStringLiteral("heizung"),
      QStringLiteral("au\u00DFenh\u00FClse"), QStringLiteral("aussenhuelse"),
      QStringLiteral("nichtda")};
  for (bool folded : {false, true})
    for (bool lang : {false, true}) {
      // Folding is set before the searches, so every ApplyFilter in the loop uses it.
      B.SetSearchFolding(folded);
      for (const QString& s : searches) {
        SCOPED_TRACE(s.toStdString() + (lang ? " (Langtext)" : "") + (folded ? " folded" : ""));
        B.ApplyFilter(s, lang);
        EXPECT_EQ(Shown(), RefFilter(B.Catalog(), s, lang, folded));
      }
    }
}

TEST_F(SortKeysTest, FoldedSearchFindsBothSpellings) {
  // A small catalog where each word has one spelling with ß or an umlaut and one without; only
  // with folding does one search find both. Article 4 has H1 in its eleventh field, the key of the
  // S record "Zubehör".
  Load({QStringLiteral("A;N;1;Au\u00DFendurchmesser 15;;Stk;1;1;1"),
        QStringLiteral("A;N;2;Aussendurchmesser 18;;Stk;1;1;1"),
        QStringLiteral("A;N;3;Kappe wei\u00DF;;Stk;1;1;1"),
        QStringLiteral("A;N;4;\u00DCbergang;;Stk;1;1;1;;H1"),
        QStringLiteral("A;N;5;Uebergang;;Stk;1;1;1"), QStringLiteral("S;H1;;Zubeh\u00F6r")});
  struct TCase {
    QString Search;
    bool Folded;
    std::vector<int> Rows;  // article numbers
  };
  // Unfolded, "weiss" misses "weiß" and "zubehoer" misses "Zubehör"; folded, "UEBERGANG" finds
  // "Übergang" and "Uebergang" alike.
  const std::vector<TCase> cases = {
      {QStringLiteral("aussendurchmesser"), false, {2}},
      {QStringLiteral("aussendurchmesser"), true, {1, 2}},
      {QStringLiteral("au\u00DFendurchmesser 15"), true, {1}},
      {QStringLiteral("weiss"), true, {3}},
      {QStringLiteral("weiss"), false, {}},
      {QStringLiteral("\u00FCbergang"), true, {4, 5}},
      {QStringLiteral("UEBERGANG"), true, {4, 5}},
      {QStringLiteral("\u00DCbergang"), false, {4}},
      // The shared fields (goods group names) too.
      {QStringLiteral("zubehoer"), true, {4}},
      {QStringLiteral("zubehoer"), false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Search.toStdString() + (c.Folded ? " folded" : ""));
    B.SetSearchFolding(c.Folded);
    B.ApplyFilter(c.Search, false);
    std::vector<int> rows;
    // Rows are read back as their article numbers, which were written as 1 to 5.
    for (const TDnArticle* a : B.View()) rows.push_back(B.Catalog().Str(a->ArtNr).toInt());
    EXPECT_EQ(rows, c.Rows);
  }
}

}  // namespace
