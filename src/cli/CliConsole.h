#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "logic/DnCommands.h"
#include "logic/DnLoad.h"

// What every command of tessaro-cli does alike on the terminal: printing, wrong calls, loading
// and writing with a progress line.

/// Writes \a s to standard output, UTF-8.
void Out(const QString& s);
/// Writes \a b to standard output as it is.
void Out(const QByteArray& b);
/// Writes \a s to standard error, UTF-8.
void Err(const QString& s);

/// "tessaro-cli: " \a message and the hint to the help, as standard error shows a wrong call.
QString UsageErrorText(const QString& message);
/// Prints UsageErrorText(\a message) and returns kCliExitUsage.
int UsageError(const QString& message);

/// Loads \a files (with \a related as LoadFileSet) as the window does, with a progress line on
/// a terminal, which \a label (such as "Ältere Lieferung") heads when given; the search texts
/// only when \a searchTexts. Prints the error itself and returns nothing when the load failed.
std::optional<TDnLoadResult> LoadWithProgress(const QStringList& files, bool related,
                                              const QString& label = QString(),
                                              bool searchTexts = true);

/// The text of a progress line while \a done of \a total rows are written.
using TCliProgressText = QString (*)(qint64 done, qint64 total);

/// What one export did, as the command reports it.
struct TCliExportOutcome {
  int Exit = 0;         ///< kCliExitOk, or the exit code after a printed failure or cancel
  qsizetype Count = 0;  ///< the rows written
};
/// Runs the export job that \a makeJob makes (taking its rows may fail too), with a progress
/// line of \a progressText on a terminal. Ctrl+C stops it at its next check, which drops the
/// unfinished file and keeps the previous one; a second Ctrl+C ends the program at once.
/// Prints a failure or the cancel itself.
TCliExportOutcome RunExportOnTerminal(const std::function<TDnExportJob()>& makeJob,
                                      TCliProgressText progressText);
