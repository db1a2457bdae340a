// SPDX-License-Identifier: MIT
// Feeds one input as the settings file: it must load without harm, and what was loaded must
// come back unchanged after saving and loading again.
#include <stdlib.h>

#include "FuzzSupport.h"
#include "infra/DnError.h"
#include "logic/uSettings.h"

namespace {

bool Same(const TAppSettings& a, const TAppSettings& b) {
  return a.LastDir == b.LastDir && a.LastExportDir == b.LastExportDir &&
         a.LoadRelated == b.LoadRelated && a.SearchLangtext == b.SearchLangtext &&
         a.GridCols == b.GridCols && a.CsvCols == b.CsvCols && a.CsvDelimiter == b.CsvDelimiter &&
         a.CsvDecimalComma == b.CsvDecimalComma && a.CsvEncoding == b.CsvEncoding &&
         a.CsvLangMode == b.CsvLangMode && a.CsvHeader == b.CsvHeader &&
         a.CsvPerUnit == b.CsvPerUnit && a.ExportFormat == b.ExportFormat &&
         a.RecentFiles == b.RecentFiles && a.WinX == b.WinX && a.WinY == b.WinY &&
         a.WinWidth == b.WinWidth && a.WinHeight == b.WinHeight &&
         a.WinMaximized == b.WinMaximized && a.DetailHeight == b.DetailHeight &&
         a.ColWidths == b.ColWidths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool configured = [] {
    return setenv("TESSARO_CONFIG_DIR", FuzzDir().toLocal8Bit().constData(), 1) == 0;
  }();
  if (!configured) abort();
  ClearFuzzDir();
  WriteFuzzFile(QStringLiteral("Tessaro.ini"), reinterpret_cast<const char*>(data), size);
  TAppSettings first;
  first.Load();
  try {
    first.Save();
  } catch (const TDnError&) {
    return 0;  // a full disk, say: nothing to compare
  }
  TAppSettings second;
  second.Load();
  if (!Same(first, second)) __builtin_trap();
  return 0;
}
