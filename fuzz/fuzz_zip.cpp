// SPDX-License-Identifier: MIT
// Feeds one input as a ZIP archive through LoadFiles: libzip, the member filter, the budget for
// unpacked bytes and the reading of every DATANORM member.
#include "FuzzSupport.h"
#include "infra/DnError.h"
#include "model/DnCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearFuzzDir();
  const QString path =
      WriteFuzzFile(QStringLiteral("Lieferung.zip"), reinterpret_cast<const char*>(data), size);
  TDnCatalog cat;
  cat.SetInputBudget(kFuzzInputBudget);
  try {
    cat.LoadFiles({path}, nullptr);
  } catch (const TDnError& e) {
    if (e.Message().isEmpty()) __builtin_trap();  // every refusal says why
    return 0;
  }
  qint64 chars = 0;
  for (const TDnArticle& a : cat.Articles) chars += cat.Kurztext(a).size();
  return chars < 0;
}
