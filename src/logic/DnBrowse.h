#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "export/DnExport.h"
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
/// texts (92) and the columns with data (96). Never throws: failures end up in Err.
TDnLoadResult LoadCatalog(const QStringList& files, const TDnProgress& progress);

/// Lowers the ASCII letters A–Z only.
QString AsciiLower(QStringView s);
/// Doubles every "&" so that a label shows it instead of taking it as an accelerator.
QString EscapeAmp(const QString& s);
/// The text as a label displays it: undoes EscapeAmp (Qt labels show "&" as it is).
QString LabelText(const QString& escaped);

/// The three texts of the detail pane: head label, info label (both with "&" doubled) and the
/// memo (lines separated by CR LF).
struct TDnDetailTexts {
  QString Head;
  QString Info;
  QString Memo;
};
/// The detail texts of \a a, or three empty texts when \a a is null.
TDnDetailTexts DetailTexts(TDnCatalog& cat, const TDnArticle* a);

/// The summary line shown after a load ("DATANORM 5  ·  Lieferant  ·  Stand …"), unescaped.
QString InfoLine(const TDnCatalog& cat);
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
class TDnBrowser {
 public:
  /// Takes over a successful load: catalog, search texts, columns with data; unsorted.
  void TakeLoad(TDnLoadResult&& r);
  bool HasCatalog() const { return Cat != nullptr; }

  /// Rebuilds FGridCols and the chooser entries from the stored column list \a gridCols.
  void BuildColumns(const QString& gridCols);
  /// The chooser entry \a entry was clicked. Returns false (nothing changes) when it would
  /// leave no column; otherwise sets *newGridCols to the list to store, rebuilds the columns
  /// without sort indicator and keeps the rows' order.
  bool ToggleColumn(int entry, QString* newGridCols);

  /// Rebuilds View from \a search (the edit's text) in catalog order, then sorts.
  /// \a beforeLongTexts is called before the long-text search texts are built (once per load).
  void ApplyFilter(const QString& search, bool inLangtext,
                   const std::function<void()>& beforeLongTexts = {});
  void ApplySort();
  /// A click on header \a col: sorts by it, or turns its direction; then filters again.
  void HeaderClick(int col, const QString& search, bool inLangtext,
                   const std::function<void()>& beforeLongTexts = {});

  bool IsFiltered() const;
  const TDnArticle* ArticleAt(qsizetype row) const;
  qsizetype RowCount() const { return qsizetype(View.size()); }
  int ColumnCount() const { return int(FGridCols.size()); }
  /// The table's cell text (decimal comma, long text on one line).
  QString CellText(int col, qsizetype row);
  /// Header text with " ▲"/" ▼" on the sort column.
  QString HeaderText(int col) const;
  bool IsNumericColumn(int col) const;
  /// "%d Artikel", "%d von %d Artikeln angezeigt (Suche: "…")" or "" without catalog.
  QString StatusText() const;
  /// The info line after a load, with "&" doubled for the label.
  QString InfoText() const { return Cat ? EscapeAmp(InfoLine(*Cat)) : QString(); }
  /// The window caption: "Tessaro – " and the supplier.
  QString CaptionText() const;

  std::unique_ptr<TDnCatalog> Cat;
  std::vector<const TDnArticle*> View;
  TDnSearchTexts FSearch;
  TDnSearchTexts FSearchLang;
  bool FHaveSearchLang = false;
  TDnCols FWithData;
  std::vector<TDnCol> FGridCols;
  std::vector<TDnColumnEntry> ChooserEntries;
  int FSortCol = -1;
  bool FSortDesc = false;
  QString FLastSearch;  ///< the trimmed search text of the last filter run, as typed
};

/// Two numbers count as equal for sorting when they differ by at most a relative 1e-12.
int CompareSortNumbers(double a, double b);

/// The proposed export file name: supplier (nine characters replaced, 50 characters, trimmed,
/// "Datanorm" when empty), a blank, the date with hyphens, and the extension.
QString ProposedExportName(const QString& lieferant, const QString& datum, TExportFormat fmt);
/// The read-log text: "Vorlauf: " and the header text, the log lines with CR LF, cut after
/// 4000 characters.
QString ReadLogText(const QStringList& log, const QString& info);
