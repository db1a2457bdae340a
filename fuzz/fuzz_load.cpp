// SPDX-License-Identifier: MIT
// Feeds one input as a file named DATANORM.001 through LoadFiles, then asks every column of
// the first articles, as the table and the export would; some inputs are also read on two
// threads, which must read them alike.
#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <limits>

#include "export/DnExport.h"
#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnSearchTexts.h"
#include "model/DnCatalog.h"
#include "model/DnReader.h"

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
  // Every fourth input is also read with its lines split on a helper thread (as large files
  // are), which must give the same catalog and log.
  if (size % 4 == 0) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto read = [&](qint64 pipelineFrom, TDnCatalog& c) {
      TDnReader reader(c);
      reader.SetPipelineFrom(pipelineFrom);
      reader.ReadSource(QStringLiteral("DATANORM.001"), bytes, nullptr, 0, 100);
      reader.Finish();
    };
    TDnCatalog one, two;
    read(std::numeric_limits<qint64>::max(), one);
    read(0, two);
    if (one.Log != two.Log || one.Articles.size() != two.Articles.size() ||
        one.Sources.size() != two.Sources.size() ||
        one.Sources.first().Records != two.Sources.first().Records)
      __builtin_trap();
    for (qsizetype i = 0; i < one.Articles.size(); ++i) {
      const TDnArticle &a = one.Articles[i], &b = two.Articles[i];
      if (one.Str(a.ArtNr) != two.Str(b.ArtNr) || one.Kurztext(a) != two.Kurztext(b) ||
          one.Gesamttext(a) != two.Gesamttext(b) || a.Listenpreis != b.Listenpreis ||
          one.Staffeln(a).size() != two.Staffeln(b).size())
        __builtin_trap();
    }
  }
  return 0;
}
