#pragma once
// SPDX-License-Identifier: MIT

#include <QString>

/// Opens a document or web address with the desktop's associated program.
void ShellOpen(const QString& target);
/// Shows the file manager with \a path selected (or its folder where that is not possible).
void ShowInExplorer(const QString& path);
