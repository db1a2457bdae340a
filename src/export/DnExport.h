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
#include "model/DnCatalog.h"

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

/// Runs the writer that \a opt.FileFormat names.
void ExportArticles(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                    const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run = {});
