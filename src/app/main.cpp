// SPDX-License-Identifier: MIT
// The desktop program: the application and its main window, nothing else.
#include <cstdio>

#include "app/uAppIcon.h"
#include "app/uDnMain.h"
#include "app/uTranslations.h"
#include "logic/DnCommands.h"

int main(int argc, char** argv) {
  // Before the application: the help needs no screen.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (ParseStartArgs(args).Help) {
    const QByteArray help = StartHelpText().toUtf8();
    std::fwrite(help.constData(), 1, size_t(help.size()), stdout);
    return 0;
  }
  TApplication app(argc, argv);
  InstallQtTranslations();
  // Ties the windows to the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(TESSARO_APP_ID));
  QApplication::setWindowIcon(AppIcon());
  // Closing the window cancels a running load, comparison or export; the window waits for its
  // worker when it goes.
  TFrmMain window(app.arguments().mid(1));
  window.show();
  return app.exec();
}
