// SPDX-License-Identifier: MIT
// The window's wiring, offscreen: loading, table, search, sort, detail pane, drops, failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/uDnMain.h"
#include "logic/uSettings.h"

namespace {

QString Example(const char* rel) {
  return QStringLiteral(TESSARO_SOURCE_DIR "/examples/") + QString::fromUtf8(rel);
}

/// Closes every modal dialog that opens while it lives and remembers the message boxes' texts.
class TBoxCloser {
 public:
  TBoxCloser() {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Texts << box->text();
        box->done(QMessageBox::No);
      } else if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dlg->reject();
      }
    });
    FTimer.start();
  }
  QStringList Texts;

 private:
  QTimer FTimer;
};

class MainWindowTest : public testing::Test {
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
  }
  /// A window that opens \a files at start and has finished loading them.
  std::unique_ptr<TFrmMain> Open(const QStringList& files) {
    auto w = std::make_unique<TFrmMain>(files);
    QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
    w->show();
    EXPECT_TRUE(done.wait(20000));
    return w;
  }
  static QString Full(TFrmMain& w, const char* name) {
    return w.findChild<QLabel*>(QString::fromUtf8(name))->toolTip();
  }
  static QString Status(TFrmMain& w) {
    return w.findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
  }
  static QString Cell(TFrmMain& w, int row, int col) {
    return w.Model()->data(w.Model()->index(row, col), Qt::DisplayRole).toString();
  }
};

TEST_F(MainWindowTest, LoadsSearchesSortsAndShowsDetails) {
  auto w = Open({Example("dn4/DATANORM.001")});
  EXPECT_EQ(Full(*w, "lblInfo"),
            QString::fromUtf8(
                "DATANORM 4  \xC2\xB7  Orvandis Haustechnik-Gro\xC3\x9Fhandel GmbH  \xC2\xB7  "
                "Stand 15.01.2025  \xC2\xB7  34 Artikel, 25 mit Langtext, 24 Warengruppen, "
                "12 Rabattgruppen, 9 Preise aus Preispflege, 1 defekte S\xC3\xA4tze repariert"));
  EXPECT_EQ(w->windowTitle(),
            QString::fromUtf8("Tessaro \xE2\x80\x93 Orvandis Haustechnik-Gro\xC3\x9Fhandel GmbH"));
  EXPECT_EQ(w->Model()->rowCount(), 34);
  EXPECT_EQ(Status(*w), QStringLiteral("34 Artikel"));
  EXPECT_FALSE(w->findChild<QLabel*>(QStringLiteral("lblOpen"))->isVisible());
  EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("btnExport"))->isEnabled());
  // The first row is selected and shown in the detail pane.
  const QString first = Cell(*w, 0, 0);
  EXPECT_TRUE(Full(*w, "lblDetailHead").startsWith(first + QStringLiteral("  \u2013  ")));
  EXPECT_EQ(w->Grid()->currentIndex().row(), 0);

  // Search: two words, 250 ms after typing.
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  edit->setText(QStringLiteral("  nym   3x1,5 "));
  QTest::qWait(450);
  const int rows = w->Model()->rowCount();
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 34);
  EXPECT_EQ(Status(*w),
            QStringLiteral("%1 von 34 Artikeln angezeigt (Suche: \"nym   3x1,5\")").arg(rows));
  edit->clear();
  QTest::qWait(450);
  EXPECT_EQ(w->Model()->rowCount(), 34);

  // Header click on the list price: ascending with its arrow, again descending.
  int price = -1;
  for (int j = 0; j < w->Model()->columnCount(); ++j)
    if (w->Model()->headerData(j, Qt::Horizontal, Qt::DisplayRole).toString() == u"Listenpreis")
      price = j;
  ASSERT_GE(price, 0);
  QHeaderView* header = w->Grid()->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(price) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(w->Model()->headerData(price, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Listenpreis \u25B2"));
  auto value = [&](int row) {
    QString t = Cell(*w, row, price);
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.isEmpty() ? -1.0 : t.toDouble();
  };
  for (int r = 1; r < w->Model()->rowCount(); ++r) {
    if (value(r) >= 0) {
      EXPECT_LE(value(r - 1), value(r)) << r;
    }
  }
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(w->Model()->headerData(price, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Listenpreis \u25BC"));
  EXPECT_GE(value(0), value(1));

  // Selecting another row shows that article.
  w->Grid()->setCurrentIndex(w->Model()->index(3, 0));
  EXPECT_TRUE(Full(*w, "lblDetailHead").startsWith(Cell(*w, 3, 0)));

  // A picture of the loaded window for anyone to look at.
  w->resize(1280, 840);
  QTest::qWait(50);
  EXPECT_TRUE(w->grab().save(QStringLiteral(TESSARO_BINARY_DIR "/tessaro-window.png")));
}

TEST_F(MainWindowTest, LongTextOfTheSelectedArticle) {
  auto w = Open({Example("dn5.zip")});
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  edit->setText(QStringLiteral("0331110"));
  QTest::qWait(450);
  ASSERT_EQ(w->Model()->rowCount(), 1);
  const QString memo = w->findChild<QPlainTextEdit*>(QStringLiteral("memoLang"))->toPlainText();
  EXPECT_TRUE(
      memo.startsWith(QString::fromUtf8("Thermostatkopf mit Fl\xC3\xBCssigf\xC3\xBChler\n")))
      << memo.toStdString();
  EXPECT_TRUE(Full(*w, "lblDetailInfo").contains(QStringLiteral("EK 17,43 EUR")));
}

TEST_F(MainWindowTest, FailedLoadKeepsThePreviousCatalog) {
  auto w = Open({Example("dn5/DATANORM.001")});
  const QString info = Full(*w, "lblInfo");
  const int rows = w->Model()->rowCount();
  TBoxCloser closer;
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  w->OpenFiles({QStringLiteral("/nicht/vorhanden/DATANORM.001")});
  ASSERT_TRUE(done.wait(10000));
  EXPECT_FALSE(done.first().first().toBool());
  QTest::qWait(100);
  ASSERT_EQ(closer.Texts.size(), 1);
  EXPECT_EQ(closer.Texts.first(), QStringLiteral("Die Datei konnte nicht gelesen werden:\n"
                                                 "/nicht/vorhanden/DATANORM.001\n"
                                                 "Die Datei wurde nicht gefunden."));
  EXPECT_EQ(Full(*w, "lblInfo"), info);
  EXPECT_EQ(w->Model()->rowCount(), rows);
  EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("btnExport"))->isEnabled());
  EXPECT_TRUE(Full(*w, "lblFile").contains(QStringLiteral("DATANORM.001")));
}

TEST_F(MainWindowTest, DropOfSeveralFilesLoadsExactlyThose) {
  auto w = std::make_unique<TFrmMain>(QStringList{QStringLiteral("/kein/start")});
  w->show();
  TBoxCloser closer;  // the start-up finds no file and would show the open dialog: not here
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Example("dn4/DATANORM.001")),
                QUrl::fromLocalFile(Example("dn4/DATANORM.RAB"))});
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &drop);
  ASSERT_TRUE(done.wait(10000));
  const TDnCatalog& cat = w->Browser().Catalog();
  ASSERT_EQ(cat.Sources.size(), 2);  // no DATPREIS.001, no .WRG: only the dropped files
  EXPECT_EQ(cat.Sources[1].Name, QStringLiteral("DATANORM.RAB"));
  EXPECT_TRUE(Full(*w, "lblFile").endsWith(QStringLiteral("  \u00B7  DATANORM.001, DATANORM.RAB")));
}

TEST_F(MainWindowTest, ExportsTheFilteredArticlesInDisplayOrder) {
  auto w = Open({Example("dn4/DATANORM.001")});
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  edit->setText(QStringLiteral("rohr"));
  QTest::qWait(450);
  // Sort by the article number, descending.
  w->Browser().HeaderClick(0, edit->text(), false);
  w->Browser().HeaderClick(0, edit->text(), false);
  QStringList shown;
  for (const TDnArticle* a : w->Browser().View()) shown << w->Browser().Catalog().Str(a->ArtNr);
  ASSERT_GT(shown.size(), 1);
  ASSERT_LT(shown.size(), 34);
  ASSERT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("auswahl.csv"));
  TCsvOptions opt = TCsvOptions::Default();
  opt.FileFormat = TExportFormat::efCsv;
  opt.Cols = {TDnCol::dcArtNr};
  opt.Header = false;
  opt.Encoding = TCsvEncoding::ceUtf8;
  TBoxCloser closer;  // answers "Ordner anzeigen?" with No
  w->RunExport(file, opt, true);
  ASSERT_EQ(closer.Texts.size(), 1);
  EXPECT_EQ(closer.Texts.first(),
            QStringLiteral("%1 Artikel wurden exportiert:\n%2\n\nOrdner anzeigen?")
                .arg(shown.size())
                .arg(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()),
            shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  EXPECT_EQ(Settings().LastExportDir, dir.path());

  // All articles in catalog order when not only the filtered ones are asked for.
  w->RunExport(file, opt, false);
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count('\n'), 34);

  // A failed write shows the error; the folder was remembered before writing.
  const QString bad = dir.filePath(QStringLiteral("auswahl.csv/unmoeglich.csv"));
  w->RunExport(bad, opt, true);
  ASSERT_EQ(closer.Texts.size(), 3);
  EXPECT_EQ(
      closer.Texts.last(),
      QStringLiteral("Die Datei konnte nicht geschrieben werden:\nDie Datei \u201E%1\u201C kann "
                     "nicht geschrieben werden: \u201E%2\u201C ist kein Ordner.")
          .arg(bad, file));
  EXPECT_EQ(Settings().LastExportDir, dir.filePath(QStringLiteral("auswahl.csv")));
}

TEST_F(MainWindowTest, AboutBoxAndFooterShowTheBuildsVersion) {
  TFrmMain w(QStringList{QStringLiteral("/kein/start")});
  TBoxCloser closer;
  w.ShowAbout();
  ASSERT_EQ(closer.Texts.size(), 1);
  EXPECT_EQ(closer.Texts.first(),
            QStringLiteral("Tessaro " TESSARO_VERSION
                           "\nDATANORM 4 und 5 einlesen, durchsuchen und als Excel- oder "
                           "CSV-Datei exportieren.\n\nTessaro-Projekt\nMusterweg 1 \u00B7 00000 "
                           "Beispielstadt\nTel. (keine Angabe) \u00B7 info@tessaro.example.org "
                           "\u00B7 https://tessaro.example.org"));
  QStringList footer;
  for (const QLabel* l : w.findChildren<QLabel*>())
    if (l->text().contains(QStringLiteral("Tessaro-Projekt"))) footer << l->text();
  EXPECT_EQ(footer, QStringList{QStringLiteral("Tessaro " TESSARO_VERSION
                                               "  \u00B7  Tessaro-Projekt  \u00B7  "
                                               "https://tessaro.example.org")});
}

TEST_F(MainWindowTest, ReadLogStartsWithTheHeaderText) {
  auto w = Open({Example("dn4/DATANORM.001")});
  const QString log = w->LogText();
  EXPECT_TRUE(
      log.startsWith(QString::fromUtf8("Vorlauf: Orvandis Haustechnik-Gro\xC3\x9F"
                                       "handel GmbH")));
  EXPECT_TRUE(log.contains(QStringLiteral("\r\n\r\nDATPREIS.001: DATANORM 4, DOS (CP850)")));
}

TEST_F(MainWindowTest, ClosingDuringALoadLeavesTheWindowAlone) {
  auto w = std::make_unique<TFrmMain>(QStringList{QStringLiteral("/kein/start")});
  TBoxCloser closer;
  w->OpenFiles({Example("dn5.zip")});
  ASSERT_TRUE(w->IsLoading());
  w.reset();  // the worker's progress and completion must not reach the destroyed window
  QElapsedTimer t;
  t.start();
  while (TFrmMain::AnyLoadRunning() && t.elapsed() < 10000) QTest::qWait(10);
  QTest::qWait(100);  // let queued calls, if any, run
  EXPECT_FALSE(TFrmMain::AnyLoadRunning());
  EXPECT_TRUE(closer.Texts.isEmpty());
}

TEST_F(MainWindowTest, TableAsksOnlyForVisibleCells) {
  auto w = Open({Example("dn4/DATANORM.001")});
  w->resize(1280, 400);
  QTest::qWait(50);
  w->Model()->CellRequests = 0;
  w->Grid()->scrollToBottom();
  w->Grid()->viewport()->repaint();
  const qint64 asked = w->Model()->CellRequests;
  const int visibleRows = w->Grid()->viewport()->height() / 24 + 2;
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, qint64(visibleRows) * w->Model()->columnCount() * 2);
}

}  // namespace

TEST_F(MainWindowTest, RecentFilesMenuOpensAFileSetAgain) {
  Settings().RecentFiles.clear();
  const QString dn5 = QFileInfo(Example("dn5/DATANORM.001")).absoluteFilePath();
  auto w = Open({dn5});
  ASSERT_GE(Settings().RecentFiles.size(), 1);
  EXPECT_EQ(Settings().RecentFiles.first(), QStringList{dn5});
  Settings().LoadRelated = false;
  w->OpenFiles({Example("dn4/DATANORM.001")});
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(Settings().RecentFiles[1], QStringList{dn5});

  // The menu lists both, newest first; its second entry loads the first catalog again.
  auto* menu = w->findChild<QMenu*>(QStringLiteral("popRecent"));
  ASSERT_NE(menu, nullptr);
  emit menu->aboutToShow();
  const QList<QAction*> actions = menu->actions();
  ASSERT_GE(actions.size(), 2);
  EXPECT_EQ(actions[1]->text(), QDir::toNativeSeparators(dn5));
  actions[1]->trigger();
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(w->Browser().Catalog().Sources.first().Name, QStringLiteral("DATANORM.001"));
  EXPECT_EQ(w->Browser().Catalog().FormatName(), QStringLiteral("DATANORM 5"));
  EXPECT_EQ(Settings().RecentFiles.first(), QStringList{dn5});

  // A set that cannot be read does not stay in the list.
  TBoxCloser closer;
  const QString missing = QDir::temp().filePath(QStringLiteral("fehlt-%1.001").arg(getpid()));
  w->OpenFiles({missing});
  ASSERT_TRUE(done.wait(10000));
  EXPECT_FALSE(Settings().RecentFiles.contains(QStringList{missing}));
  EXPECT_EQ(Settings().RecentFiles.first(), QStringList{dn5});
  TAppSettings stored;
  stored.Load();
  EXPECT_EQ(stored.RecentFiles, Settings().RecentFiles);
}
