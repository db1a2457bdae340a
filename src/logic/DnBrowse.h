#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "export/DnColumns.h"
#include "logic/DnSearchTexts.h"
#include "model/DatanormModel.h"

/// What one load hands to the window as a unit.
struct TDnLoadResult {
  std::unique_ptr<TDnCatalog> Cat;
  TDnSearchTexts Texts;
  TDnCols WithData;
  QString Err;  ///< empty when the load succeeded
};

/// Loads \a files exactly as the window's worker does: reading (progress 0–90), the search
/// texts (92) and the columns with data (96). Never throws: a failure ends up in Err as
/// DnErrorText words it. Files in which the reader found no DATANORM record at all (a picture,
/// a text or an empty file) fail with NoRecordsText; with no files the catalog is empty.
TDnLoadResult LoadCatalog(const QStringList& files, const TDnProgress& progress);
/// Whether any input of \a cat held a DATANORM record, the header included.
bool HasRecords(const TDnCatalog& cat);
/// "Die Datei „…“ enthält keine DATANORM-Sätze." for \a files, or the plural form for
/// several, naming each.
QString NoRecordsText(const QStringList& files);

/// Lowers the ASCII letters A–Z only.
QString AsciiLower(QStringView s);
/// Doubles every "&" so that a label shows it instead of taking it as an accelerator.
QString EscapeAmp(const QString& s);
/// The text as a label displays it: undoes EscapeAmp (Qt labels show "&" as it is).
QString LabelText(const QString& escaped);

/// The texts of the detail pane: head label, info label, the steps under them (all with "&"
/// doubled) and the memo (lines separated by CR LF).
struct TDnDetailTexts {
  QString Head;
  QString Info;
  QString Staffeln;  ///< one line per step or price condition, separated by LF; often empty
  QString Memo;
};
/// The most steps the detail pane lists one by one; a line says how many more there are.
inline constexpr int kDetailMaxStaffeln = 12;
/// The detail texts of \a a, or empty texts when \a a is null.
TDnDetailTexts DetailTexts(TDnCatalog& cat, const TDnArticle* a);

/// The summary line shown after a load ("DATANORM 5  ·  Lieferant  ·  Stand …"), unescaped.
/// A supplier or date the header does not give is left out with its separator.
QString InfoLine(const TDnCatalog& cat);
/// The window caption for \a cat: "Tessaro – " and the supplier, or the first file's name
/// when the header names no supplier.
QString CaptionLine(const TDnCatalog& cat);
/// Number of articles with a long-text key or own text lines.
qsizetype CountWithLangtext(const TDnCatalog& cat);

/// One entry of the column chooser: a column with data, checked when the table shows it.
struct TDnColumnEntry {
  TDnCol Col;
  QString Text;  ///< the long name
  bool Checked = false;
};

/// What the main window holds for browsing, and everything it decides: the table's columns,
/// the filtered and sorted view, status, header and cell texts. The window only displays it.
/// Owns the catalog of the last successful load.
class TDnBrowser {
 public:
  /// Takes over a successful load: catalog, search texts, columns with data; unsorted.
  void TakeLoad(TDnLoadResult&& r);
  bool HasCatalog() const { return FCat != nullptr; }
  /// The loaded catalog; only while HasCatalog().
  TDnCatalog& Catalog() { return *FCat; }
  const TDnCatalog& Catalog() const { return *FCat; }
  /// The columns with data in the loaded catalog.
  TDnCols WithData() const { return FWithData; }

  /// Rebuilds the table's columns and the chooser entries from the stored column list
  /// \a gridCols: its columns with data, or the default set when none has data. The sort
  /// column keeps its place.
  void BuildColumns(const QString& gridCols);
  /// Shows every column, with or without data, in column order, and sorts by none; the
  /// chooser is left as it is. The command line's export sorts on this table.
  void ShowAllColumns();
  /// The chooser entry \a entry was clicked. Returns false (nothing changes) when it would
  /// leave no column; otherwise sets *newGridCols to the list to store, rebuilds the columns
  /// without sort indicator and keeps the rows' order.
  bool ToggleColumn(int entry, QString* newGridCols);
  /// The column chooser: every column with data, in column order.
  const std::vector<TDnColumnEntry>& ChooserEntries() const { return FChooserEntries; }

  /// Rebuilds the view from \a search (the edit's text) in catalog order, then sorts.
  /// \a beforeLongTexts is called before the long-text search texts are built (once per load).
  void ApplyFilter(const QString& search, bool inLangtext,
                   const std::function<void()>& beforeLongTexts = {});
  /// Sorts the view by the sort column, if any; equal rows keep their order.
  void ApplySort();
  /// A click on header \a col: sorts by it, or turns its direction; then filters again.
  void HeaderClick(int col, const QString& search, bool inLangtext,
                   const std::function<void()>& beforeLongTexts = {});
  /// Makes table column \a col (-1 for none) the sort column, descending when \a desc. The
  /// view is sorted by the next ApplySort or ApplyFilter.
  void SetSort(int col, bool desc);
  /// SetSort on the table column that shows \a c. False, with nothing changed, when no
  /// column shows it.
  bool SortByColumn(TDnCol c, bool desc);
  /// The table column sorted by, -1 for none.
  int SortColumn() const { return FSortCol; }
  bool SortDescending() const { return FSortDesc; }

  /// The articles the table shows, in display order; valid until the next filter, sort or
  /// load.
  std::span<const TDnArticle* const> View() const { return FView; }
  /// The search texts of the articles, in catalog order.
  const TDnSearchTexts& SearchTexts() const { return FSearch; }
  /// The search texts with the long texts, built on the first long-text search of a load;
  /// empty before.
  const TDnSearchTexts& LongTextSearchTexts() const { return FSearchLang; }

  bool IsFiltered() const;
  const TDnArticle* ArticleAt(qsizetype row) const;
  qsizetype RowCount() const { return qsizetype(FView.size()); }
  int ColumnCount() const { return int(FGridCols.size()); }
  /// The column that table column \a col shows; 0 <= \a col < ColumnCount().
  TDnCol GridColumn(int col) const { return FGridCols[size_t(col)]; }
  /// The table's cell text (decimal comma, long text on one line).
  QString CellText(int col, qsizetype row);
  /// Header text with " ▲"/" ▼" on the sort column.
  QString HeaderText(int col) const;
  bool IsNumericColumn(int col) const;
  /// "%d Artikel", "%d von %d Artikeln angezeigt (Suche: "…")" or "" without catalog.
  QString StatusText() const;
  /// The info line after a load, with "&" doubled for the label.
  QString InfoText() const { return FCat ? EscapeAmp(InfoLine(*FCat)) : QString(); }
  /// The window caption: CaptionLine of the catalog, "Tessaro" without one.
  QString CaptionText() const;

 private:
  std::unique_ptr<TDnCatalog> FCat;
  std::vector<const TDnArticle*> FView;
  TDnSearchTexts FSearch;
  TDnSearchTexts FSearchLang;
  bool FHaveSearchLang = false;
  TDnCols FWithData;
  std::vector<TDnCol> FGridCols;
  std::vector<TDnColumnEntry> FChooserEntries;
  int FSortCol = -1;
  bool FSortDesc = false;
  QString FLastSearch;  ///< the trimmed search text of the last filter run, as typed
};

/// Two numbers count as equal for sorting when they differ by at most a relative 1e-12.
int CompareSortNumbers(double a, double b);
