// SPDX-License-Identifier: MIT
// The window on a large catalog, offscreen: time from OpenFiles to the filled table, and from
// the catalog's hand-over to the window to the filled table (the window's own part); the longest
// pause of the UI thread meanwhile, how many cells scrolling through asks for, and the longest
// pause of the UI thread while the window exports every article as XLSX and as CSV.
// Usage: bench_window FILE...
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "app/uDnMain.h"
#include "export/DnColumns.h"
#include "logic/uSettings.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("TESSARO_CONFIG_DIR"))
    qputenv("TESSARO_CONFIG_DIR", "/tmp/tessaro-bench-config");
  TApplication app(argc, argv);
  QStringList files = app.arguments().mid(1);
  if (files.isEmpty()) {
    std::fprintf(stderr, "Aufruf: bench_window DATEI...\n");
    return 2;
  }
  Settings().LoadRelated = false;
  // No start file: the start-up then only offers the open dialog, which a running load skips.
  TFrmMain w(QStringList{});
  w.resize(1280, 840);
  w.show();
  // The window's first painting (fonts, layout) is not part of a load: done before the clock.
  if (!QTest::qWaitForWindowExposed(&w)) return 1;
  QTest::qWait(200);

  // The UI thread's heartbeat: the longest gap between two ticks while loading.
  QElapsedTimer beat;
  qint64 longest = 0;
  QTimer heart;
  heart.setInterval(5);
  // When the longest gap of the load ended, counted from OpenFiles.
  QElapsedTimer sinceOpen;
  qint64 longestAt = 0;
  QObject::connect(&heart, &QTimer::timeout, [&] {
    const qint64 gap = beat.restart();
    if (gap > longest && sinceOpen.isValid()) longestAt = sinceOpen.elapsed();
    longest = std::max(longest, gap);
  });

  // When the catalog read is handed to the window: the progress panel goes then.
  struct THandOver : QObject {
    QElapsedTimer* Since = nullptr;
    qint64 At = -1;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Hide && At < 0 && Since->isValid()) At = Since->elapsed();
      return QObject::eventFilter(o, e);
    }
  } handOver;
  if (auto* panel = w.findChild<QWidget*>(QStringLiteral("pnlProgress")))
    panel->installEventFilter(&handOver);
  QSignalSpy done(&w, &TFrmMain::LoadFinished);
  QSignalSpy searchReady(&w, &TFrmMain::SearchReady);
  QElapsedTimer clock;
  clock.start();
  beat.start();
  heart.start();
  sinceOpen.start();
  handOver.Since = &sinceOpen;
  w.OpenFiles(files);
  if (!done.wait(600000)) return 1;
  const qint64 toTable = clock.elapsed();
  // The search texts are built behind the table; the UI thread goes on meanwhile.
  if (w.SearchPending() && !searchReady.wait(600000)) return 1;
  const qint64 toSearch = clock.elapsed();
  heart.stop();
  const qint64 loadLongest = longest;
  const qint64 loadLongestAt = longestAt;

  const qint64 rows = w.Model()->rowCount();
  w.Model()->CellRequests = 0;
  QScrollBar* bar = w.Grid()->verticalScrollBar();
  QElapsedTimer scroll;
  scroll.start();
  int steps = 0;
  for (int v = 0; v <= bar->maximum(); v += std::max(1, bar->maximum() / 2000), ++steps) {
    bar->setValue(v);
    w.Grid()->viewport()->repaint();
  }
  bar->setValue(bar->maximum());
  w.Grid()->viewport()->repaint();
  // Exports of every article with the table's default columns, as the window runs them: the
  // longest pause of the UI thread from the start to the finish message, which is then
  // answered.
  QTemporaryDir dir;
  TCsvOptions opt = TCsvOptions::Default();
  opt.Cols = DefaultTableCols.ToList();
  QTimer answer;
  answer.setInterval(50);
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->done(QMessageBox::No);
  });
  answer.start();
  struct TExportFigures {
    qint64 Ms = 0;
    qint64 Longest = 0;
  } exportFigures[2];
  for (TExportFormat fmt : {TExportFormat::efXlsx, TExportFormat::efCsv}) {
    opt.FileFormat = fmt;
    TExportFigures& f = exportFigures[fmt == TExportFormat::efCsv ? 1 : 0];
    QElapsedTimer exportClock;
    // Taken when the file is written, before the finish message.
    const QMetaObject::Connection taken = QObject::connect(&w, &TFrmMain::ExportFinished, [&] {
      f.Ms = exportClock.elapsed();
      f.Longest = std::max(longest, beat.elapsed());
      heart.stop();
    });
    QSignalSpy ended(&w, &TFrmMain::ExportEnded);
    exportClock.start();
    beat.start();
    longest = 0;
    heart.start();
    w.RunExport(dir.filePath(fmt == TExportFormat::efCsv ? QStringLiteral("bench.csv")
                                                         : QStringLiteral("bench.xlsx")),
                opt, false);
    if (!ended.wait(600000) || !ended.first().first().toBool()) return 1;
    QObject::disconnect(taken);
  }

  std::printf("rows: %lld, columns: %d\n", static_cast<long long>(rows), w.Model()->columnCount());
  std::printf("OpenFiles to filled table: %.2f s\n", toTable / 1000.0);
  std::printf("OpenFiles to search ready: %.2f s\n", toSearch / 1000.0);
  if (handOver.At >= 0)
    std::printf("catalog handed to the window to filled table: %lld ms\n",
                static_cast<long long>(toTable - handOver.At));
  std::printf(
      "longest pause of the UI thread during the load: %lld ms (ending %.2f s after "
      "OpenFiles)\n",
      static_cast<long long>(loadLongest), loadLongestAt / 1000.0);
  std::printf("scrolling top to bottom in %d steps: %.2f s, %lld cells asked (%.1f per step)\n",
              steps, scroll.elapsed() / 1000.0, static_cast<long long>(w.Model()->CellRequests),
              double(w.Model()->CellRequests) / std::max(1, steps));
  for (int i = 0; i < 2; ++i)
    std::printf(
        "%s export of %lld articles in the window: %.2f s, longest pause of the UI "
        "thread %lld ms\n",
        i == 0 ? "XLSX" : "CSV", static_cast<long long>(rows), exportFigures[i].Ms / 1000.0,
        static_cast<long long>(exportFigures[i].Longest));
  return 0;
}
