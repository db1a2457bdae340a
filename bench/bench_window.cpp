// SPDX-License-Identifier: MIT
// The window on a large catalog, offscreen: time from OpenFiles to the filled table, the
// longest pause of the UI thread meanwhile, and how many cells scrolling through asks for.
// Usage: bench_window FILE...
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <cstdio>

#include "app/uDnMain.h"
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

  // The UI thread's heartbeat: the longest gap between two ticks while loading.
  QElapsedTimer beat;
  qint64 longest = 0;
  QTimer heart;
  heart.setInterval(5);
  QObject::connect(&heart, &QTimer::timeout, [&] { longest = std::max(longest, beat.restart()); });

  QSignalSpy done(&w, &TFrmMain::LoadFinished);
  QElapsedTimer clock;
  clock.start();
  beat.start();
  heart.start();
  w.OpenFiles(files);
  if (!done.wait(600000)) return 1;
  const qint64 toTable = clock.elapsed();
  heart.stop();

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
  std::printf("rows: %lld, columns: %d\n", static_cast<long long>(rows), w.Model()->columnCount());
  std::printf("OpenFiles to filled table: %.2f s\n", toTable / 1000.0);
  std::printf("longest pause of the UI thread during the load: %lld ms\n",
              static_cast<long long>(longest));
  std::printf("scrolling top to bottom in %d steps: %.2f s, %lld cells asked (%.1f per step)\n",
              steps, scroll.elapsed() / 1000.0, static_cast<long long>(w.Model()->CellRequests),
              double(w.Model()->CellRequests) / std::max(1, steps));
  return 0;
}
