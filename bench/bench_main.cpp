// SPDX-License-Identifier: MIT
// Benchmarks on a large generated catalog. The catalog's files come from the environment
// variable TESSARO_BENCH_FILES (paths separated by ':'); bench/run_bench.sh generates them.
// Run one benchmark per process (--benchmark_filter) when its peak memory matters.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "export/DnDatanormWriter.h"
#include "export/DnExport.h"
#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "logic/DnBrowser.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"

namespace {

QStringList BenchFiles() {
  const char* env = std::getenv("TESSARO_BENCH_FILES");
  if (!env || !*env) return {};
  return QString::fromLocal8Bit(env).split(u':', Qt::SkipEmptyParts);
}

qint64 InputBytes(const QStringList& files) {
  qint64 n = 0;
  for (const QString& f : files) n += QFileInfo(f).size();
  return n;
}

/// A field of /proc/self/status in bytes (VmRSS, VmHWM).
qint64 ProcStatus(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(strlen(key)) + 1).trimmed().split(' ')[0].toLongLong() * 1024;
  return 0;
}

void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

/// The catalog loaded once for the query benchmarks.
TDnLoadResult& Loaded() {
  static TDnLoadResult r = LoadCatalog(BenchFiles(), nullptr);
  return r;
}

void SkipWithoutFiles(benchmark::State& state) {
  if (BenchFiles().isEmpty()) state.SkipWithError("TESSARO_BENCH_FILES is not set");
}

void BM_LoadFiles(benchmark::State& state) {
  SkipWithoutFiles(state);
  const QStringList files = BenchFiles();
  const qint64 bytes = InputBytes(files);
  for (auto _ : state) {
    const qint64 before = ProcStatus("VmRSS:");
    ResetPeak();
    auto cat = std::make_unique<TDnCatalog>();
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    cat->LoadFiles(files, nullptr);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Processor time of all threads: less disturbed than the wall time by other processes.
    state.counters["cpu_s"] = double(std::clock() - c0) / CLOCKS_PER_SEC;
    // The time is the load's alone, without the counting below.
    state.SetIterationTime(secs);
    const qint64 after = ProcStatus("VmRSS:") - before;
    const qint64 peak = ProcStatus("VmHWM:") - before;
    const double n = double(cat->Articles.size());
    state.counters["articles"] = n;
    state.counters["MB_per_s"] = double(bytes) / 1e6 / secs;
    state.counters["ns_per_article"] = secs * 1e9 / n;
    state.counters["rss_after_MB"] = double(after) / 1e6;
    state.counters["rss_after_x_input"] = double(after) / double(bytes);
    state.counters["rss_peak_x_input"] = double(peak) / double(bytes);
    state.counters["rss_bytes_per_article"] = double(after) / n;
    state.counters["rss_after_bytes"] = double(after);
    double steps = 0;
    for (const TDnArticle& a : cat->Articles) steps += double(cat->Staffeln(a).size());
    state.counters["steps"] = steps;
    state.counters["step_store_bytes"] = double(cat->StaffelBytes());
    benchmark::DoNotOptimize(cat);
  }
}
BENCHMARK(BM_LoadFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

/// How soon a load stops when asked to: another thread sets the cancel flag once the reading
/// has reported 50 %; the time runs from setting it until LoadFiles has returned (thrown
/// TDnCancelled). Freeing what had been read is counted apart (free_ms).
void BM_CancelLoad(benchmark::State& state) {
  SkipWithoutFiles(state);
  using TClock = std::chrono::steady_clock;
  auto ms = [](TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  double stopMax = 0, stopSum = 0, freeSum = 0, percentSum = 0;
  int runs = 0;
  for (auto _ : state) {
    std::atomic<bool> cancel{false};
    std::atomic<int> percent{0};
    bool cancelled = false;
    TClock::time_point returned, freed;
    std::thread loader([&] {
      auto cat = std::make_unique<TDnCatalog>();
      try {
        cat->LoadFiles(
            BenchFiles(), [&](int p, const QString&) { percent = p; }, &cancel);
      } catch (const TDnCancelled&) {
        cancelled = true;
      }
      returned = TClock::now();
      cat.reset();
      freed = TClock::now();
    });
    while (percent.load() < 50) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const TClock::time_point set = TClock::now();
    cancel = true;
    loader.join();
    if (!cancelled) {
      state.SkipWithError("the load ended before it was cancelled");
      break;
    }
    const double stop = ms(returned - set);
    state.SetIterationTime(stop / 1000);
    stopMax = std::max(stopMax, stop);
    stopSum += stop;
    freeSum += ms(freed - returned);
    percentSum += percent.load();
    ++runs;
  }
  if (runs == 0) return;
  state.counters["stop_ms_mean"] = stopSum / runs;
  state.counters["stop_ms_max"] = stopMax;
  state.counters["free_ms_mean"] = freeSum / runs;
  state.counters["cancelled_at_percent"] = percentSum / runs;
}
BENCHMARK(BM_CancelLoad)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

/// The load as the window runs it before it shows the table: reading and columns with data;
/// the search texts follow behind the table (BM_SearchTexts), counted in the peak here.
void BM_LoadAsWindow(benchmark::State& state) {
  SkipWithoutFiles(state);
  for (auto _ : state) {
    const qint64 before = ProcStatus("VmRSS:");
    ResetPeak();
    TDnLoadResult r = LoadCatalog(BenchFiles(), nullptr, nullptr, false);
    state.PauseTiming();
    r.Texts = BuildSearchTexts(*r.Cat);
    state.ResumeTiming();
    const double bytes = double(InputBytes(BenchFiles()));
    state.counters["articles"] = double(r.Cat ? r.Cat->Articles.size() : 0);
    state.counters["rss_after_x_input"] = double(ProcStatus("VmRSS:") - before) / bytes;
    state.counters["rss_peak_x_input"] = double(ProcStatus("VmHWM:") - before) / bytes;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LoadAsWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SearchTexts(benchmark::State& state) {
  SkipWithoutFiles(state);
  TDnCatalog& cat = *Loaded().Cat;
  for (auto _ : state) {
    TDnSearchTexts texts = BuildSearchTexts(cat);
    state.counters["MB"] = double(texts.MemoryBytes()) / 1e6;
    benchmark::DoNotOptimize(texts);
  }
  state.SetItemsProcessed(state.iterations() * cat.Articles.size());
}
BENCHMARK(BM_SearchTexts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ColumnsWithData(benchmark::State& state) {
  SkipWithoutFiles(state);
  // A fresh catalog: the long-text cache must be empty, as after reading.
  TDnCatalog cat;
  cat.LoadFiles(BenchFiles(), nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(ColumnsWithData(cat));
}
BENCHMARK(BM_ColumnsWithData)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_LangtextFirstCall(benchmark::State& state) {
  SkipWithoutFiles(state);
  TDnCatalog cat;
  cat.LoadFiles(BenchFiles(), nullptr);
  for (auto _ : state) {
    qint64 chars = 0;
    for (const TDnArticle& a : cat.Articles) chars += cat.Langtext(a).size();
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * cat.Articles.size());
}
BENCHMARK(BM_LangtextFirstCall)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CellValueDefaultColumns(benchmark::State& state) {
  SkipWithoutFiles(state);
  TDnCatalog& cat = *Loaded().Cat;
  const std::vector<TDnCol> cols = DefaultTableCols.ToList();
  for (auto _ : state) {
    qint64 chars = 0;
    for (const TDnArticle& a : cat.Articles)
      for (TDnCol c : cols)
        chars += CellValue(cat, a, c, kNumFmtDE, false, TLangtextMode::lmLineBreaks).size();
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * cat.Articles.size() * qint64(cols.size()));
}
BENCHMARK(BM_CellValueDefaultColumns)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// \a extra: two more columns after the 14 of the table, for the cost of the priced ones
/// against two that read stored prices.
void Export(benchmark::State& state, TExportFormat fmt, bool priced = false,
            std::initializer_list<TDnCol> extra = {}) {
  SkipWithoutFiles(state);
  TDnCatalog& cat = *Loaded().Cat;
  // Priced: a quote and markups set, and the surcharge and selling price as two more columns.
  cat.Kalkulation = TDnKalkulation();
  if (priced) {
    cat.Kalkulation.Notierung = 879;
    cat.Kalkulation.HasAufschlag = true;
    cat.Kalkulation.Aufschlag = 25;
    for (const QString& g : cat.RabattGroups().keys())
      cat.Kalkulation.GruppenAufschlag.insert(g, 30);
  }
  std::vector<const TDnArticle*> articles;
  for (const TDnArticle& a : cat.Articles) articles.push_back(&a);
  TCsvOptions opt = TCsvOptions::Default();
  opt.FileFormat = fmt;
  opt.Cols = DefaultTableCols.ToList();
  if (priced) opt.Cols.insert(opt.Cols.end(), {TDnCol::dcMetallzuschlag, TDnCol::dcVK});
  opt.Cols.insert(opt.Cols.end(), extra);
  QTemporaryDir dir;
  const QString file = dir.filePath(fmt == TExportFormat::efCsv ? QStringLiteral("a.csv")
                                                                : QStringLiteral("a.xlsx"));
  // As the window and tessaro-cli run it: with a cancel flag and progress reports.
  std::atomic<bool> cancel{false};
  qint64 reports = 0;
  TDnExportRun run;
  run.Cancel = &cancel;
  run.Progress = [&reports](qint64, qint64) { ++reports; };
  for (auto _ : state) {
    const qint64 before = ProcStatus("VmRSS:");
    ResetPeak();
    const std::clock_t c0 = std::clock();
    ExportArticles(cat, articles, file, opt, run);
    // Processor time of all threads: less disturbed than the wall time by other processes.
    state.counters["cpu_s"] = double(std::clock() - c0) / CLOCKS_PER_SEC;
    state.counters["progress_reports"] = double(reports);
    state.counters["peak_added_MB"] = double(ProcStatus("VmHWM:") - before) / 1e6;
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
  }
  state.SetItemsProcessed(state.iterations() * qint64(articles.size()));
}
void BM_ExportCsv(benchmark::State& state) { Export(state, TExportFormat::efCsv); }
void BM_ExportXlsx(benchmark::State& state) { Export(state, TExportFormat::efXlsx); }
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_ExportCsvPriced(benchmark::State& state) { Export(state, TExportFormat::efCsv, true); }
BENCHMARK(BM_ExportCsvPriced)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The same 16 columns' width with two price columns of stored data (list price and EK again).
void BM_ExportCsvTwoPrices(benchmark::State& state) {
  Export(state, TExportFormat::efCsv, false, {TDnCol::dcListenpreis, TDnCol::dcEK});
}
BENCHMARK(BM_ExportCsvTwoPrices)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// The whole catalog written as a DATANORM 5 delivery (code page 850) and checked by reading
/// it back, as tessaro-cli runs it: into a folder, or with \a zip into a ZIP archive.
void ExportDatanorm(benchmark::State& state, bool zip) {
  SkipWithoutFiles(state);
  TDnCatalog& cat = *Loaded().Cat;
  std::vector<const TDnArticle*> articles;
  for (const TDnArticle& a : cat.Articles) articles.push_back(&a);
  QTemporaryDir dir;
  const QString target = dir.filePath(zip ? QStringLiteral("a.zip") : QStringLiteral("a"));
  std::atomic<bool> cancel{false};
  qint64 reports = 0;
  TDnExportRun run;
  run.Cancel = &cancel;
  run.Progress = [&reports](qint64, qint64) { ++reports; };
  for (auto _ : state) {
    const qint64 before = ProcStatus("VmRSS:");
    ResetPeak();
    TDnCheckReport rows;
    const qsizetype written = ExportDatanorm(cat, articles, true, target,
                                             {TDnFormat::dfDN5, TDnCodepage::cpDos850}, &rows, run);
    state.counters["peak_added_MB"] = double(ProcStatus("VmHWM:") - before) / 1e6;
    state.counters["written"] = double(written);
    state.counters["report_rows"] = double(rows.size());
    state.counters["progress_reports"] = double(reports);
    qint64 bytes = 0;
    for (const QFileInfo& f : QDir(dir.path()).entryInfoList(QDir::Files)) bytes += f.size();
    for (const QFileInfo& f : QDir(target).entryInfoList(QDir::Files)) bytes += f.size();
    state.counters["file_MB"] = double(bytes) / 1e6;
  }
  state.SetItemsProcessed(state.iterations() * qint64(articles.size()));
}
void BM_ExportDatanorm5(benchmark::State& state) { ExportDatanorm(state, false); }
void BM_ExportDatanorm5Zip(benchmark::State& state) { ExportDatanorm(state, true); }
BENCHMARK(BM_ExportDatanorm5)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportDatanorm5Zip)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// For comparison: the same delivery made in memory as a whole, saved, and read back into a
/// second catalog of the same size, which the check then compares with.
void BM_ExportDatanorm5InOnePiece(benchmark::State& state) {
  SkipWithoutFiles(state);
  TDnCatalog& cat = *Loaded().Cat;
  std::vector<const TDnArticle*> articles;
  for (const TDnArticle& a : cat.Articles) articles.push_back(&a);
  QTemporaryDir dir;
  for (auto _ : state) {
    const qint64 before = ProcStatus("VmRSS:");
    ResetPeak();
    TDnDelivery d =
        WriteDelivery(cat, articles, true, {TDnFormat::dfDN5, TDnCodepage::cpDos850}, {});
    const QStringList paths = SaveDelivery(d, dir.filePath(QStringLiteral("a")));
    d.Files.clear();
    TDnCatalog back;
    back.LoadFiles(paths, {});
    const TDnCheckReport rows = CheckDelivery(cat, back, d, true, TDnFormat::dfDN5);
    state.counters["peak_added_MB"] = double(ProcStatus("VmHWM:") - before) / 1e6;
    state.counters["report_rows"] = double(rows.size());
  }
  state.SetItemsProcessed(state.iterations() * qint64(articles.size()));
}
BENCHMARK(BM_ExportDatanorm5InOnePiece)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

/// A browser over the loaded catalog, as the window holds it after a load.
TDnBrowser& Browser() {
  static TDnBrowser b = [] {
    TDnBrowser x;
    x.TakeLoad(LoadCatalog(BenchFiles(), nullptr));
    x.BuildColumns(QString());
    return x;
  }();
  return b;
}

/// Two words that a fair share of a generated catalog holds.
const QString kTwoWords = QStringLiteral("rohr 15");

void BM_FilterEmpty(benchmark::State& state) {
  SkipWithoutFiles(state);
  TDnBrowser& b = Browser();
  for (auto _ : state) b.ApplyFilter(QString(), false);
  state.counters["rows"] = double(b.RowCount());
}
BENCHMARK(BM_FilterEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterTwoWords(benchmark::State& state) {
  SkipWithoutFiles(state);
  TDnBrowser& b = Browser();
  for (auto _ : state) b.ApplyFilter(kTwoWords, false);
  state.counters["rows"] = double(b.RowCount());
}
BENCHMARK(BM_FilterTwoWords)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildSearchLang(benchmark::State& state) {
  SkipWithoutFiles(state);
  for (auto _ : state) {
    // A fresh load each time: the long-text search texts are built once per load.
    state.PauseTiming();
    TDnBrowser b;
    b.TakeLoad(LoadCatalog(BenchFiles(), nullptr));
    state.ResumeTiming();
    b.ApplyFilter(QStringLiteral("x"), true);
    state.counters["MB"] = double(b.LongTextSearchTexts().MemoryBytes()) / 1e6;
  }
}
BENCHMARK(BM_BuildSearchLang)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FilterTwoWordsInLangtext(benchmark::State& state) {
  SkipWithoutFiles(state);
  TDnBrowser& b = Browser();
  b.ApplyFilter(kTwoWords, true);  // builds the long-text search texts once
  for (auto _ : state) b.ApplyFilter(kTwoWords, true);
  state.counters["rows"] = double(b.RowCount());
}
BENCHMARK(BM_FilterTwoWordsInLangtext)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Sorting all articles by one column, the direction turned each time as a second click on
/// the header does. The first sort, which prepares the column's keys, is not timed with the
/// others: first_s is its time, first_peak_added_MB the memory it takes for a moment,
/// key_bytes_per_article what the kept keys of all columns sorted so far take.
void Sort(benchmark::State& state, TDnCol col, bool german = false) {
  SkipWithoutFiles(state);
  TDnBrowser& b = Browser();
  b.ShowAllColumns();
  b.SetGermanOrder(german);
  b.ApplyFilter(QString(), false);
  if (!b.SortByColumn(col, false)) {
    state.SkipWithError("column not shown");
    return;
  }
  const qint64 before = ProcStatus("VmRSS:");
  ResetPeak();
  const auto t0 = std::chrono::steady_clock::now();
  const std::clock_t c0 = std::clock();
  b.ApplySort();
  // What preparing the keys takes for a moment on top of what stays.
  state.counters["first_peak_added_MB"] = double(ProcStatus("VmHWM:") - before) / 1e6;
  state.counters["first_s"] =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Processor time of all threads: less disturbed than the wall time by other processes.
  state.counters["first_cpu_s"] = double(std::clock() - c0) / CLOCKS_PER_SEC;
  for (auto _ : state) {
    b.SortByColumn(col, !b.SortDescending());
    b.ApplySort();
  }
  state.counters["key_bytes_per_article"] =
      double(b.SortKeyBytes()) / double(b.Catalog().Articles.size());
  b.SetSort(-1, false);
}
void BM_SortByPrice(benchmark::State& state) { Sort(state, TDnCol::dcListenpreis); }
void BM_SortByText(benchmark::State& state) { Sort(state, TDnCol::dcKurztext); }
void BM_SortByArtNr(benchmark::State& state) { Sort(state, TDnCol::dcArtNr); }
void BM_SortByUnit(benchmark::State& state) { Sort(state, TDnCol::dcME); }
void BM_SortByGroupName(benchmark::State& state) { Sort(state, TDnCol::dcWGText); }
void BM_SortByLangtext(benchmark::State& state) { Sort(state, TDnCol::dcLangtext); }
void BM_SortByPurchasePrice(benchmark::State& state) { Sort(state, TDnCol::dcEK); }
void BM_SortByDiscount(benchmark::State& state) { Sort(state, TDnCol::dcRabatt); }
void BM_SortByTextGerman(benchmark::State& state) { Sort(state, TDnCol::dcKurztext, true); }
BENCHMARK(BM_SortByPrice)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_SortByText)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_SortByArtNr)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_SortByUnit)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_SortByGroupName)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_SortByLangtext)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_SortByPurchasePrice)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_SortByDiscount)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_SortByTextGerman)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

/// A click on the short-text header as the window runs it: the view rebuilt from catalog order,
/// then sorted, the direction turned each time; the column's keys prepared before.
void BM_HeaderClickText(benchmark::State& state) {
  SkipWithoutFiles(state);
  TDnBrowser& b = Browser();
  b.ShowAllColumns();
  b.SortByColumn(TDnCol::dcKurztext, false);
  b.ApplyFilter(QString(), false);
  int col = b.SortColumn();
  for (auto _ : state) b.HeaderClick(col, QString(), false);
  b.SetSort(-1, false);
}
BENCHMARK(BM_HeaderClickText)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

/// The two-word filters with ß = ss and ä = ae; the texts in that spelling are prepared once
/// (first_s).
void FilterFolded(benchmark::State& state, bool inLangtext) {
  SkipWithoutFiles(state);
  TDnBrowser& b = Browser();
  b.SetSearchFolding(true);
  const auto t0 = std::chrono::steady_clock::now();
  b.ApplyFilter(kTwoWords, inLangtext);
  state.counters["first_s"] =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (auto _ : state) b.ApplyFilter(kTwoWords, inLangtext);
  state.counters["rows"] = double(b.RowCount());
  b.SetSearchFolding(false);
}
void BM_FilterTwoWordsFolded(benchmark::State& state) { FilterFolded(state, false); }
void BM_FilterTwoWordsInLangtextFolded(benchmark::State& state) { FilterFolded(state, true); }
BENCHMARK(BM_FilterTwoWordsFolded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterTwoWordsInLangtextFolded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
