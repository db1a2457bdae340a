// SPDX-License-Identifier: MIT
// The window's comparison table: selector, search, sort, cells, status and detail texts.
#include "logic/DnCompareView.h"

#include <algorithm>

#include "export/DnNumbers.h"
#include "logic/DnBrowser.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

// The same order as the cases of CmpShowFilter's switch: all, changed, new, removed, price
// changes.
QStringList CmpShowTexts() {
  return {QStringLiteral("alle"), QStringLiteral("ge\u00E4ndert"), QStringLiteral("neu"),
          QStringLiteral("entfernt"), QStringLiteral("Preis\u00E4nderungen")};
}

// Starts from the default filter: new, removed, and changed for any field or a rename, but no
// unchanged rows.
TDnCmpFilter CmpShowFilter(TDnCmpShow show) {
  TDnCmpFilter f;
  switch (show) {
    case TDnCmpShow::shAll:
      f.Unchanged = true;
      break;
    case TDnCmpShow::shChanged:
      f.New = f.Removed = false;
      break;
    case TDnCmpShow::shNew:
      // With no fields and no renames, no changed row can pass, so only new rows remain.
      f.Removed = f.Renamed = false;
      f.ChangedFields = 0;
      break;
    case TDnCmpShow::shRemoved:
      f.New = f.Renamed = false;
      f.ChangedFields = 0;
      break;
    case TDnCmpShow::shPrices:
      f = TDnCmpFilter::PriceChanges();
      break;
  }
  return f;
}

// Compares without touching the view, so it can run apart from it with a cancel flag. The
// comparison keeps pointers into *p.Older.Cat, and Start moves Older and Cmp into the view
// together.
TDnPreparedCompare TDnCompareView::Prepare(TDnCatalog& newer, TDnLoadResult&& older,
                                           const QString& olderName,
                                           const std::atomic<bool>* cancel) {
  TDnPreparedCompare p;
  p.Older = std::move(older);
  p.OlderName = olderName;
  p.Cmp.Compare(*p.Older.Cat, newer, cancel);
  return p;
}

void TDnCompareView::Start(TDnBrowser* browser, TDnPreparedCompare&& prepared) {
  // Drops any previous comparison first. FView stays empty until the caller runs ApplyFilter.
  Stop();
  FOlder = std::move(prepared.Older);
  FOlderName = prepared.OlderName;
  FOlderFiles = std::move(prepared.OlderFiles);
  FCmp = std::move(prepared.Cmp);
  FBrowser = browser;
  FShow = TDnCmpShow::shAll;
  FSortCol = -1;
  FSortDesc = false;
}

void TDnCompareView::Stop() {
  // FView points into FCmp's rows and FCmp into the older catalog, so they are released in that
  // order.
  FView.clear();
  FCmp = TDnComparison();
  FOlder = TDnLoadResult();
  FOlderFiles.clear();
  FBrowser = nullptr;
}

TDnCatalog& TDnCompareView::CatalogOf(const TDnCmpRow& r) const {
  // A row with a newer article is shown from the newer catalog; a removed row is shown from the
  // older one.
  return r.New ? FCmp.NewCatalog() : FCmp.OldCatalog();
}

void TDnCompareView::ApplyFilter(const QString& search, bool inLangtext,
                                 const std::function<void()>& beforeLongTexts) {
  FView.clear();
  if (!IsActive()) return;
  // Trimmed, ASCII-lowercased and split at spaces. A row matches only when it contains every word.
  const QString query = AsciiLower(TrimView(search).toString());
  QStringList words;
  for (QStringView w : QStringView(query).split(u' ', Qt::SkipEmptyParts)) words << w.toString();
  // The browser builds the newer catalog's Langtext search texts on its first such search.
  if (inLangtext && !words.isEmpty() && FBrowser->LongTextSearchTexts().size() == 0)
    FBrowser->ApplyFilter(search, true, beforeLongTexts);
  const TDnSearchTexts& newTexts =
      inLangtext ? FBrowser->LongTextSearchTexts() : FBrowser->SearchTexts();
  // Each word is looked up once per side here, not once per row.
  std::vector<TDnSearchWord> newWords, oldWords;
  for (const QString& w : words) {
    newWords.push_back(newTexts.Word(w));
    oldWords.push_back(FOlder.Texts.Word(w));
  }
  const TDnCmpFilter filter = CmpShowFilter(FShow);
  const std::vector<TDnCmpRow>& rows = FCmp.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const TDnCmpRow& r = rows[i];
    if (!filter.Selects(r)) continue;
    bool all = true;
    if (!words.isEmpty()) {
      // The search texts are indexed by catalog position. For a row with a newer article that is
      // its row index; for a removed row it is the older catalog's index.
      const qsizetype at = FCmp.CatalogIndex(i);
      if (r.New) {
        for (qsizetype w = 0; w < words.size() && all; ++w)
          all = newTexts.Contains(at, newWords[size_t(w)]);
      } else {
        // Removed articles are few: their Langtexte are looked at directly.
        QString lang;
        if (inLangtext) lang = AsciiLower(FCmp.OldCatalog().Langtext(*r.Old));
        // A word counts as found in the older search texts, or, when searching Langtexte, as a
        // substring of the lowercased Langtext.
        for (qsizetype w = 0; w < words.size() && all; ++w)
          all = FOlder.Texts.Contains(at, oldWords[size_t(w)]) ||
                (inLangtext && lang.contains(words[w]));
      }
    }
    if (all) FView.push_back(&r);
  }
  // Filtering rebuilds FView in comparison order, so the sort is applied again after every filter.
  Sort();
}

void TDnCompareView::HeaderClick(int col, const QString& search, bool inLangtext,
                                 const std::function<void()>& beforeLongTexts) {
  if (col < 0 || col >= ColumnCount()) return;
  // Clicking the sorted column again flips the direction; another column starts ascending.
  if (col == FSortCol) {
    FSortDesc = !FSortDesc;
  } else {
    FSortCol = col;
    FSortDesc = false;
  }
  ApplyFilter(search, inLangtext, beforeLongTexts);
}

void TDnCompareView::Sort() {
  // A sort column of -1 leaves the view in comparison order.
  if (FSortCol < 0 || FSortCol >= ColumnCount()) return;
  // "Änderung" sorts by the size of the change: rows with a change in percent by its amount,
  // then the others by their text.
  const bool change = FSortCol == 0;
  const bool num = IsNumericColumn(FSortCol);
  struct TKey {
    const TDnCmpRow* Row;
    QString S;
    double N = 0;
    bool HasN = false;
  };
  // Keys are computed once per row, so the comparator never rebuilds cell texts.
  std::vector<TKey> keys(FView.size());
  for (size_t i = 0; i < FView.size(); ++i) {
    TKey& k = keys[i];
    k.Row = FView[i];
    QString text;
    if (change) {
      k.HasN = CmpChangeSize(FCmp, *k.Row, &k.N);
      k.S = CmpChangeText(FCmp, *k.Row).toUpper();
      continue;
    }
    const TDnCol c = FBrowser->GridColumn(FSortCol - 1);
    TDnCatalog& cat = CatalogOf(*k.Row);
    text = c == TDnCol::dcLangtext ? JoinLangtextLines(cat.Langtext(ArticleOf(*k.Row)))
                                   : CellValue(cat, ArticleOf(*k.Row), c, kNumFmtInvariant, false,
                                               TLangtextMode::lmLineBreaks);
    if (num) {
      text.remove(QStringLiteral(" %"));
      text.remove(QStringLiteral("x "));
      text.remove(QLatin1Char('+'));
      k.N = text.toDouble(&k.HasN);
      // A cell that does not parse keeps HasN false and sorts after all numbers.
      if (!k.HasN) k.N = 0;
    } else {
      k.S = text.toUpper();
    }
  }
  const bool desc = FSortDesc;
  // A stable sort keeps comparison order among equal keys. The HasN test returns before the
  // direction is applied, so rows without a number stay last whether the sort ascends or descends.
  std::stable_sort(keys.begin(), keys.end(), [num, change, desc](const TKey& a, const TKey& b) {
    int c;
    if (change) {
      if (a.HasN != b.HasN) return a.HasN;  // numbers first either way
      c = a.HasN ? CompareSortNumbers(a.N, b.N) : QString::compare(a.S, b.S);
    } else if (num) {
      // Rows without a number go last either way.
      if (a.HasN != b.HasN) return a.HasN;
      c = CompareSortNumbers(a.N, b.N);
    } else {
      c = QString::compare(a.S, b.S);
    }
    return desc ? c > 0 : c < 0;
  });
  for (size_t i = 0; i < keys.size(); ++i) FView[i] = keys[i].Row;
}

// Column 0 is "Änderung"; column c above 0 is the browser's grid column c - 1.
int TDnCompareView::ColumnCount() const { return IsActive() ? 1 + FBrowser->ColumnCount() : 0; }

QString TDnCompareView::HeaderText(int col) const {
  if (col < 0 || col >= ColumnCount()) return QString();
  QString s = col == 0 ? QStringLiteral("\u00C4nderung") : ShortName(FBrowser->GridColumn(col - 1));
  // ▼ marks a descending sort, ▲ an ascending one.
  if (col == FSortCol) s += FSortDesc ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
  return s;
}

bool TDnCompareView::IsNumericColumn(int col) const {
  // Column 0 is never numeric, since it holds the change text.
  return col > 0 && col < ColumnCount() && NumericCols.Has(FBrowser->GridColumn(col - 1));
}

const TDnCmpRow* TDnCompareView::RowAt(qsizetype row) const {
  return row >= 0 && row < RowCount() ? FView[size_t(row)] : nullptr;
}

QString TDnCompareView::CellText(int col, qsizetype row) {
  const TDnCmpRow* r = RowAt(row);
  if (!r || col < 0 || col >= ColumnCount()) return QString();
  if (col == 0) return CmpChangeText(FCmp, *r);
  const TDnCol c = FBrowser->GridColumn(col - 1);
  TDnCatalog& cat = CatalogOf(*r);
  if (c == TDnCol::dcLangtext) return JoinLangtextLines(cat.Langtext(ArticleOf(*r)));
  // Unlike the sort keys, displayed cells use the German number format.
  return CellValue(cat, ArticleOf(*r), c, kNumFmtDE, false, TLangtextMode::lmLineBreaks);
}

bool TDnCompareView::IsRemoved(qsizetype row) const {
  const TDnCmpRow* r = RowAt(row);
  return r && r->Status == TDnCmpStatus::csRemoved;
}

QString TDnCompareView::ArticleNumber(qsizetype row) const {
  const TDnCmpRow* r = RowAt(row);
  return r ? FCmp.ArtNr(*r) : QString();
}

QString TDnCompareView::StatusText() const {
  if (!IsActive()) return QString();
  // The three counts are for the whole comparison; only the row count reflects the current filter
  // and search.
  return QStringLiteral("Vergleich mit ") + FOlderName + QStringLiteral(": ") +
         GroupedCount(FCmp.CountNew()) + QStringLiteral(" neu, ") +
         GroupedCount(FCmp.CountRemoved()) + QStringLiteral(" entfernt, ") +
         GroupedCount(FCmp.CountChanged()) + QStringLiteral(" ge\u00E4ndert  \u00B7  ") +
         CountText(RowCount(), QStringLiteral("Zeile"), QStringLiteral("Zeilen")) +
         QStringLiteral(" angezeigt");
}

TDnDetailTexts TDnCompareView::Detail(qsizetype row) {
  const TDnCmpRow* r = RowAt(row);
  if (!r) return TDnDetailTexts();
  // Starts from the article's usual detail texts, taken from the catalog the row is shown from.
  TDnDetailTexts d = DetailTexts(CatalogOf(*r), &ArticleOf(*r));
  const QString olderDate = FCmp.OldCatalog().Datum;
  QString head;
  switch (r->Status) {
    case TDnCmpStatus::csNew:
      head = QStringLiteral("Neu: nicht in der \u00E4lteren Lieferung (Stand %1).").arg(olderDate);
      break;
    case TDnCmpStatus::csRemoved:
      head = QStringLiteral(
                 "Entfernt: nur in der \u00E4lteren Lieferung (Stand %1), hier mit deren Werten.")
                 .arg(olderDate);
      break;
    case TDnCmpStatus::csUnchanged:
      head = QStringLiteral("Unver\u00E4ndert gegen\u00FCber der \u00E4lteren Lieferung.");
      break;
    case TDnCmpStatus::csChanged: {
      head = QStringLiteral("Ge\u00E4ndert gegen\u00FCber der \u00E4lteren Lieferung (Stand %1):")
                 .arg(olderDate);
      // The old and new number come first, before the differing fields, which follow in the order
      // of kDnCmpFields.
      if (r->Renamed)
        head += QStringLiteral("\r\n  Artikelnummer: \u201E") +
                FCmp.OldCatalog().Str(r->Old->ArtNr) + QStringLiteral("\u201C \u2192 \u201E") +
                FCmp.NewCatalog().Str(r->New->ArtNr) + QStringLiteral("\u201C");
      for (size_t f = 0; f < kDnCmpFields.size(); ++f) {
        if (!(r->Changed & (uint32_t(1) << f))) continue;
        const TDnCmpValue v = FCmp.Value(*r, int(f), kNumFmtDE);
        auto shown = [](const QString& s) {
          return s.isEmpty() ? QStringLiteral("(leer)") : QStringLiteral("\u201E%1\u201C").arg(s);
        };
        QString line = QStringLiteral("\r\n  ") + CmpFieldName(int(f)) + QStringLiteral(": ");
        // A missing number shows as "(leer)" without quotes. Texts are quoted, so an empty text
        // also reads "(leer)".
        if (kDnCmpFields[f].Number) {
          line += (v.OldText.isEmpty() ? QStringLiteral("(leer)") : v.OldText) +
                  QStringLiteral(" \u2192 ") +
                  (v.NewText.isEmpty() ? QStringLiteral("(leer)") : v.NewText);
          if (v.HasPercent) line += QStringLiteral(" (") + CmpPercentText(v.Percent) + u')';
        } else {
          line += shown(v.OldText) + QStringLiteral(" \u2192 ") + shown(v.NewText);
        }
        head += line;
      }
      break;
    }
  }
  // The comparison lines come first, then a blank line, then the article's own memo.
  d.Memo = head + QStringLiteral("\r\n\r\n") + d.Memo;
  return d;
}
