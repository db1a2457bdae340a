// SPDX-License-Identifier: MIT
// Feeds one input as a file named DATANORM.001 through LoadFiles, then asks every column of
// the first articles, as the table and the export would.
#include <sys/mman.h>
#include <unistd.h>

#include <QString>

#include "export/DnExport.h"
#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnSearchTexts.h"
#include "model/DnCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("DATANORM.001", 0);
  if (fd < 0) return 0;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
  const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
  TDnCatalog cat;
  cat.SetInputBudget(qint64(64) << 20);
  try {
    cat.LoadFiles({path}, [](int p, const QString&) {
      if (p < 0 || p > 100) __builtin_trap();
    });
  } catch (const TDnError&) {
    return 0;
  }
  qsizetype n = 0;
  for (const TDnArticle& a : cat.Articles) {
    if (++n > 64) break;
    for (int c = 0; c < kDnColCount; ++c) {
      CellValue(cat, a, TDnCol(c), kNumFmtDE, true, TLangtextMode::lmJoin);
      CellValue(cat, a, TDnCol(c), kNumFmtInvariant, false, TLangtextMode::lmLineBreaks);
    }
    SearchText(cat, a);
    DetailTexts(cat, &a);
  }
  ColumnsWithData(cat);
  return 0;
}
