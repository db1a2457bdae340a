// SPDX-License-Identifier: MIT
// Build step: writes the program's icon as PNG files of the given sizes, drawn offscreen.
// Usage: tessaro_render_icons FOLDER SIZE...   (writes FOLDER/SIZE.png)
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "app/uAppIcon.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "Aufruf: tessaro_render_icons ORDNER GRÖSSE...\n");
    return 2;
  }
  const QDir folder(args[1]);
  if (!folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "Ordner %s lässt sich nicht anlegen\n", qPrintable(args[1]));
    return 1;
  }
  for (const QString& arg : args.mid(2)) {
    bool ok = false;
    const int size = arg.toInt(&ok);
    const QString file = folder.filePath(arg + QStringLiteral(".png"));
    if (!ok || size < 1 || !DrawAppIcon(size).save(file, "PNG")) {
      std::fprintf(stderr, "%s lässt sich nicht schreiben\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
