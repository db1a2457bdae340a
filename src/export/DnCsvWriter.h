#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <vector>

#include "export/DnExport.h"
#include "model/DnCatalog.h"

/// One CSV field, enclosed in double quotes when needed.
QString CsvField(const QString& text, QChar delimiter);
/// Writes \a articles to a CSV file, all in one file whatever their number. The target is
/// replaced only once the new file is complete. Throws TDnError on failure and TDnCancelled
/// when \a run asks to stop.
void WriteCsv(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
              const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run = {});
