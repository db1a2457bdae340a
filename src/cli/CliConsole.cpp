// SPDX-License-Identifier: MIT
// Printing, wrong calls, loading and writing with a progress line, for every command.
#include "cli/CliConsole.h"

#include <cstdio>
#include <exception>

#include "cli/CliCommands.h"
#include "infra/DnError.h"
#include "infra/DnInterrupt.h"
#include "infra/DnTerminal.h"

namespace {

/// Clears the terminal line for the next progress text.
QString LineStart() { return QStringLiteral("\r\x1b[K"); }

}  // namespace

void Out(const QByteArray& b) { std::fwrite(b.constData(), 1, size_t(b.size()), stdout); }

void Out(const QString& s) { Out(s.toUtf8()); }

void Err(const QString& s) {
  const QByteArray b = s.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

QString UsageErrorText(const QString& message) {
  return QStringLiteral("tessaro-cli: ") + message + QLatin1Char('\n') +
         QStringLiteral("Hilfe: tessaro-cli --help\n");
}

int UsageError(const QString& message) {
  Err(UsageErrorText(message));
  return kCliExitUsage;
}

std::optional<TDnLoadResult> LoadWithProgress(const QStringList& files, bool related,
                                              const QString& label, bool searchTexts) {
  const bool tty = StderrIsTerminal();
  // The label and a colon head every progress text; with no label the line starts with the
  // percentage.
  const QString head = label.isEmpty() ? QString() : label + QStringLiteral(": ");
  TDnProgress progress;
  int last = -1;
  if (tty)
    progress = [&last, &head](int p, const QString& m) {
      if (p == last) return;  // the window's scale repeats percentages
      last = p;
      Err(LineStart() + head + QStringLiteral("%1 % %2").arg(p, 3).arg(m));
    };
  TDnLoadResult r = LoadFileSet(files, related, progress, searchTexts);
  // Clears the progress text before any error or result is printed.
  if (tty) Err(LineStart());
  if (!r.Err.isEmpty()) {
    Err(LoadFailureText(r.Err) + QLatin1Char('\n'));
    return std::nullopt;
  }
  return r;
}

TCliExportOutcome RunExportOnTerminal(const std::function<TDnExportJob()>& makeJob,
                                      TCliProgressText progressText) {
  // Ctrl+C sets the flag, which the export polls.
  const TDnInterruptGuard interrupt;
  TDnExportRun run;
  // The export polls this flag. The guard lives until the function returns, so the pointer stays
  // valid for the whole run.
  run.Cancel = &interrupt.Flag();
  const bool tty = StderrIsTerminal();
  int lastPermille = -1;
  if (tty)
    run.Progress = [&lastPermille, progressText](qint64 done, qint64 total) {
      // Progress is counted in tenths of a percent and printed only when that changes. For
      // example, 1234 of 5000 rows gives 246, shown as " 24 %"; a total of 0 counts as finished.
      const int permille = total > 0 ? int(done * 1000 / total) : 1000;
      if (permille == lastPermille) return;
      lastPermille = permille;
      Err(LineStart() + QStringLiteral("%1 % ").arg(permille / 10, 3) + progressText(done, total));
    };
  QString fileName;
  TDnExportResult done;
  try {
    const TDnExportJob job = makeJob();
    // The name is taken before the run so that the cancel message can name the file; when makeJob
    // throws, it stays empty.
    fileName = job.FileName;
    done = RunExportJob(job, run);
  } catch (...) {  // taking the rows may run out of memory
    // Any exception from making or running the job becomes an error text and ends as a write
    // failure with exit code 3.
    done.Err = DnErrorText(std::current_exception());
  }
  if (tty) Err(LineStart());
  // A cancel is reported before any error, and only a run that was neither cancelled nor failed
  // returns its row count.
  if (done.Cancelled) {
    Err(QStringLiteral("Export abgebrochen, \u201E%1\u201C ist unver\u00E4ndert.\n").arg(fileName));
    return {kCliExitInterrupted, 0};
  }
  if (!done.Err.isEmpty()) {
    Err(WriteFailureText(done.Err) + QLatin1Char('\n'));
    return {kCliExitWrite, 0};
  }
  return {kCliExitOk, done.Count};
}
