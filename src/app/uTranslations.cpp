// SPDX-License-Identifier: MIT
// Qt's translations of its standard dialogs, from the folder the Qt build names (on Debian,
// filled by the package qt6-translations-l10n).
#include "app/uTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

QTranslator* InstallQtTranslations(const QLocale& locale) {
  const QLocale use =
      locale.language() == QLocale::C ? QLocale(QLocale::German, QLocale::Germany) : locale;
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (!translator->load(use, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
  return translator.release();
}
