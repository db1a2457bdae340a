// SPDX-License-Identifier: MIT
#include "logic/DnBrowser.h"

#include <QDir>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "infra/DnParallel.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

QString AsciiLower(QStringView s) {
  QString out = s.toString();
  for (QChar& c : out)
    if (c >= u'A' && c <= u'Z') c = QChar(char16_t(c.unicode() + 32));
  return out;
}

// --- TDnBrowser ------------------------------------------------------------------------------

void TDnBrowser::TakeLoad(TDnLoadResult&& r) {
  FView.clear();
  FCat = std::move(r.Cat);
  FSearch = std::move(r.Texts);
  FSearchLang = TDnSearchTexts();
  FHaveSearchLang = false;
  FWithData = r.WithData;
  FSortCol = -1;
}

void TDnBrowser::BuildColumns(const QString& gridCols) {
  TDnCols chosen;
  if (!gridCols.isEmpty())
    for (QStringView part : QStringView(gridCols).split(u',')) {
      TDnCol c;
      if (TryParseColumnKey(part, &c)) chosen.Include(c);
    }
  if (!chosen.Intersects(FWithData)) {
    chosen = DefaultTableCols;
    if (!FWithData.Has(TDnCol::dcWG)) {
      chosen.Include(TDnCol::dcHWG);
      chosen.Include(TDnCol::dcHWGText);
    }
  }
  FGridCols.clear();
  FChooserEntries.clear();
  for (int i = 0; i < kDnColCount; ++i) {
    const TDnCol c = TDnCol(i);
    if (!FWithData.Has(c)) continue;
    if (chosen.Has(c)) FGridCols.push_back(c);
    FChooserEntries.push_back(TDnColumnEntry{c, LongName(c), chosen.Has(c)});
  }
}

void TDnBrowser::ShowAllColumns() {
  FGridCols.clear();
  for (int i = 0; i < kDnColCount; ++i) FGridCols.push_back(TDnCol(i));
  FSortCol = -1;
}

bool TDnBrowser::ToggleColumn(int entry, QString* newGridCols) {
  if (entry < 0 || size_t(entry) >= FChooserEntries.size()) return false;
  std::vector<TDnCol> keys;
  for (size_t i = 0; i < FChooserEntries.size(); ++i) {
    const bool checked = int(i) == entry ? !FChooserEntries[i].Checked : FChooserEntries[i].Checked;
    if (checked) keys.push_back(FChooserEntries[i].Col);
  }
  if (keys.empty()) return false;
  *newGridCols = ColumnKeys(keys);
  FSortCol = -1;
  BuildColumns(*newGridCols);
  ApplySort();
  return true;
}

namespace {

/// Whole text as a decimal number with a point: optional sign, digits, optional fraction and
/// exponent.
bool ReadInvariantNumber(QStringView text, double* out) {
  // Prices near the limits of a double are written in full: over 300 digits.
  QStringView s = TrimView(text);
  if (s.isEmpty() || s.size() > 1000) return false;
  std::string buf;
  buf.reserve(size_t(s.size()));
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' ||
          u == u'E'))
      return false;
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

// Filter and sort run on two threads from this many articles on.
constexpr qsizetype kParallelMin = 200000;

struct TKey {
  QString S;
  double N = 0;
  bool HasN = false;
  const TDnArticle* A = nullptr;
  qsizetype Idx = 0;
};

}  // namespace

int CompareSortNumbers(double a, double b) {
  const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  if (std::fabs(a - b) <= tol) return 0;
  return a < b ? -1 : 1;
}

void TDnBrowser::ApplyFilter(const QString& search, bool inLangtext,
                             const std::function<void()>& beforeLongTexts) {
  if (!FCat) return;
  FLastSearch = TrimView(search).toString();
  const QString query = AsciiLower(FLastSearch);
  QStringList words;
  for (QStringView w : QStringView(query).split(u' ', Qt::SkipEmptyParts)) words << w.toString();
  const TDnSearchTexts* texts = &FSearch;
  if (inLangtext && !words.isEmpty()) {
    if (!FHaveSearchLang) {
      if (beforeLongTexts) beforeLongTexts();
      TDnSearchTexts lang;
      lang.ReserveFor(FCat->Articles.size());
      QString buf;
      for (qsizetype i = 0; i < FCat->Articles.size(); ++i) {
        buf = FSearch.At(i);
        buf += QChar(char16_t(1));
        buf += AsciiLower(FCat->Langtext(FCat->Articles[i]));
        lang.Append(buf);
      }
      FSearchLang = std::move(lang);
      FHaveSearchLang = true;
    }
    texts = &FSearchLang;
  }
  std::vector<TDnSearchWord> prepared;
  for (const QString& w : words) prepared.push_back(texts->Word(w));
  FView.clear();
  const qsizetype n = FCat->Articles.size();
  if (words.isEmpty()) {
    FView.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) FView.push_back(&FCat->Articles[i]);
    ApplySort();
    return;
  }
  auto match = [&](qsizetype from, qsizetype to, std::vector<const TDnArticle*>& out) {
    for (qsizetype i = from; i < to; ++i) {
      bool all = true;
      for (size_t w = 0; w < prepared.size() && all; ++w) all = texts->Contains(i, prepared[w]);
      if (all) out.push_back(&FCat->Articles[i]);
    }
  };
  // The texts are only read here: large catalogs are searched in two halves at once.
  std::vector<const TDnArticle*> second;
  DnSplitRange(n, DnPartsFor(n, kParallelMin), [&](qsizetype from, qsizetype to, int part) {
    match(from, to, part == 0 ? FView : second);
  });
  FView.insert(FView.end(), second.begin(), second.end());
  ApplySort();
}

void TDnBrowser::ApplySort() {
  if (!FCat || FSortCol < 0 || size_t(FSortCol) >= FGridCols.size()) return;
  const TDnCol col = FGridCols[size_t(FSortCol)];
  const bool num = NumericCols.Has(col);
  const bool desc = FSortDesc;
  const size_t n = FView.size();
  std::vector<TKey> keys(n);
  auto makeKeys = [&](qsizetype from, qsizetype to, int) {
    for (qsizetype i = from; i < to; ++i) {
      TKey& k = keys[size_t(i)];
      k.A = FView[size_t(i)];
      k.Idx = i;
      QString text = col == TDnCol::dcLangtext ? JoinLangtextLines(FCat->Langtext(*k.A))
                                               : CellValue(*FCat, *k.A, col, kNumFmtInvariant,
                                                           false, TLangtextMode::lmLineBreaks);
      if (num) {
        text.remove(QStringLiteral(" %"));
        text.remove(QStringLiteral("x "));
        text.remove(QLatin1Char('+'));
        k.HasN = ReadInvariantNumber(text, &k.N);
        if (!k.HasN) k.N = 0;
      } else {
        // Folded once here, so that comparing is a plain ordinal comparison.
        for (QChar& c : text)
          if (c >= u'a' && c <= u'z') c = QChar(char16_t(c.unicode() - 32));
        k.S = std::move(text);
      }
    }
  };
  // The Langtext fills the catalog's cache on first use: only one thread may ask for it.
  if (col == TDnCol::dcLangtext)
    makeKeys(0, qsizetype(n), 0);
  else
    DnSplitRange(qsizetype(n), DnPartsFor(qsizetype(n), kParallelMin), makeKeys);

  auto compare = [num, desc](const TKey& a, const TKey& b) {
    int c;
    if (num) {
      if (a.HasN != b.HasN) return a.HasN ? -1 : 1;
      c = CompareSortNumbers(a.N, b.N);
    } else {
      if (a.S.isEmpty() != b.S.isEmpty()) return a.S.isEmpty() ? 1 : -1;
      c = QtPrivate::compareStrings(QStringView(a.S), QStringView(b.S), Qt::CaseSensitive);
      c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (desc) c = -c;
    if (c != 0) return c;
    return a.Idx < b.Idx ? -1 : (a.Idx > b.Idx ? 1 : 0);
  };
  auto less = [&](uint32_t x, uint32_t y) { return compare(keys[x], keys[y]) < 0; };
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
  // Merge sorts stay memory-safe even where the tolerance makes the comparison intransitive;
  // the halves are sorted at once and then merged.
  const int parts = DnPartsFor(qsizetype(n), kParallelMin);
  DnSplitRange(qsizetype(n), parts, [&](qsizetype from, qsizetype to, int) {
    std::stable_sort(order.begin() + from, order.begin() + to, less);
  });
  if (parts == 2) {
    const qsizetype half = qsizetype(n / 2);
    std::vector<uint32_t> merged(n);
    std::merge(order.begin(), order.begin() + half, order.begin() + half, order.end(),
               merged.begin(), less);
    order.swap(merged);
  }
  for (size_t i = 0; i < n; ++i) FView[i] = keys[order[i]].A;
}

void TDnBrowser::HeaderClick(int col, const QString& search, bool inLangtext,
                             const std::function<void()>& beforeLongTexts) {
  if (!FCat || col < 0 || size_t(col) >= FGridCols.size()) return;
  if (col == FSortCol) {
    FSortDesc = !FSortDesc;
  } else {
    FSortCol = col;
    FSortDesc = false;
  }
  ApplyFilter(search, inLangtext, beforeLongTexts);
}

void TDnBrowser::SetSort(int col, bool desc) {
  FSortCol = col;
  FSortDesc = desc;
}

bool TDnBrowser::SortByColumn(TDnCol c, bool desc) {
  const auto it = std::find(FGridCols.begin(), FGridCols.end(), c);
  if (it == FGridCols.end()) return false;
  SetSort(int(it - FGridCols.begin()), desc);
  return true;
}

bool TDnBrowser::IsFiltered() const {
  return FCat && qsizetype(FView.size()) < FCat->Articles.size();
}

const TDnArticle* TDnBrowser::ArticleAt(qsizetype row) const {
  return row >= 0 && size_t(row) < FView.size() ? FView[size_t(row)] : nullptr;
}

QString TDnBrowser::CellText(int col, qsizetype row) {
  const TDnArticle* a = ArticleAt(row);
  if (!a || col < 0 || size_t(col) >= FGridCols.size()) return QString();
  const TDnCol c = FGridCols[size_t(col)];
  if (c == TDnCol::dcLangtext) return JoinLangtextLines(FCat->Langtext(*a));
  return CellValue(*FCat, *a, c, kNumFmtDE, false, TLangtextMode::lmLineBreaks);
}

TDnDetailTexts TDnBrowser::Detail(qsizetype row) {
  const TDnArticle* a = ArticleAt(row);
  return a ? DetailTexts(*FCat, a) : TDnDetailTexts();
}

QString TDnBrowser::HeaderText(int col) const {
  if (col < 0 || size_t(col) >= FGridCols.size()) return QString();
  QString s = ShortName(FGridCols[size_t(col)]);
  if (col == FSortCol) s += FSortDesc ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
  return s;
}

bool TDnBrowser::IsNumericColumn(int col) const {
  return col >= 0 && size_t(col) < FGridCols.size() && NumericCols.Has(FGridCols[size_t(col)]);
}

QString TDnBrowser::ArticleNumber(qsizetype row) const {
  if (!FCat || row < 0 || row >= RowCount()) return QString();
  return FCat->Str(FView[size_t(row)]->ArtNr);
}

QString TDnBrowser::StatusText() const {
  if (!FCat) return QString();
  const qsizetype all = FCat->Articles.size();
  if (IsFiltered())
    // Joined, not filled in with arg(): a "%1" in the search stays as it is.
    return GroupedCount(qsizetype(FView.size())) + QStringLiteral(" von ") +
           CountText(all, QStringLiteral("Artikel"), QStringLiteral("Artikeln")) +
           QStringLiteral(" angezeigt (Suche: \u201E") + FLastSearch + QStringLiteral("\u201C)");
  return GroupedCount(all) + QStringLiteral(" Artikel");
}

QString TDnBrowser::CaptionText() const {
  return FCat ? CaptionLine(*FCat) : QStringLiteral("Tessaro");
}
