#pragma once
// SPDX-License-Identifier: MIT

#include <QString>

// HTML-like markup in Langtexte, turned into plain lines.

/// Whether a finished text carries HTML-like markup that CleanMarkup would turn into lines.
bool HasMarkup(const QString& text);
/// The text with its markup turned into plain lines separated by LF.
QString CleanMarkup(const QString& text);
