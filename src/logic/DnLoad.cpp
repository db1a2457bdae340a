// SPDX-License-Identifier: MIT
// A load as the window and tessaro-cli run it: reading, search texts, columns with data.
#include "logic/DnLoad.h"

#include <QDir>
#include <exception>

#include "infra/DnError.h"
#include "infra/DnParallel.h"
#include "logic/DnDetailTexts.h"
#include "model/DnCatalog.h"
#include "model/DnReader.h"

// stop() is checked between the steps after reading, while LoadFiles receives cancel itself. On a
// cancel or any failure the catalog is reset, so the caller never gets a half-built one.
TDnLoadResult LoadCatalog(const QStringList& files, const TDnProgress& progress,
                          const std::atomic<bool>* cancel, bool searchTexts) {
  TDnLoadResult r;
  auto stop = [cancel] {
    if (cancel && cancel->load(std::memory_order_relaxed)) throw TDnCancelled();
  };
  try {
    r.Cat = std::make_unique<TDnCatalog>();
    r.Cat->LoadFiles(
        files,
        [&progress](int p, const QString& m) {
          // The reading's own 0–100 is scaled to 0–90 by integer arithmetic, so 50 becomes 45 and
          // 99 becomes 89.
          if (progress) progress(p * 9 / 10, m);
        },
        cancel);
    // A file opened by mistake would otherwise replace the catalog on screen with nothing.
    if (!files.isEmpty() && !HasRecords(*r.Cat)) throw TDnError(NoRecordsText(files));
    stop();
    if (searchTexts) {
      if (progress) progress(92, QStringLiteral("Bereite Tabelle vor \u2026"));
      r.Texts = BuildSearchTexts(*r.Cat);
      stop();
    }
    if (progress) progress(96, QStringLiteral("Pr\u00FCfe Spalten \u2026"));
    r.WithData = ColumnsWithData(*r.Cat);
    stop();
    r.Info = InfoLine(*r.Cat);
    const size_t n = size_t(r.Cat->Articles.size());
    r.ViewRows.assign(n, 0);  // emptied by whoever takes them, which keeps the memory
  } catch (const TDnCancelled&) {
    r.Cancelled = true;
  } catch (...) {
    r.Err = DnErrorText(std::current_exception());
  }
  if (r.Cancelled || !r.Err.isEmpty()) r.Cat.reset();
  return r;
}

// A source with only a header still counts, so such a file is not rejected as holding no records.
bool HasRecords(const TDnCatalog& cat) {
  for (const TDnSourceInfo& s : cat.Sources)
    if (s.Records > 0 || s.Header) return true;
  return false;
}

// Each file is quoted in „…“ with native separators. One file takes the singular sentence, several
// are joined with ", " in the plural one.
QString NoRecordsText(const QStringList& files) {
  QStringList names;
  for (const QString& f : files)
    names << QStringLiteral("\u201E") + QDir::toNativeSeparators(f) + QStringLiteral("\u201C");
  if (names.size() == 1)
    return QStringLiteral("Die Datei %1 enth\u00E4lt keine DATANORM-S\u00E4tze.").arg(names[0]);
  return QStringLiteral("Die Dateien %1 enthalten keine DATANORM-S\u00E4tze.")
      .arg(names.join(QStringLiteral(", ")));
}
