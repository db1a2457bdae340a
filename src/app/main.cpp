// SPDX-License-Identifier: MIT
// The desktop program: the application and its main window, nothing else.
#include <unistd.h>

#include <cstdio>

#include "app/uDnMain.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  int rc;
  {
    TFrmMain window(app.arguments().mid(1));
    window.show();
    rc = app.exec();
  }
  // A load still running when the window closed is not waited for.
  if (TFrmMain::AnyLoadRunning()) {
    std::fflush(nullptr);
    _exit(rc);
  }
  return rc;
}
