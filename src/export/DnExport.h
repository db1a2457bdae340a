#pragma once
// SPDX-License-Identifier: MIT

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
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

// --- writers -------------------------------------------------------------------------------

/// One CSV field, enclosed in double quotes when needed.
QString CsvField(const QString& text, QChar delimiter);
/// Writes \a articles to a CSV file. The target is replaced only once the new file is complete.
/// Throws TDnError on failure.
void WriteCsv(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
              const QString& fileName, const TCsvOptions& opt);
/// Writes \a articles to an XLSX workbook with the sheet "Artikel". The target is replaced only
/// once the new file is complete. Throws TDnError on failure.
void WriteXlsx(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
               const QString& fileName, const TCsvOptions& opt);
/// Runs the writer that \a opt.FileFormat names.
void ExportArticles(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                    const QString& fileName, const TCsvOptions& opt);
/// Column letters of a 0-based position: 0 → "A", 26 → "AA".
QString ColumnLetter(int position);
