#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "export/DnExport.h"
#include "model/DnCatalog.h"

class TDnByteBuf;
class TDnXmlWriter;

// The members of the XLSX package, each from its own function: the fixed ones as UTF-8, the
// worksheet in pieces through a TDnXmlWriter, so that it never has to be held as a whole.

/// Column letters of a 0-based position: 0 → "A", 26 → "AA".
QString ColumnLetter(int position);
/// Excel keeps at most this many characters in a cell; the rest of a text is cut off.
constexpr qsizetype kXlsxMaxCellChars = 32767;

/// [Content_Types].xml: the types of the package's members, with \a sheets worksheets.
QByteArray ContentTypesXml(int sheets = 1);
/// _rels/.rels: the workbook and the document properties.
QByteArray PackageRelsXml();
/// xl/_rels/workbook.xml.rels: the \a sheets worksheets (rId1 …) and then the styles.
QByteArray WorkbookRelsXml(int sheets = 1);
/// xl/styles.xml. Cell formats: 0 default, 1 header (bold on light grey), 2 prices
/// (#,##0.00##), 3 Langtexte with line breaks (top-aligned, wrapped), and with \a percent a
/// fifth, 4, for shares shown as percentages (0.00%).
QByteArray StylesXml(bool percent = false);
/// docProps/core.xml with the title \a title, the creator Tessaro and the time \a nowUtc.
QByteArray CoreXml(const QString& title, const QDateTime& nowUtc);
/// A sheet as xl/workbook.xml lists it: its name and, with Filter, its filter range from A1 to
/// the column LastLetters and the row LastRow.
struct TDnWorkbookSheet {
  QString Name;
  bool Filter = false;
  QString LastLetters = QStringLiteral("A");
  qsizetype LastRow = 1;
};
/// xl/workbook.xml with \a sheets in their order; each filter range is a name local to its
/// sheet.
QByteArray WorkbookXml(const std::vector<TDnWorkbookSheet>& sheets);
/// xl/workbook.xml with the one sheet \a sheetName. With \a header the filter range of the
/// header row runs from A1 to the column \a lastLetters and the row \a lastRow.
QByteArray WorkbookXml(bool header, const QString& lastLetters, qsizetype lastRow,
                       const QString& sheetName = QStringLiteral("Artikel"));

/// The start of a worksheet up to its header row, as every sheet of the program has it: the
/// dimension \a range, the view (the selected sheet when \a selected; with \a header the
/// first row frozen), one column per entry of \a widths (Excel's width as text), and with
/// \a header the row of \a headers in the header style, in the columns \a letters.
void XlsxSheetHead(TDnXmlWriter& w, const QString& range, bool selected, bool header,
                   const std::vector<QString>& widths, const std::vector<QString>& headers,
                   const std::vector<QString>& letters);
/// The end of a worksheet: the rows closed, with \a filter the filter over \a range, the page
/// margins.
void XlsxSheetTail(TDnXmlWriter& w, const QString& range, bool filter);

/// A worksheet for the articles [\a first, \a last) of \a articles (all of them by default) with
/// \a opt, written in pieces: Head, then Rows for consecutive ranges of those articles, then
/// Tail. The sheet of the first article is the one selected when the workbook opens. Numbers of the
/// numeric columns but the discount become number cells (prices in format 2), everything else
/// inline text; Langtexte with line breaks wrap. Reads the catalog through CellValue (directly or
/// through TDnCellBytes), which fills the Langtext cache: one thread at a time, unless that cache
/// is filled already for these articles. \a opt names at least one column; \a cat, \a articles
/// and \a opt must outlive the generator.
class TDnSheetXml {
 public:
  TDnSheetXml(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
              const TCsvOptions& opt, size_t first = 0, size_t last = size_t(-1));

  /// From the declaration to the start of the sheet data, with the header row if there is one.
  void Head(TDnXmlWriter& w) const;
  /// The rows of the articles [\a from, \a to), indexes into all articles, within the sheet's.
  void Rows(TDnXmlWriter& w, size_t from, size_t to) const;
  /// From the end of the sheet data to the end.
  void Tail(TDnXmlWriter& w) const;
  /// What Rows writes, as UTF-8 appended to \a out. Keeps a cell writer per thread, so two
  /// threads may write rows of the same sheet at once.
  void RowsUtf8(TDnByteBuf& out, size_t from, size_t to) const;

  /// The letters of the last column.
  const QString& LastLetters() const { return FLetters.back(); }
  /// The last row of the sheet; 1 for a sheet without rows.
  qsizetype LastRow() const { return FLastRow; }

 private:
  /// Per column: whether its numbers become number cells, with which style, and whether its
  /// texts wrap.
  struct TColPlan {
    TDnCol Col;
    bool Numeric;
    bool Price;
    bool Wrap;
  };

  TDnCatalog& FCat;
  const std::vector<const TDnArticle*>& FArticles;
  const TCsvOptions& FOpt;
  size_t FFirst;
  std::vector<QString> FLetters;
  std::vector<std::string> FLetterBytes;  // the same, for RowsUtf8
  std::vector<TColPlan> FPlan;
  uint64_t FId;  // tells this sheet's cell writers from those of other sheets
  qsizetype FLastRow = 1;
  QString FRange;  // A1 to the last cell
};
