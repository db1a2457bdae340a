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

// Copies the text and adds 32 only to code units in A–Z, so other letters stay as they are; for
// example "ÄB12" becomes "Äb12". Search words and search texts are both lowered this way, so they
// compare alike.
QString AsciiLower(QStringView s) {
  QString out = s.toString();
  for (QChar& c : out)
    if (c >= u'A' && c <= u'Z') c = QChar(char16_t(c.unicode() + 32));
  return out;
}

// --- TDnBrowser ------------------------------------------------------------------------------

void TDnBrowser::TakeLoad(TDnLoadResult&& r) {
  // The load's room for the view, where it brings some: filled on its thread, so the pages
  // are there already.
  if (!r.ViewRows.empty()) FViewIdx = std::move(r.ViewRows);
  FView.clear();
  // clear() keeps the capacity, including any capacity just taken over from the load's ViewRows.
  // The next ApplyFilter then fills memory that is already mapped.
  FViewIdx.clear();
  FInfo = std::move(r.Info);
  // The cached sort ranks belong to the old catalog, so they are dropped before the new catalog
  // replaces it.
  FRanks.Clear();
  FCat = std::move(r.Cat);
  FSearch = std::move(r.Texts);
  FSearchLang = TDnSearchTexts();
  FHaveSearchLang = false;
  FWithData = r.WithData;
  // Only the column is reset. FSortDesc keeps its value, and a later SetSort or HeaderClick sets
  // both.
  FSortCol = -1;
}

// Unknown keys in the comma list are skipped. If none of the listed columns has data, the default
// set is used instead, plus HWG and its text when the catalog has no WG data.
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
  // The table follows column order, not the order of the stored list. FSortCol is left as an
  // index, so after a rebuild it may name a different column, or none if it is now past the end.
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
  // The clicked entry counts with its check flipped. All other entries keep their state.
  if (entry < 0 || size_t(entry) >= FChooserEntries.size()) return false;
  std::vector<TDnCol> keys;
  for (size_t i = 0; i < FChooserEntries.size(); ++i) {
    const bool checked = int(i) == entry ? !FChooserEntries[i].Checked : FChooserEntries[i].Checked;
    if (checked) keys.push_back(FChooserEntries[i].Col);
  }
  if (keys.empty()) return false;
  *newGridCols = ColumnKeys(keys);
  // With FSortCol at -1, ApplySort returns at once, so the rows keep their current order.
  FSortCol = -1;
  BuildColumns(*newGridCols);
  ApplySort();
  return true;
}

namespace {

// Filter runs on two threads from this many articles on.
constexpr qsizetype kParallelMin = 200000;

}  // namespace

void TDnBrowser::ApplyFilter(const QString& search, bool inLangtext,
                             const std::function<void()>& beforeLongTexts) {
  if (!FCat) return;
  // The search is trimmed, lowered and split at spaces, with empty parts dropped. For example, "
  // Rohr  DN50 " gives the words "rohr" and "dn50".
  FLastSearch = TrimView(search).toString();
  const QString query = AsciiLower(FLastSearch);
  QStringList words;
  for (QStringView w : QStringView(query).split(u' ', Qt::SkipEmptyParts)) words << w.toString();
  const TDnSearchTexts* texts = &FSearch;
  // The long-text texts are built at most once per load. Each entry is the short search text, code
  // unit 1, and then the lowered long text of that article.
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
  const bool folded = FSearchFolding && !words.isEmpty();
  if (folded) {
    // The texts in the folded spelling are prepared on the first search that needs them.
    TDnSearchTexts& t = texts == &FSearch ? FSearch : FSearchLang;
    // The folded spelling is prepared separately for each text set, and only once the first folded
    // search reaches it.
    if (!t.HasFolded()) t.BuildFolded();
  }
  std::vector<TDnSearchWord> prepared;
  for (const QString& w : words)
    prepared.push_back(texts->Word(folded ? FoldSpelling(w) : w, folded));
  FViewIdx.clear();
  const qsizetype n = FCat->Articles.size();
  // An empty search keeps every article, in catalog order 0, 1, 2, ….
  if (words.isEmpty()) {
    FViewIdx.resize(size_t(n));
    for (qsizetype i = 0; i < n; ++i) FViewIdx[size_t(i)] = uint32_t(i);
  } else {
    // The texts are only read here: large catalogs are searched in two halves at once.
    std::vector<uint32_t> second;
    // DnPartsFor decides from kParallelMin whether one or two parts run. Part 0 writes into
    // FViewIdx and part 1 into a separate vector, so the two never share a vector. Part 1's
    // matches are appended afterwards.
    DnSplitRange(n, DnPartsFor(n, kParallelMin), [&](qsizetype from, qsizetype to, int part) {
      texts->Match(from, to, prepared, part == 0 ? FViewIdx : second);
    });
    FViewIdx.insert(FViewIdx.end(), second.begin(), second.end());
  }
  // The sort points the view at the articles itself.
  if (!IsSorted()) SyncView();
  ApplySort();
}

bool TDnBrowser::IsSorted() const {
  // FSortCol can be past the end after a column rebuild. It then counts as no sort.
  return FCat && FSortCol >= 0 && size_t(FSortCol) < FGridCols.size();
}

void TDnBrowser::ApplySort() {
  if (!IsSorted()) return;
  // FRanks.For gives the ranks for this column and order, and FRanks keeps them for later sorts
  // until the next load.
  const TDnColumnRanks& ranks = FRanks.For(*FCat, FGridCols[size_t(FSortCol)], FGermanOrder);
  FRanks.Sort(ranks, FSortDesc, FViewIdx);
  SyncView();
}

void TDnBrowser::SyncView() {
  FView.resize(FViewIdx.size());
  // The pointers point into FCat->Articles. They stay valid only while this catalog is held.
  for (size_t i = 0; i < FViewIdx.size(); ++i) FView[i] = &FCat->Articles[FViewIdx[i]];
}

void TDnBrowser::SetGermanOrder(bool on) { FGermanOrder = on; }

void TDnBrowser::SetSearchFolding(bool on) { FSearchFolding = on; }

void TDnBrowser::HeaderClick(int col, const QString& search, bool inLangtext,
                             const std::function<void()>& beforeLongTexts) {
  if (!FCat || col < 0 || size_t(col) >= FGridCols.size()) return;
  // A second click on the same column turns its direction. A click on another column sorts it
  // ascending. The view is then rebuilt from catalog order and sorted, so equal rows show in
  // catalog order.
  if (col == FSortCol) {
    FSortDesc = !FSortDesc;
  } else {
    FSortCol = col;
    FSortDesc = false;
  }
  ApplyFilter(search, inLangtext, beforeLongTexts);
}

void TDnBrowser::SetSort(int col, bool desc) {
  // There is no range check here. IsSorted ignores an index outside the table.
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
  // This compares counts only. A search that matches every article therefore counts as not
  // filtered.
  return FCat && qsizetype(FView.size()) < FCat->Articles.size();
}

const TDnArticle* TDnBrowser::ArticleAt(qsizetype row) const {
  return row >= 0 && size_t(row) < FView.size() ? FView[size_t(row)] : nullptr;
}

QString TDnBrowser::CellText(int col, qsizetype row) {
  const TDnArticle* a = ArticleAt(row);
  if (!a || col < 0 || size_t(col) >= FGridCols.size()) return QString();
  const TDnCol c = FGridCols[size_t(col)];
  // Long text is joined onto one line. Every other column goes through CellValue with German
  // number format.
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
  // ▼ (U+25BC) marks a descending sort and ▲ (U+25B2) an ascending one.
  if (col == FSortCol) s += FSortDesc ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
  return s;
}

bool TDnBrowser::IsNumericColumn(int col) const {
  return col >= 0 && size_t(col) < FGridCols.size() && NumericCols.Has(FGridCols[size_t(col)]);
}

QString TDnBrowser::ArticleNumber(qsizetype row) const {
  // The row is checked against the view, and the number is read through the catalog.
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
  // Shown when no search narrows the view, as in "<count> Artikel".
  return GroupedCount(all) + QStringLiteral(" Artikel");
}

QString TDnBrowser::CaptionText() const {
  // Without a loaded catalog, the caption is the plain program name.
  return FCat ? CaptionLine(*FCat) : QStringLiteral("Tessaro");
}
