#pragma once
// SPDX-License-Identifier: MIT
// Helpers for the window tests: the examples, dialogs closed on their own, a fixture with the
// settings the tests start from, and a catalog large enough to be still loading when a test
// acts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/uDnMain.h"
#include "logic/uSettings.h"

/// The path of \a rel in the examples folder.
inline QString Example(const char* rel) {
  return QStringLiteral(TESSARO_SOURCE_DIR "/examples/") + QString::fromUtf8(rel);
}

/// Closes every modal dialog that opens while it lives: a message box is answered with No and
/// its text kept, any other dialog is rejected.
class TBoxCloser {
 public:
  TBoxCloser() {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Texts << box->text();
        Seen << box->text();
        if (OnBox) OnBox();
        box->done(QMessageBox::No);
      } else if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        Seen << QString::fromUtf8(dlg->metaObject()->className());
        dlg->reject();
      }
    });
    FTimer.start();
  }
  QStringList Texts;
  /// The message boxes' texts and the other dialogs' class names, in the order they came.
  QStringList Seen;
  /// Called while a message box is open, before it is closed.
  std::function<void()> OnBox;

 private:
  QTimer FTimer;
};

/// The window tests' fixture: related files loaded, the default columns, no long-text search.
class TWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("TESSARO_CONFIG_DIR"))
      qputenv("TESSARO_CONFIG_DIR",
              QDir::temp()
                  .filePath(
                      QStringLiteral("tessaro-gui-test-%1").arg(QCoreApplication::applicationPid()))
                  .toLocal8Bit());
    Settings().LoadRelated = true;
    Settings().GridCols.clear();
    Settings().SearchLangtext = false;
    Settings().GermanOrder = false;
    Settings().SearchFolding = false;
  }
  /// A window that opens \a files at start and has finished loading them and building their
  /// search texts.
  static std::unique_ptr<TFrmMain> Open(const QStringList& files) {
    auto w = std::make_unique<TFrmMain>(files);
    QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
    QSignalSpy searched(w.get(), &TFrmMain::SearchReady);
    w->show();
    EXPECT_TRUE(done.wait(20000));
    if (w->SearchPending()) {
      EXPECT_TRUE(searched.wait(20000));
    }
    return w;
  }
  /// The whole text of label \a name (a label that cuts its text keeps it as its tool tip).
  static QString Full(TFrmMain& w, const char* name) {
    return w.findChild<QLabel*>(QString::fromUtf8(name))->toolTip();
  }
  static QString Status(TFrmMain& w) {
    return w.findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
  }
  static QString Cell(TFrmMain& w, int row, int col) {
    return w.Model()->data(w.Model()->index(row, col), Qt::DisplayRole).toString();
  }
  /// Writes DATANORM.001 with \a articles articles of one line each into \a dir and returns
  /// its path: a few hundred thousand take the reader long enough to act during the load.
  static QString WriteLargeCatalog(const QTemporaryDir& dir, int articles) {
    QByteArray data("V;050;;20240131;EUR;Katalog;;;Muster GmbH\r\n");
    data.reserve(qsizetype(articles) * 48);
    for (int i = 0; i < articles; ++i)
      data += "A;N;" + QByteArray::number(100000 + i) + ";Rohr " + QByteArray::number(i) +
              ";;Stk;1;0;1250\r\n";
    data += "E;" + QByteArray::number(articles + 1) + "\r\n";
    const QString path = dir.filePath(QStringLiteral("DATANORM.001"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
  }
};
