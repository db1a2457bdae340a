#pragma once
// SPDX-License-Identifier: MIT

#include <QStringList>

/// Whether the command of \a args (the first argument that is not an option) is "compare".
bool IsCompareCall(const QStringList& args);
/// Runs "tessaro-cli compare" on \a args (without the program name) and returns the exit code.
int RunCompare(const QStringList& args);
/// The help lines of compare for tessaro-cli --help.
QString CompareHelpText();
