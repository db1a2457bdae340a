#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "export/DnExport.h"
#include "export/DnXlsxParts.h"

class TDnByteBuf;
class TDnXmlWriter;

/// One worksheet of a workbook, handed out in pieces while the workbook is written: Head, then
/// Rows for consecutive ranges of its rows from 0 to RowCount, then Tail. The pieces together
/// are the worksheet's XML.
class TDnSheetSource {
 public:
  virtual ~TDnSheetSource() = default;

  /// The sheet as the workbook lists it: its name and its filter range.
  virtual TDnWorkbookSheet Entry() const = 0;
  /// How many rows Rows hands out, the header row not counted.
  virtual size_t RowCount() const = 0;
  /// From the declaration to the start of the sheet data, with the header row if there is one.
  virtual void Head(TDnXmlWriter& w) const = 0;
  /// The sheet's rows [\a from, \a to), counted from 0 within the sheet.
  virtual void Rows(TDnXmlWriter& w, size_t from, size_t to) const = 0;
  /// From the end of the sheet data to the end.
  virtual void Tail(TDnXmlWriter& w) const = 0;
  /// The XML of Rows(from, to) in UTF-8, appended straight to \a out by a source that can;
  /// false, with nothing appended, when it cannot (then Rows is used). Called only where rows
  /// are made on both cores (ConcurrentRows), on the pipeline's own threads.
  virtual bool RowsUtf8(TDnByteBuf& out, size_t from, size_t to) const {
    (void)out;
    (void)from;
    (void)to;
    return false;
  }
  /// Whether the pieces are made on a producer thread while the calling thread deflates the
  /// ones before (worth it for a long sheet), else in the calling thread as they are needed. A
  /// source on the producer thread must touch nothing that the caller's progress function
  /// touches.
  virtual bool OnPipeline() const = 0;
  /// Whether, on the pipeline, Rows may run on two threads at once for different ranges. Then
  /// the pieces are made and deflated on both cores.
  virtual bool ConcurrentRows() const { return false; }
};

/// What a workbook holds: the document title, the styles and the sheets in order.
struct TDnWorkbook {
  QString Title;              ///< the title in docProps/core.xml
  bool PercentStyle = false;  ///< whether xl/styles.xml has the percent format (StylesXml)
  std::vector<std::unique_ptr<TDnSheetSource>> Sheets;  ///< at least one
};

/// The rows [first, last) of each sheet when \a rows rows go on sheets of \a sheetRows rows,
/// of which one is the header row with \a header: every sheet but the last one full, and at
/// least one sheet, if an empty one.
std::vector<std::pair<size_t, size_t>> XlsxSheetRanges(size_t rows, bool header,
                                                       qint64 sheetRows = kXlsxSheetRows);

/// Writes \a book to \a fileName as an XLSX package of deflated members: [Content_Types].xml,
/// _rels/.rels, docProps/core.xml, xl/workbook.xml, xl/_rels/workbook.xml.rels,
/// xl/styles.xml and then xl/worksheets/sheet1.xml … in the order of the sheets. Reports the
/// rows written of all sheets' rows through \a run and looks at its cancel flag before every
/// piece of a sheet and every member. The target is replaced only once the new file is
/// complete; on failure or cancel the previous file stays and nothing else is left behind.
/// Throws TDnCancelled, or TDnError with a German message that names \a fileName: the first
/// cause of a failure, a sheet's own TDnError before any file's.
void WriteWorkbook(const TDnWorkbook& book, const QString& fileName, const TDnExportRun& run = {});
