// SPDX-License-Identifier: MIT
// The comparison of two large deliveries: the time of the comparison itself (both catalogs
// loaded), its extra memory per article, and the whole of what "tessaro-cli compare" does
// (loading both, comparing, the summary) against loading both alone.
// Usage: bench_compare OLD_FILE NEW_FILE [REPEATS]   (each side with its related files)
#include <malloc.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "logic/DnCommands.h"
#include "logic/DnCompare.h"
#include "logic/DnCompareReport.h"
#include "logic/DnLoad.h"

namespace {

/// Heap bytes in use (glibc's own count).
qint64 HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return qint64(m.uordblks) + qint64(m.hblkhd);
}

/// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
qint64 StatusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ')[0].toLongLong();
  return -1;
}

/// Resets the peak of the resident memory, so that VmHWM shows the peak from now on.
void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Aufruf: bench_compare ALT NEU [WIEDERHOLUNGEN]\n");
    return 2;
  }
  const QString oldFile = QString::fromLocal8Bit(argv[1]);
  const QString newFile = QString::fromLocal8Bit(argv[2]);
  const int repeats = argc > 3 ? std::max(1, atoi(argv[3])) : 5;

  QElapsedTimer t;
  t.start();
  TDnLoadResult older = LoadFileSet({oldFile}, true, nullptr);
  const double loadOld = t.elapsed() / 1000.0;
  t.restart();
  TDnLoadResult newer = LoadFileSet({newFile}, true, nullptr);
  const double loadNew = t.elapsed() / 1000.0;
  if (!older.Err.isEmpty() || !newer.Err.isEmpty()) {
    std::fprintf(stderr, "%s%s\n", qPrintable(older.Err), qPrintable(newer.Err));
    return 1;
  }
  const qint64 articles = std::max(older.Cat->Articles.size(), newer.Cat->Articles.size());
  std::printf("articles: %lld old, %lld new\n", static_cast<long long>(older.Cat->Articles.size()),
              static_cast<long long>(newer.Cat->Articles.size()));
  std::printf("loading as the window does: old %.2f s, new %.2f s, both %.2f s\n", loadOld, loadNew,
              loadOld + loadNew);

  std::vector<double> times, cpus, summaries;
  qint64 retained = 0, peak = 0;
  for (int i = 0; i < repeats; ++i) {
    const qint64 heapBefore = HeapInUse();
    const qint64 rssBefore = StatusKb("VmRSS:");
    ResetPeak();
    t.restart();
    const std::clock_t cpu = std::clock();
    TDnComparison cmp;
    cmp.Compare(*older.Cat, *newer.Cat);
    times.push_back(t.elapsed() / 1000.0);
    cpus.push_back(double(std::clock() - cpu) / CLOCKS_PER_SEC);
    peak = std::max(peak, (StatusKb("VmHWM:") - rssBefore) * 1024);
    retained = std::max(retained, HeapInUse() - heapBefore);
    t.restart();
    const QString text = CmpSummaryText(cmp, oldFile, newFile);
    summaries.push_back(t.elapsed() / 1000.0);
    if (i == 0)
      std::printf(
          "new %lld, removed %lld, changed %lld, unchanged %lld\n",
          static_cast<long long>(cmp.CountNew()), static_cast<long long>(cmp.CountRemoved()),
          static_cast<long long>(cmp.CountChanged()), static_cast<long long>(cmp.CountUnchanged()));
  }
  std::printf("comparison: median %.3f s of %d runs (min %.3f, max %.3f)\n", Median(times), repeats,
              *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()));
  std::printf("comparison: median %.3f s of processor time (both threads)\n", Median(cpus));
  std::printf("summary text: median %.3f s\n", Median(summaries));
  std::printf("extra memory of the comparison: %.1f bytes per article kept, %.1f at the peak\n",
              double(retained) / double(articles), double(peak) / double(articles));
  return 0;
}
