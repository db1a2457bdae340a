// SPDX-License-Identifier: MIT
// The plain-table writer (the comparison's change table): further sheets past the row limit,
// progress, and cancel keeping the previous file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <string>

#include "TestZip.h"
#include "export/DnTable.h"
#include "infra/DnError.h"

namespace {

/// A table of \a rows rows: a running number, a text and a percentage.
TDnTable Numbered(size_t rows) {
  TDnTable t;
  t.SheetName = QStringLiteral("Vergleich");
  t.Title = QStringLiteral("Test");
  t.Headers = {QStringLiteral("Nr"), QStringLiteral("Text"), QStringLiteral("Änderung %")};
  t.RowCount = rows;
  // The row callback writes cells 0 to 2 directly, so the writer must hand in a vector that
  // already holds one cell per header. The running number is r + 1, so row 0 shows 1.
  t.Row = [](size_t r, std::vector<TDnTableCell>* cells) {
    (*cells)[0] = {TDnTableCell::TKind::tkNumber, QString(), double(r + 1)};
    (*cells)[1] = {TDnTableCell::TKind::tkText, QStringLiteral("Zeile %1").arg(r + 1), 0};
    (*cells)[2] = {TDnTableCell::TKind::tkPercent, QString(), 4.2};
  };
  return t;
}

TEST(TableTest, RowsBeyondTheSheetLimitGoOnFurtherSheets) {
  // Four rows per sheet with the header: three table rows each.
  struct TCase {
    size_t Rows;
    std::vector<int> SheetRows;  // the <row> elements of each sheet, header included
  } cases[] = {{0, {1}}, {3, {4}}, {4, {4, 2}}, {7, {4, 4, 2}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.xlsx"));
    TCsvOptions opt;
    TDnExportRun run;
    // With the header counted, each sheet takes three table rows: 7 rows give sheets of 4, 4 and 2
    // <row> elements.
    run.SheetRows = 4;
    WriteTable(Numbered(c.Rows), path, opt, run);
    const QString workbook =
        QString::fromStdString(ReadZipMember(path, "xl/workbook.xml").value_or(""));
    int first = 1;
    for (size_t s = 0; s < c.SheetRows.size(); ++s) {
      const QString name =
          s == 0 ? QStringLiteral("Vergleich") : QStringLiteral("Vergleich %1").arg(s + 1);
      EXPECT_TRUE(workbook.contains(QStringLiteral("<sheet name=\"%1\"").arg(name)))
          << name.toStdString();
      // A name with a space is quoted in the range reference, as in 'Vergleich 2'!$A$1:$C$4.
      const QString quoted = name.contains(u' ') ? u'\'' + name + u'\'' : name;
      EXPECT_TRUE(workbook.contains(QStringLiteral("localSheetId=\"%1\"").arg(s)));
      // The filter range spans columns A to C and every row of that sheet, header included.
      EXPECT_TRUE(workbook.contains(quoted + QStringLiteral("!$A$1:$C$%1").arg(c.SheetRows[s])));
      const QString sheet = QString::fromStdString(
          ReadZipMember(path, "xl/worksheets/sheet" + std::to_string(s + 1) + ".xml").value_or(""));
      EXPECT_EQ(sheet.count(QStringLiteral("<row ")), c.SheetRows[s]);
      // Only the first sheet is marked as selected.
      EXPECT_EQ(sheet.contains(QStringLiteral("tabSelected")), s == 0);
      // Each sheet starts over with its header and goes on where the one before ended.
      EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A1\" s=\"1\" t=\"inlineStr\">")));
      if (c.SheetRows[s] > 1) {
        // The first data cell carries on the running number; in the 7-row case the second sheet
        // starts at 4 and the third at 7.
        EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A2\"><v>%1</v>").arg(first)));
      }
      first += c.SheetRows[s] - 1;
    }
    // No sheet exists past the expected count.
    EXPECT_FALSE(
        ReadZipMember(path, "xl/worksheets/sheet" + std::to_string(c.SheetRows.size() + 1) + ".xml")
            .has_value());
  }
}

TEST(TableTest, ProgressAndCancelKeepThePreviousFile) {
  for (TExportFormat fmt : {TExportFormat::efXlsx, TExportFormat::efCsv}) {
    // The cases are a cancel before the start (-1), at the first report (1), and late at 9000 of
    // 10000 rows.
    for (qint64 cancelAt : {qint64(-1), qint64(1), qint64(9000)}) {
      SCOPED_TRACE(testing::Message() << int(fmt) << " " << cancelAt);
      QTemporaryDir dir;
      const QString path = dir.filePath(QStringLiteral("v.dat"));
      QFile old(path);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("alt");
      old.close();
      TCsvOptions opt;
      opt.FileFormat = fmt;
      // With -1 the flag starts set, and since done >= -1 always holds, any report would set it
      // again.
      std::atomic<bool> cancel = cancelAt < 0;
      TDnExportRun run;
      run.Cancel = &cancel;
      qint64 last = 0;
      run.Progress = [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, 10000);
        // Progress never goes backwards within one run.
        EXPECT_GE(done, last);
        last = done;
        if (done >= cancelAt) cancel = true;
      };
      // Even a cancel at 9000 rows must throw TDnCancelled instead of finishing the file.
      EXPECT_THROW(WriteTable(Numbered(10000), path, opt, run), TDnCancelled);
      ASSERT_TRUE(old.open(QIODevice::ReadOnly));
      EXPECT_EQ(old.readAll(), "alt");
      old.close();
      // Only the old file remains, with no temporary file beside it.
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList{QStringLiteral("v.dat")});
    }
    // Without a cancel the progress ends at every row.
    QTemporaryDir dir;
    qint64 last = 0;
    TDnExportRun run;
    run.Progress = [&last](qint64 done, qint64) { last = done; };
    TCsvOptions opt;
    opt.FileFormat = fmt;
    WriteTable(Numbered(10000), dir.filePath(QStringLiteral("v.dat")), opt, run);
    // Without a cancel, the last report equals the 10000 rows of the table.
    EXPECT_EQ(last, 10000);
  }
}

}  // namespace
