#pragma once
// SPDX-License-Identifier: MIT

#include <QChar>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "export/DnColumns.h"

enum class TCsvEncoding : uint8_t { ceUtf8Bom, ceUtf8, ceWin1252 };
enum class TExportFormat : uint8_t { efXlsx, efCsv };

extern const std::array<const char*, 2> ExportFileExt;  // ".xlsx", ".csv"

/// The options of one export (both formats, despite the name).
struct TCsvOptions {
  TExportFormat FileFormat = TExportFormat::efXlsx;
  std::vector<TDnCol> Cols;
  QChar Delimiter = u';';
  bool DecimalComma = true;
  bool Header = true;
  TLangtextMode LangMode = TLangtextMode::lmJoin;
  TCsvEncoding Encoding = TCsvEncoding::ceUtf8Bom;
  bool PricePerUnit = false;

  static TCsvOptions Default() { return TCsvOptions(); }
};

// --- a running export ----------------------------------------------------------------------

/// Rows of one worksheet that Excel and LibreOffice read, the header row included.
constexpr qint64 kXlsxSheetRows = 1048576;

/// Told now and then, from the thread that writes the file, how many of all articles have been
/// written: \a done of \a total.
using TDnExportProgress = std::function<void(qint64 done, qint64 total)>;

/// How one export reports its progress and learns that it is to stop; all of it optional.
struct TDnExportRun {
  /// Called after every few thousand articles, with done == total last, when only putting the
  /// file in place is left. Must not throw.
  TDnExportProgress Progress;
  /// Polled between pieces of work; once it is set, the export drops its unfinished file and
  /// throws TDnCancelled, and the previous file at the target stays as it was.
  const std::atomic<bool>* Cancel = nullptr;
  /// Rows per worksheet, the header row included. Only tests set a smaller one.
  qint64 SheetRows = kXlsxSheetRows;
};

/// How many worksheets \a articles take with \a sheetRows rows per sheet, of which one is the
/// header row when \a header is set; at least one.
qint64 XlsxSheetCount(qint64 articles, bool header, qint64 sheetRows = kXlsxSheetRows);
/// The name of the worksheet at the 0-based \a index: "Artikel", "Artikel 2", "Artikel 3" …
QString XlsxSheetName(int index);

// --- writers -------------------------------------------------------------------------------

/// One CSV field, enclosed in double quotes when needed.
QString CsvField(const QString& text, QChar delimiter);
/// Writes \a articles to a CSV file, all in one file whatever their number. The target is
/// replaced only once the new file is complete. Throws TDnError on failure and TDnCancelled
/// when \a run asks to stop.
void WriteCsv(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
              const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run = {});
/// Writes \a articles to an XLSX workbook with the sheet "Artikel". Articles that do not fit on
/// one sheet (\a run.SheetRows rows) go on to the sheets "Artikel 2", "Artikel 3" …, each with
/// the same header row, column widths, frozen header and filter. The target is replaced only
/// once the new file is complete. Throws TDnError on failure and TDnCancelled when \a run asks
/// to stop.
void WriteXlsx(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
               const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run = {});
/// Runs the writer that \a opt.FileFormat names.
void ExportArticles(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                    const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run = {});
/// Column letters of a 0-based position: 0 → "A", 26 → "AA".
QString ColumnLetter(int position);
