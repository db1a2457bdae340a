// SPDX-License-Identifier: MIT
// The export entry that picks the writer.
#include "export/DnExport.h"

void ExportArticles(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                    const QString& fileName, const TCsvOptions& opt) {
  if (opt.FileFormat == TExportFormat::efCsv)
    WriteCsv(cat, articles, fileName, opt);
  else
    WriteXlsx(cat, articles, fileName, opt);
}
