// SPDX-License-Identifier: MIT
// tessaro-cli: the headless twin of the window. Loads catalogs exactly as the window does and
// prints what the window shows, exports the articles or compares two deliveries.
#include <QCoreApplication>

#include "cli/CliCommands.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return RunCommandLine(app.arguments().mid(1));
}
