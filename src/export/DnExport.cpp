// SPDX-License-Identifier: MIT
// The export entry that picks the writer.
#include "export/DnExport.h"

#include <algorithm>

#include "export/DnCsvWriter.h"
#include "export/DnXlsxWriter.h"
#include "model/DnCatalog.h"

qint64 XlsxSheetCount(qint64 articles, bool header, qint64 sheetRows) {
  // The header row takes one row of every sheet; the clamp keeps the division valid when sheetRows
  // leaves no room, as 1 with a header.
  const qint64 perSheet = std::max<qint64>(1, sheetRows - (header ? 1 : 0));
  // Rounds up, and no articles still give one sheet: 5 articles, 3 rows with header give 2 per
  // sheet, so 3 sheets.
  return std::max<qint64>(1, (articles + perSheet - 1) / perSheet);
}

QString XlsxSheetName(int index) {
  if (index == 0) return QStringLiteral("Artikel");
  // Names count from one: index 1 gives "Artikel 2".
  return QStringLiteral("Artikel %1").arg(index + 1);
}

void ExportArticles(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                    const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run) {
  if (opt.FileFormat == TExportFormat::efCsv)
    WriteCsv(cat, articles, fileName, opt, run);
  else
    WriteXlsx(cat, articles, fileName, opt, run);
}
