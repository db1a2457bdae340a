#pragma once
// SPDX-License-Identifier: MIT

#include <QLocale>

class QTranslator;

/// Installs Qt's own texts (qtbase) in the language of \a locale, so that standard buttons and
/// dialogs speak it; a locale that names no language ("C", "POSIX", nothing set) gets German,
/// the language of the rest of the program. Returns the installed translator, owned by the
/// application, or nullptr when Qt has no texts for that language (they stay English then).
QTranslator* InstallQtTranslations(const QLocale& locale = QLocale::system());
