// SPDX-License-Identifier: MIT
// Feeds one input as a file set: the bytes after the first are cut at each line "#~" into two to
// four files, named as article, price, group and discount files in an order that the first
// byte picks. LoadFiles then sorts them into its reading order and merges what they hold.
#include <algorithm>
#include <array>

#include "FuzzSupport.h"
#include "export/DnExport.h"
#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "logic/DnDetailTexts.h"
#include "model/DnCatalog.h"

namespace {

const std::array<QString, 4> kNames = {
    QStringLiteral("DATANORM.001"), QStringLiteral("DATPREIS.001"), QStringLiteral("DATANORM.WRG"),
    QStringLiteral("DATANORM.RAB")};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ClearFuzzDir();
  // The first byte: the rotation of the names (bits 0-1) and whether to swap the last two.
  std::array<QString, 4> names = kNames;
  std::rotate(names.begin(), names.begin() + (data[0] & 3), names.end());
  if (data[0] & 4) std::swap(names[2], names[3]);
  const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  QStringList files;
  qsizetype from = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    qsizetype cut = i + 1 < names.size() ? rest.indexOf(QByteArrayView("\n#~\n"), from) : -1;
    const qsizetype to = cut < 0 ? rest.size() : cut;
    files << WriteFuzzFile(names[i], rest.data() + from, size_t(to - from));
    if (cut < 0) break;
    from = cut + 4;
  }
  if (files.size() < 2) return 0;  // one file alone is what the single-file target covers
  TDnCatalog cat;
  cat.SetInputBudget(kFuzzInputBudget);
  try {
    cat.LoadFiles(files, nullptr);
  } catch (const TDnError&) {
    return 0;
  }
  qsizetype n = 0;
  for (const TDnArticle& a : cat.Articles) {
    if (++n > 32) break;
    for (int c = 0; c < kDnColCount; ++c)
      CellValue(cat, a, TDnCol(c), kNumFmtDE, true, TLangtextMode::lmJoin);
    DetailTexts(cat, &a);
  }
  return 0;
}
