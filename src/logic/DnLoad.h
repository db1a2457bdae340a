#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

#include "export/DnColumns.h"
#include "logic/DnSearchTexts.h"
#include "model/DnCatalog.h"

/// What one load hands to the window as a unit.
struct TDnLoadResult {
  std::unique_ptr<TDnCatalog> Cat;
  TDnSearchTexts Texts;  ///< empty when the load was asked not to build them
  TDnCols WithData;
  QString Info;  ///< the catalog's InfoLine, worked out on the loading thread
  /// Room for a view of every article (TDnBrowser): as many entries as articles, of no meaning,
  /// written on the loading thread so that showing the catalog does not wait for fresh pages.
  std::vector<uint32_t> ViewRows;
  QString Err;             ///< empty when the load succeeded or was cancelled
  bool Cancelled = false;  ///< stopped on request: no catalog, and no error either
};

/// Loads \a files as the window's worker and tessaro-cli do: reading (progress 0–90), the
/// search texts (92) unless \a searchTexts is false (the window builds them behind the shown
/// table, BuildSearchTexts), the columns with data (96), the info line and the room for the
/// table's view. Never throws: a failure ends up in Err
/// as DnErrorText words it. Files in which the reader found no DATANORM record at all (a picture,
/// a text or an empty file) fail with NoRecordsText; with no files the catalog is empty. Once
/// \a cancel (if given) is set, the load stops at its next check (within a percent of the
/// reading, or between the steps) and comes back Cancelled, without catalog.
TDnLoadResult LoadCatalog(const QStringList& files, const TDnProgress& progress,
                          const std::atomic<bool>* cancel = nullptr, bool searchTexts = true);
/// Whether any input of \a cat held a DATANORM record, the header included.
bool HasRecords(const TDnCatalog& cat);
/// "Die Datei „…“ enthält keine DATANORM-Sätze." for \a files, or the plural form for
/// several, naming each.
QString NoRecordsText(const QStringList& files);
