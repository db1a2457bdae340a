#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <vector>

#include "export/DnExport.h"
#include "model/DnCatalog.h"

/// Writes \a articles to an XLSX workbook with the sheet "Artikel". Articles that do not fit on
/// one sheet (\a run.SheetRows rows) go on to the sheets "Artikel 2", "Artikel 3" …, each with
/// the same header row, column widths, frozen header and filter. The target is replaced only
/// once the new file is complete. Throws TDnError on failure and TDnCancelled when \a run asks
/// to stop.
void WriteXlsx(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
               const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run = {});
