// SPDX-License-Identifier: MIT
// Progress, cancel and faults of a running export, for both writers alike.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <vector>

#include "TestFileSizeLimit.h"
#include "export/DnExport.h"
#include "export/DnXlsxWriter.h"
#include "export/ExportFixture.h"
#include "infra/DnError.h"
#include "model/DnCatalog.h"

namespace {

class ExportRunTest : public TExportFixture, public testing::WithParamInterface<TExportFormat> {
 protected:
  void SetUp() override {
    TExportFixture::SetUp();
    // The three-byte "alt" file at the target lets each test check that a cancelled or failed
    // export leaves the previous contents untouched.
    QFile old(Target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
    Opt.FileFormat = GetParam();
    Opt.Cols = {TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcListenpreis, TDnCol::dcLangtext};
    // i % 3 cycles through 1001, 1002 and 1003. With SheetRows 7000, the 20000 rows need at least
    // three worksheets.
    for (int i = 0; i < 20000; ++i) Articles.push_back(All()[size_t(i % 3)]);
  }
  QString Target() const { return Path(QStringLiteral("out.dat")); }
  /// What the export with \a run throws: "" for none, "cancelled", or the error's message.
  QString Run(const TDnExportRun& run, const QString& target = {}) {
    // Turning the outcome into a string lets one EXPECT_EQ cover success, cancel and error alike.
    // The cancel handler comes first, so it is matched before the general error handler.
    try {
      // An empty target falls back to out.dat in the scratch folder.
      ExportArticles(Cat, Articles, target.isEmpty() ? Target() : target, Opt, run);
    } catch (const TDnCancelled&) {
      return QStringLiteral("cancelled");
    } catch (const TDnError& e) {
      return e.Message();
    }
    return QString();
  }
  QStringList Entries() const {
    // Hidden is included so that leftover scratch files show up too, even dot-named ones.
    return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  void ExpectOldFileOnly() {
    QFile f(Target());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "alt");
    // The folder must hold exactly one entry, the old target, so no partial or temporary file may
    // remain.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("out.dat")});
  }

  TCsvOptions Opt;
  std::vector<const TDnArticle*> Articles;
};

TEST_P(ExportRunTest, ProgressRisesToAllArticles) {
  std::vector<qint64> seen;
  TDnExportRun run;
  run.SheetRows = 7000;  // several sheets for the workbook
  run.Progress = [&seen](qint64 done, qint64 total) {
    EXPECT_EQ(total, 20000);
    seen.push_back(done);
  };
  EXPECT_EQ(Run(run), QString());
  // 20000 articles must yield at least five progress reports, not just one at the end.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen.front(), 0);
  EXPECT_LE(seen.front(), 2048);  // every few thousand articles
  // The last report equals the total, so progress ends at the full count.
  EXPECT_EQ(seen.back(), 20000);
  // Anything larger than the three bytes of "alt" shows that the old file was replaced.
  EXPECT_GT(QFileInfo(Target()).size(), 3);
}

TEST_P(ExportRunTest, CancelKeepsThePreviousFileAndLeavesNothingBehind) {
  struct TCase {
    const char* Name;
    qint64 At;  // cancel once this many are written; -1 before the start
  };
  // With -1 the flag is set before any work. 9000 lies on the second sheet, past the first 7000
  // rows. 20000 trips only after every article is written, so a cancel must still win before the
  // target is replaced.
  const TCase cases[] = {{"before the start", -1},
                         {"at the first progress", 1},
                         {"on the second sheet", 9000},
                         {"with every article written", 20000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The flag starts set only in the "before the start" case.
    std::atomic<bool> cancel{c.At < 0};
    qint64 last = 0;
    TDnExportRun run;
    run.SheetRows = 7000;
    run.Cancel = &cancel;
    run.Progress = [&](qint64 done, qint64) {
      last = done;
      // The flag is raised only once done reaches At, and the exporter sees it after this callback
      // returns.
      if (c.At >= 0 && done >= c.At) cancel = true;
    };
    EXPECT_EQ(Run(run), QStringLiteral("cancelled"));
    // A flag set before the start means no progress is ever reported, so last stays 0.
    if (c.At < 0)
      EXPECT_EQ(last, 0);
    else
      EXPECT_GE(last, c.At);
    ExpectOldFileOnly();
  }
}

TEST_P(ExportRunTest, TargetFolderRemovedDuringTheExport) {
  const QString folder = Path(QStringLiteral("ziel"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString target = folder + QStringLiteral("/out.dat");
  TDnExportRun run;
  run.Progress = [&](qint64 done, qint64) {
    // The folder is removed at the first report with done > 0. The exists check stops later
    // reports from trying again.
    if (done > 0 && QFileInfo::exists(folder)) QDir(folder).removeRecursively();
  };
  EXPECT_EQ(Run(run, target),
            QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: Der Ordner "
                           "existiert nicht.")
                .arg(target));
  // The export must not recreate the removed folder.
  EXPECT_FALSE(QFileInfo::exists(folder));
  // Target() lies in FDir itself, not in ziel, so its old contents must survive untouched.
  ExpectOldFileOnly();
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ExportRunTest,
                         testing::Values(TExportFormat::efCsv, TExportFormat::efXlsx),
                         [](const testing::TestParamInfo<TExportFormat>& p) {
                           // These names become the instance suffixes Csv and Xlsx in the test
                           // names.
                           return p.param == TExportFormat::efCsv ? "Csv" : "Xlsx";
                         });

using XlsxSheetsFailureTest = TExportFixture;

TEST_F(XlsxSheetsFailureTest, DiskFullOnTheSecondSheetKeepsThePreviousFile) {
  // Two sheets of the same size: the limit lets each worksheet's scratch file and the first
  // sheet in the package through, and stops the package on the second.
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcPE, TDnCol::dcListenpreis};
  // 40000 copies of one article with SheetRows 20001 (header plus 20000 rows) give two sheets of
  // exactly 20000 rows each, so the two worksheets are the same size.
  const std::vector<const TDnArticle*> articles(40000, Art(u"1002"));
  TDnExportRun run;
  run.SheetRows = 20001;
  const QString probe = Path(QStringLiteral("probe.xlsx"));
  // The probe runs without a limit and measures the full workbook size that the cap is derived
  // from.
  WriteXlsx(Cat, articles, probe, opt, run);
  const qint64 size = QFileInfo(probe).size();
  ASSERT_GT(size, 8192);
  const QString target = Path(QStringLiteral("out.xlsx"));
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  QString message;
  {
    // The cap is three quarters of the probe's size; a 100000-byte probe, for example, gives a
    // 75000-byte limit.
    TFileSizeLimit limit(rlim_t(size * 3 / 4));
    ASSERT_TRUE(limit.Ok());
    try {
      WriteXlsx(Cat, articles, target, opt, run);
    } catch (const TDnError& e) {
      message = e.Message();
    }
  }
  EXPECT_EQ(message,
            QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: Die Datei "
                           "\u00FCberschreitet die zul\u00E4ssige Dateigr\u00F6\u00DFe.")
                .arg(target));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "alt");
  // probe.xlsx stays and out.xlsx keeps "alt", and no scratch file is left beside them.
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("out.xlsx"), QStringLiteral("probe.xlsx")}));
}

}  // namespace
