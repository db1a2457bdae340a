// SPDX-License-Identifier: MIT
// The window's wiring, offscreen: loading, table, search, sort, detail pane, drops, failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "TestWindow.h"
#include "app/uDnMain.h"
#include "export/DnColumns.h"
#include "logic/DnCommands.h"
#include "logic/DnTableView.h"
#include "logic/DnWindowLayout.h"
#include "logic/uSettings.h"
#include "model/DnCatalog.h"

namespace {

// Adds a helper that runs an export and waits for it; the window tests' own setup and helpers come
// from TWindowTest.
class MainWindowTest : public TWindowTest {
 protected:
  /// RunExport, and waits until the export has ended and its message has been answered.
  static bool Export(TFrmMain& w, const QString& file, const TCsvOptions& opt, bool onlyShown) {
    // The spy exists before RunExport is called. QSignalSpy::wait only counts an emission that
    // arrives while it is waiting, so this helper relies on ExportEnded coming after RunExport
    // returns.
    QSignalSpy ended(&w, &TFrmMain::ExportEnded);
    w.RunExport(file, opt, onlyShown);
    // This is false if no ExportEnded arrives within 20 s.
    return ended.wait(20000);
  }
};

TEST_F(MainWindowTest, LoadsSearchesSortsAndShowsDetails) {
  auto w = Open({Example("dn4/DATANORM.001")});
  // The info line joins format, supplier, catalog date and counts with middle dots, including the
  // count of repaired records.
  EXPECT_EQ(Full(*w, "lblInfo"),
            QString::fromUtf8(
                "DATANORM 4  \xC2\xB7  Orvandis Haustechnik-Gro\xC3\x9Fhandel GmbH  \xC2\xB7  "
                "Stand 15.01.2025  \xC2\xB7  34 Artikel, 25 mit Langtext, 24 Warengruppen, "
                "12 Rabattgruppen, 9 Preise aus Preispflege, 1 defekter Satz repariert"));
  EXPECT_EQ(w->windowTitle(),
            QString::fromUtf8("Tessaro \xE2\x80\x93 Orvandis Haustechnik-Gro\xC3\x9Fhandel GmbH"));
  EXPECT_EQ(w->Model()->rowCount(), 34);
  EXPECT_EQ(Status(*w), QStringLiteral("34 Artikel"));
  // Once a catalog is shown, the start screen's open label is hidden.
  EXPECT_FALSE(w->findChild<QLabel*>(QStringLiteral("lblOpen"))->isVisible());
  EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("btnExport"))->isEnabled());
  // The first row is selected and shown in the detail pane.
  const QString first = Cell(*w, 0, 0);
  // The detail heading starts with the first cell of the current row, followed by a dash
  // separator.
  EXPECT_TRUE(Full(*w, "lblDetailHead").startsWith(first + QStringLiteral("  \u2013  ")));
  EXPECT_EQ(w->Grid()->currentIndex().row(), 0);

  // Search: two words, 250 ms after typing.
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  // Leading and trailing blanks are trimmed, but the status line quotes the inner spaces as typed.
  edit->setText(QStringLiteral("  nym   3x1,5 "));
  QTest::qWait(450);
  const int rows = w->Model()->rowCount();
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 34);
  EXPECT_EQ(
      Status(*w),
      QStringLiteral("%1 von 34 Artikeln angezeigt (Suche: \u201Enym   3x1,5\u201C)").arg(rows));
  // An empty search shows every article again.
  edit->clear();
  QTest::qWait(450);
  EXPECT_EQ(w->Model()->rowCount(), 34);

  // Header click on the list price: ascending with its arrow, again descending.
  int price = -1;
  // The column is found by its header text instead of a fixed index; if several matched, the last
  // one would win.
  for (int j = 0; j < w->Model()->columnCount(); ++j)
    if (w->Model()->headerData(j, Qt::Horizontal, Qt::DisplayRole).toString() == u"Listenpreis")
      price = j;
  ASSERT_GE(price, 0);
  QHeaderView* header = w->Grid()->horizontalHeader();
  // Clicks 5 px inside the section, halfway down the header, so the click hits the section itself
  // and not its border.
  const QPoint at(header->sectionViewportPosition(price) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  // The sorted column shows an up arrow in its header.
  EXPECT_EQ(w->Model()->headerData(price, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Listenpreis \u25B2"));
  // Reads a price in German format, for example "1.234,56" becomes 1234.56. An empty cell gives
  // -1.
  auto value = [&](int row) {
    QString t = Cell(*w, row, price);
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.isEmpty() ? -1.0 : t.toDouble();
  };
  // Only rows with a price are checked against their predecessor; a predecessor without a price
  // reads as -1 and always passes.
  for (int r = 1; r < w->Model()->rowCount(); ++r) {
    if (value(r) >= 0) {
      EXPECT_LE(value(r - 1), value(r)) << r;
    }
  }
  // A second click on the same header reverses the order and turns the arrow.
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
  // The long text's first line comes first in the memo, followed by a newline.
  const QString memo = w->findChild<QPlainTextEdit*>(QStringLiteral("memoLang"))->toPlainText();
  EXPECT_TRUE(
      memo.startsWith(QString::fromUtf8("Thermostatkopf mit Fl\xC3\xBCssigf\xC3\xBChler\n")))
      << memo.toStdString();
  // The detail info line includes the purchase price for this article.
  EXPECT_TRUE(Full(*w, "lblDetailInfo").contains(QStringLiteral("EK 17,43 EUR")));
  // No steps: their label takes no room.
  EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("lblDetailSteps"))->isHidden());
}

TEST_F(MainWindowTest, StepsOfTheSelectedArticleUnderThePriceLine) {
  auto w = Open({Example("dn5.zip")});
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  edit->setText(QStringLiteral("0221015"));
  QTest::qWait(450);
  ASSERT_EQ(w->Model()->rowCount(), 1);
  const QLabel* steps = w->findChild<QLabel*>(QStringLiteral("lblDetailSteps"));
  EXPECT_FALSE(steps->isHidden());
  // Three lines: the scaled price for this quantity range comes first, then the other steps.
  EXPECT_EQ(steps->text().split(u'\n').size(), 3);
  EXPECT_TRUE(steps->text().startsWith(QString::fromUtf8("Staffelpreis ab 25 bis 49 m: 9,45 EUR")))
      << steps->text().toStdString();
}

TEST_F(MainWindowTest, FailedLoadKeepsThePreviousCatalog) {
  auto w = Open({Example("dn5/DATANORM.001")});
  const QString info = Full(*w, "lblInfo");
  const int rows = w->Model()->rowCount();
  // Answers the error box and records its text.
  TBoxCloser closer;
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  // A path that does not exist makes the read fail on the worker, and LoadFinished reports false.
  w->OpenFiles({QStringLiteral("/nicht/vorhanden/DATANORM.001")});
  ASSERT_TRUE(done.wait(10000));
  EXPECT_FALSE(done.first().first().toBool());
  // The error box comes after LoadFinished, so the test waits briefly before counting texts.
  QTest::qWait(100);
  ASSERT_EQ(closer.Texts.size(), 1);
  EXPECT_EQ(closer.Texts.first(), QStringLiteral("Die Datei konnte nicht gelesen werden:\n"
                                                 "/nicht/vorhanden/DATANORM.001\n"
                                                 "Die Datei wurde nicht gefunden."));
  // Info line, rows, export button and file label all still belong to the catalog read before.
  EXPECT_EQ(Full(*w, "lblInfo"), info);
  EXPECT_EQ(w->Model()->rowCount(), rows);
  EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("btnExport"))->isEnabled());
  EXPECT_TRUE(Full(*w, "lblFile").contains(QStringLiteral("DATANORM.001")));
}

TEST_F(MainWindowTest, DropOfSeveralFilesLoadsExactlyThose) {
  // A start file that does not exist, so no catalog is shown when the drop arrives.
  auto w = std::make_unique<TFrmMain>(QStringList{QStringLiteral("/kein/start")});
  w->show();
  TBoxCloser closer;  // the start-up finds no file and would show the open dialog: not here
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Example("dn4/DATANORM.001")),
                QUrl::fromLocalFile(Example("dn4/DATANORM.RAB"))});
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  // The events are sent straight to the window. The enter event has to be accepted, or the window
  // would not take the drop.
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &drop);
  ASSERT_TRUE(done.wait(10000));
  const TDnCatalog& cat = w->Browser().Catalog();
  ASSERT_EQ(cat.Sources.size(), 2);  // no DATPREIS.001, no .WRG: only the dropped files
  EXPECT_EQ(cat.Sources[1].Name, QStringLiteral("DATANORM.RAB"));
  // The file label lists the dropped names, comma-separated, after a middle dot.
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
  // View() is the order in which the rows are displayed, so this list is the order the export must
  // keep.
  for (const TDnArticle* a : w->Browser().View()) shown << w->Browser().Catalog().Str(a->ArtNr);
  ASSERT_GT(shown.size(), 1);
  ASSERT_LT(shown.size(), 34);
  // Sorted in reverse means the numbers descend.
  ASSERT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("auswahl.csv"));
  TCsvOptions opt = TCsvOptions::Default();
  // One column, no header and UTF-8 make the file exactly the article numbers, each followed by
  // CRLF.
  opt.FileFormat = TExportFormat::efCsv;
  opt.Cols = {TDnCol::dcArtNr};
  opt.Header = false;
  opt.Encoding = TCsvEncoding::ceUtf8;
  TBoxCloser closer;  // answers "Ordner anzeigen?" with No
  ASSERT_TRUE(Export(*w, file, opt, true));
  // Only the success message, which offers to show the folder.
  ASSERT_EQ(closer.Texts.size(), 1);
  EXPECT_EQ(closer.Texts.first(),
            QStringLiteral("%1 Artikel wurden exportiert:\n%2\n\nOrdner anzeigen?")
                .arg(shown.size())
                .arg(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()),
            shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  // The export's folder is remembered for the next file dialog.
  EXPECT_EQ(Settings().LastExportDir, dir.path());

  // All articles in catalog order when not only the filtered ones are asked for.
  ASSERT_TRUE(Export(*w, file, opt, false));
  // The file is reopened so that the rewritten content is read from its start.
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count('\n'), 34);

  // A failed write shows the error; the folder was remembered before writing.
  const QString bad = dir.filePath(QStringLiteral("auswahl.csv/unmoeglich.csv"));
  ASSERT_TRUE(Export(*w, bad, opt, true));
  // The two success messages and now the error.
  ASSERT_EQ(closer.Texts.size(), 3);
  EXPECT_EQ(
      closer.Texts.last(),
      QStringLiteral("Die Datei konnte nicht geschrieben werden:\nDie Datei \u201E%1\u201C kann "
                     "nicht geschrieben werden: \u201E%2\u201C ist kein Ordner.")
          .arg(bad, file));
  // The remembered folder is the CSV's own path, the parent of the file that could not be written.
  EXPECT_EQ(Settings().LastExportDir, dir.filePath(QStringLiteral("auswahl.csv")));
}

TEST_F(MainWindowTest, ExportRunsInTheBackgroundAndCanBeCancelled) {
  auto w = Open({Example("dn4/DATANORM.001")});
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("artikel.xlsx"));
  {
    // A file that is already there shows whether a cancelled export touches it.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  TCsvOptions opt = TCsvOptions::Default();
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcLangtext};
  // The real export of all articles, held back until it is cancelled: its writer then sees
  // the cancel before it has written anything.
  const TDnExportJob real = ArticleExportJob(w->Browser(), file, opt, false);
  // Count is the number of articles the job will write, all 34 here.
  ASSERT_EQ(real.Count, 34);
  TDnExportJob job = real;
  // The copy of the real job is captured, so the wrapper calls the original writer and not itself.
  // It reports 17 of 34, then waits in 2 ms steps until the cancel flag is set.
  job.Write = [real](const TDnExportRun& run) {
    run.Progress(17, 34);
    while (!run.Cancel->load()) QThread::msleep(2);
    real.Write(run);
  };
  QSignalSpy ended(w.get(), &TFrmMain::ExportEnded);
  QSignalSpy loaded(w.get(), &TFrmMain::LoadFinished);
  // StartExport returns true once the job is running in the background.
  ASSERT_TRUE(w->StartExport(job));

  auto* panel = w->findChild<QWidget*>(QStringLiteral("pnlProgress"));
  auto* cancel = w->findChild<QPushButton*>(QStringLiteral("btnCancel"));
  auto* bar = w->findChild<QProgressBar*>(QStringLiteral("pbLoad"));
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(cancel->isVisible());
  // 17 of 34 is 50 % on the bar. The progress arrives through the event loop, which qWaitFor keeps
  // running.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 50; }, 5000));
  EXPECT_EQ(Full(*w, "lblProgress"), QStringLiteral("Exportiere 17 von 34 Artikeln \u2026"));
  // The open command is found by its menu text and has to be off while the export runs.
  QAction* open = nullptr;
  for (QAction* a : w->findChildren<QAction*>())
    if (a->text() == QStringLiteral("\u00D6ffnen \u2026")) open = a;
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->isEnabled());
  auto* openButton = w->findChild<QPushButton*>(QStringLiteral("btnOpen"));
  EXPECT_FALSE(openButton->isEnabled());

  // Meanwhile a drop loads nothing and a second export is refused, each with a message; the
  // table still answers.
  TBoxCloser closer;
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Example("dn5/DATANORM.001"))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &enter);
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &drop);
  // The drop's refusal arrives through the event loop, so the test waits for the first text.
  EXPECT_TRUE(QTest::qWaitFor([&] { return closer.Texts.size() == 1; }, 5000));
  const QString second = dir.filePath(QStringLiteral("zweiter.csv"));
  // The second export is refused at once; its message is the second text.
  w->RunExport(second, opt, false);
  EXPECT_EQ(closer.Texts,
            (QStringList{QStringLiteral("W\u00E4hrend des Exports kann keine Datei "
                                        "ge\u00F6ffnet werden."),
                         QStringLiteral("Es l\u00E4uft bereits ein Export. Bitte warten, bis er "
                                        "fertig ist, oder ihn abbrechen.")}));
  // The table still answers while the export runs: the first cell is the first article's number.
  EXPECT_EQ(Cell(*w, 0, 0), w->Browser().Catalog().Str(w->Browser().ArticleAt(0)->ArtNr));
  // The refused drop started no load.
  EXPECT_EQ(loaded.count(), 0);
  EXPECT_TRUE(w->IsExporting());

  // The writer now sees the cancel; ExportEnded carries false.
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_FALSE(ended.first().first().toBool());
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(open->isEnabled());
  EXPECT_TRUE(openButton->isEnabled());
  EXPECT_EQ(closer.Texts.size(), 2);  // a cancel asks nothing; the status line says it
  EXPECT_EQ(Status(*w), QStringLiteral("Export abgebrochen, die Datei \u201Eartikel.xlsx\u201C "
                                       "ist unver\u00E4ndert."));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The cancelled export left the earlier content as it was.
  EXPECT_EQ(f.readAll(), "alt");
  f.close();
  // Hidden files count too, so no temporary file is left next to the target.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("artikel.xlsx")});

  // The window goes on as before: the next export writes the file.
  ASSERT_TRUE(Export(*w, file, opt, false));
  ASSERT_EQ(closer.Texts.size(), 3);
  EXPECT_TRUE(closer.Texts.last().startsWith(QStringLiteral("34 Artikel wurden exportiert:")));
  EXPECT_GT(QFileInfo(file).size(), 1000);
  EXPECT_EQ(loaded.count(), 0);
}

TEST_F(MainWindowTest, AboutBoxAndFooterShowTheBuildsVersion) {
  // Constructed without being shown; the about box is answered by the closer.
  TFrmMain w(QStringList{QStringLiteral("/kein/start")});
  TBoxCloser closer;
  w.ShowAbout();
  ASSERT_EQ(closer.Texts.size(), 1);
  EXPECT_EQ(closer.Texts.first(),
            QStringLiteral("Tessaro " TESSARO_VERSION
                           "\nDATANORM 4 und 5 einlesen, durchsuchen und als Excel- oder "
                           "CSV-Datei exportieren.\n\nFreie Software unter der MIT-Lizenz."));
  EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
            QStringLiteral("Tessaro " TESSARO_VERSION "  \u00B7  MIT-Lizenz"));
  // No address, telephone or web address anywhere: labels, menus.
  QStringList texts;
  for (const QLabel* l : w.findChildren<QLabel*>()) texts << l->text();
  for (const QAction* a : w.findChildren<QAction*>()) texts << a->text();
  // Every label and menu text is checked against each listed substring.
  for (const QString& t : texts)
    for (const char* placeholder : {"example.org", "http", "Tel.", "Musterweg", "@"})
      EXPECT_FALSE(t.contains(QLatin1String(placeholder))) << qPrintable(t);
}

TEST_F(MainWindowTest, ReadLogStartsWithTheHeaderText) {
  auto w = Open({Example("dn4/DATANORM.001")});
  const QString log = w->LogText();
  EXPECT_TRUE(
      log.startsWith(QString::fromUtf8("Vorlauf: Orvandis Haustechnik-Gro\xC3\x9F"
                                       "handel GmbH")));
  // Blocks in the log are separated by a blank CRLF line; the price file's entry names its format
  // and encoding.
  EXPECT_TRUE(log.contains(QStringLiteral("\r\n\r\nDATPREIS.001: DATANORM 4, DOS (CP850)")));
}

// --- cancelling and closing during a job ------------------------------------------------------

/// What a cancelled load must leave as it was.
struct TShown {
  // Title, info, file label, status and row count, the start screen flag and the command flags
  // together make the state a cancelled load must not change.
  QString Title, Info, File, Status;
  int Rows = 0;
  bool StartScreen = false;
  // Six flags in the order that CommandsEnabled returns them.
  std::vector<bool> Commands;
  // The defaulted comparison checks every field, so any change fails the EXPECT_EQ.
  bool operator==(const TShown&) const = default;
};

// googletest prints a TShown with this on a failed check; the command flags are left out of the
// printout.
void PrintTo(const TShown& s, std::ostream* os) {
  *os << "title \"" << s.Title.toStdString() << "\", info \"" << s.Info.toStdString()
      << "\", file \"" << s.File.toStdString() << "\", status \"" << s.Status.toStdString()
      << "\", " << s.Rows << " rows" << (s.StartScreen ? ", start screen" : "");
}

// Declared here because Shown uses it and its definition comes later in the file.
std::vector<bool> CommandsEnabled(TFrmMain& w);

TShown Shown(TFrmMain& w) {
  TShown s;
  s.Title = w.windowTitle();
  // Info and file are taken from the labels' tooltips, not from their text.
  s.Info = w.findChild<QLabel*>(QStringLiteral("lblInfo"))->toolTip();
  s.File = w.findChild<QLabel*>(QStringLiteral("lblFile"))->toolTip();
  s.Status = w.findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
  s.Rows = w.Model()->rowCount();
  s.StartScreen = w.findChild<QLabel*>(QStringLiteral("lblOpen"))->isVisible();
  s.Commands = CommandsEnabled(w);
  return s;
}

/// Waits until the load's progress names the file being read: the reader is under way.
bool ReaderUnderWay(TFrmMain& w) {
  auto* progress = w.findChild<QLabel*>(QStringLiteral("lblProgress"));
  return QTest::qWaitFor(
      [&] { return progress->toolTip().startsWith(QStringLiteral("Lese DATANORM.001")); }, 20000);
}

TEST_F(MainWindowTest, CancelledLoadLeavesTheWindowAsItWas) {
  QTemporaryDir dir;
  // With this many articles the read is still running when the cancel comes.
  const QString large = WriteLargeCatalog(dir, 300000);
  // Both ways of cancelling, each with and without a catalog shown before.
  const struct {
    const char* Name;
    bool Catalog;  ///< a catalog is shown before
    bool Esc;      ///< cancelled with Esc, else with the button
  } cases[] = {
      {"button, with a catalog", true, false},
      {"Esc, with a catalog", true, true},
      {"button, on the start screen", false, false},
      {"Esc, on the start screen", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared for each case; the list taken after the window has opened is compared after the
    // cancel.
    Settings().RecentFiles.clear();
    TBoxCloser closer;
    std::unique_ptr<TFrmMain> w;
    if (c.Catalog) {
      w = Open({Example("dn5/DATANORM.001")});
    } else {
      // No start file: the start-up offers the open dialog, which the closer rejects.
      w = std::make_unique<TFrmMain>(QStringList{});
      w->show();
      // The start-up's open dialog is the one window the closer has seen by then.
      ASSERT_TRUE(QTest::qWaitFor([&] { return closer.Seen.size() == 1; }, 10000));
    }
    // The window must be active for the Esc key to reach it.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    const TShown before = Shown(*w);
    const QList<QStringList> recent = Settings().RecentFiles;
    EXPECT_EQ(before.StartScreen, !c.Catalog);

    QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
    w->OpenFiles({large});
    ASSERT_TRUE(ReaderUnderWay(*w));
    ASSERT_TRUE(w->IsLoading());
    auto* cancel = w->findChild<QPushButton*>(QStringLiteral("btnCancel"));
    EXPECT_TRUE(cancel->isVisible());
    // During the load the file label names the files being read, so leaving it unchanged would not
    // show a restore.
    EXPECT_NE(Full(*w, "lblFile"), before.File);  // names the files being read meanwhile
    if (c.Esc)
      QTest::keyClick(w.get(), Qt::Key_Escape);
    else
      QTest::mouseClick(cancel, Qt::LeftButton);
    // The cancel may already have produced LoadFinished; only if not does the test wait.
    ASSERT_TRUE(done.count() == 1 || done.wait(20000));
    EXPECT_FALSE(done.first().first().toBool());
    EXPECT_FALSE(w->IsLoading());
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("pnlProgress"))->isVisible());
    EXPECT_EQ(Shown(*w), before);
    // A catalog is present afterwards only if one was shown before.
    EXPECT_EQ(w->Browser().HasCatalog(), c.Catalog);
    EXPECT_EQ(Settings().RecentFiles, recent);
    EXPECT_EQ(closer.Texts, QStringList());  // a cancel says nothing
  }
}

TEST_F(MainWindowTest, TableComesFirstAndTheSearchTypedMeanwhileIsAppliedWhenReady) {
  // The table is shown as soon as the catalog is read; the search texts are built behind it.
  QTemporaryDir dir;
  const QString large = WriteLargeCatalog(dir, 300000);
  auto w = Open({Example("dn4/DATANORM.001")});
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  const QString placeholder = edit->placeholderText();
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  QSignalSpy ready(w.get(), &TFrmMain::SearchReady);
  // Seen where the table has just got its first rows (a table this long gets the others in
  // steps): nothing has been built yet then, and a search is typed.
  bool pending = false;
  int rowsAtFirst = -1;
  int rowsWhenFinished = -1;
  QString placeholderAtFirst;
  // Runs on the first rowsInserted only. It records whether the search was still pending, how many
  // rows there were and the placeholder, then types a search that matches two articles.
  QObject::connect(w->Model(), &QAbstractItemModel::rowsInserted, w.get(), [&] {
    if (rowsAtFirst >= 0) return;
    pending = w->SearchPending();
    rowsAtFirst = w->Model()->rowCount();
    placeholderAtFirst = edit->placeholderText();
    edit->setText(QStringLiteral("rohr 299999"));
  });
  QObject::connect(w.get(), &TFrmMain::LoadFinished, w.get(),
                   [&] { rowsWhenFinished = w->Model()->rowCount(); });
  w->OpenFiles({large});
  ASSERT_TRUE(done.wait(20000));
  EXPECT_TRUE(pending);
  EXPECT_GT(rowsAtFirst, 0);
  EXPECT_LT(rowsAtFirst, 300000);
  // Finished once every row is in, unless the search came first and showed its two.
  EXPECT_TRUE(rowsWhenFinished == 300000 || rowsWhenFinished == 2) << rowsWhenFinished;
  EXPECT_EQ(placeholderAtFirst, QStringLiteral("Suche wird vorbereitet \u2026"));
  EXPECT_TRUE(edit->isEnabled());
  // Timing decides whether the search texts are still being built here, so these checks run only
  // while the search is still held back.
  if (w->SearchPending()) {
    // Held back while the texts are built: all rows, and the status says why.
    QTest::qWait(300);
    if (w->SearchPending()) {
      EXPECT_EQ(w->Model()->rowCount(), 300000);
      EXPECT_TRUE(Status(*w).endsWith(QStringLiteral("Suche wird vorbereitet \u2026")));
    }
  }
  // SearchReady may already have fired; only if not does the test wait.
  ASSERT_TRUE(ready.count() > 0 || ready.wait(20000));
  EXPECT_FALSE(w->SearchPending());
  // Article 199999 has the number 299999, article 299999 that short text.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->Model()->rowCount() == 2; }, 5000));
  EXPECT_EQ(Status(*w),
            QStringLiteral("2 von 300.000 Artikeln angezeigt (Suche: \u201Erohr 299999\u201C)"));
  EXPECT_EQ(edit->placeholderText(), placeholder);
  EXPECT_FALSE(w->Browser().Catalog().IsShared());
  // A load of small files builds its texts as well, and a search is answered at once after.
  const int readyBefore = int(ready.count());
  w->OpenFiles({Example("dn4/DATANORM.001")});
  ASSERT_TRUE(done.wait(20000));
  ASSERT_TRUE(ready.count() > readyBefore || ready.wait(20000));
  edit->setText(QStringLiteral("nym"));
  QTest::qWait(450);
  EXPECT_GT(w->Model()->rowCount(), 0);
  EXPECT_LT(w->Model()->rowCount(), 34);
}

TEST_F(MainWindowTest, LoadsAgainAfterACancel) {
  QTemporaryDir dir;
  const QString large = WriteLargeCatalog(dir, 300000);
  auto w = Open({Example("dn4/DATANORM.001")});
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  w->OpenFiles({large});
  ASSERT_TRUE(ReaderUnderWay(*w));
  // Cancels directly, without the button or a key.
  w->CancelJob();
  ASSERT_TRUE(done.wait(20000));
  // After the cancel, the earlier catalog's 34 rows are still shown.
  EXPECT_EQ(w->Model()->rowCount(), 34);
  // The next load runs to its end, with its progress from the start.
  w->OpenFiles({Example("dn5/DATANORM.001")});
  // Right after OpenFiles returns, the new job's bar starts at zero and its cancel button is
  // usable again.
  EXPECT_EQ(w->findChild<QProgressBar*>(QStringLiteral("pbLoad"))->value(), 0);
  EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isEnabled());
  ASSERT_TRUE(done.wait(20000));
  // The last emission is the new load's and reports success.
  EXPECT_TRUE(done.last().first().toBool());
  EXPECT_EQ(w->Browser().Catalog().FormatName(), QStringLiteral("DATANORM 5"));
}

TEST_F(MainWindowTest, ClosingDuringAJobCancelsItAndKeepsThePreviousFile) {
  QTemporaryDir dir;
  const QString large = WriteLargeCatalog(dir, 300000);
  const QString target = dir.filePath(QStringLiteral("artikel.xlsx"));
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  // Each case starts one kind of job and returns while that job is still running.
  const struct {
    const char* Name;
    std::function<void(TFrmMain& w)> Start;  ///< starts the job and returns while it runs
  } cases[] = {
      {"load",
       [&](TFrmMain& w) {
         w.OpenFiles({large});
         EXPECT_TRUE(ReaderUnderWay(w));
       }},
      {"comparison",
       [&](TFrmMain& w) {
         // Closed the moment the comparison begins, while it runs on the worker.
         bool closed = false;
         // The window is closed from within CompareLoaded, the moment the comparison begins.
         QObject::connect(&w, &TFrmMain::CompareLoaded, &w, [&] {
           closed = true;
           w.close();
         });
         w.CompareWith({Example("dn4-alt/DATANORM.001")});
         EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 20000));
       }},
      {"export",
       [&](TFrmMain& w) {
         // An export that writes only once it is asked to stop: it sees the cancel first.
         TCsvOptions opt = TCsvOptions::Default();
         opt.Cols = {TDnCol::dcArtNr};
         const TDnExportJob real = ArticleExportJob(w.Browser(), target, opt, false);
         TDnExportJob job = real;
         // This writer only writes once the cancel flag is set.
         job.Write = [real](const TDnExportRun& run) {
           while (!run.Cancel->load()) QThread::msleep(2);
           real.Write(run);
         };
         EXPECT_TRUE(w.StartExport(job));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBoxCloser closer;
    auto w = Open({Example("dn4/DATANORM.001")});
    c.Start(*w);
    // Closing cancels the job; destroying the window then waits for the worker.
    w->close();
    w.reset();          // waits for the worker, which stops at the cancel
    QTest::qWait(100);  // nothing queued reaches the window that is gone
    EXPECT_EQ(closer.Texts, QStringList());
  }
  // After all three cases, the export target still holds its old content.
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "alt");
  // Only the large catalog and the target remain; no temporary file is left behind.
  QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, (QStringList{QStringLiteral("DATANORM.001"), QStringLiteral("artikel.xlsx")}));
}

TEST_F(MainWindowTest, TableAsksOnlyForVisibleCells) {
  auto w = Open({Example("dn4/DATANORM.001")});
  w->resize(1280, 400);
  QTest::qWait(50);
  // The counter is reset after the layout has settled, so only the paint after scrolling is
  // counted.
  w->Model()->CellRequests = 0;
  w->Grid()->scrollToBottom();
  // repaint paints at once, so the requests are counted before the next line.
  w->Grid()->viewport()->repaint();
  const qint64 asked = w->Model()->CellRequests;
  // Allows 24 px per row plus two partly visible rows. For example, a 300 px viewport gives 14
  // rows, and the bound is 14 × columns × 2 requests.
  const int visibleRows = w->Grid()->viewport()->height() / 24 + 2;
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, qint64(visibleRows) * w->Model()->columnCount() * 2);
}

// --- a wrong file, the start, the commands ---------------------------------------------------

/// A file of \a bytes named \a name in \a dir.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  const QString path = dir.filePath(QString::fromUtf8(name));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

TEST_F(MainWindowTest, FileWithoutRecordsKeepsTheCatalog) {
  QTemporaryDir dir;
  // A file with no bytes at all and a text file with no records.
  const QString empty = WriteFile(dir, "leer.001", QByteArray());
  const QString text = WriteFile(dir, "notiz.txt",
                                 "Preise bis Freitag pr\xC3\xBC"
                                 "fen\r\n");
  auto w = Open({Example("dn5/DATANORM.001")});
  const QString info = Full(*w, "lblInfo"), file = Full(*w, "lblFile"), title = w->windowTitle();
  const int rows = w->Model()->rowCount();
  TBoxCloser closer;
  for (const QString& path : {empty, text}) {
    SCOPED_TRACE(path.toStdString());
    // Cleared for each file, so only that load's message is compared.
    closer.Texts.clear();
    QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
    w->OpenFiles({path});
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(done.first().first().toBool());
    QTest::qWait(100);
    // Both cases give the same message, which quotes the path.
    EXPECT_EQ(closer.Texts,
              QStringList{QString::fromUtf8("Die Datei konnte nicht gelesen werden:\n"
                                            "Die Datei \xE2\x80\x9E%1\xE2\x80\x9C "
                                            "enth\xC3\xA4lt keine DATANORM-S\xC3\xA4tze.")
                              .arg(path)});
    EXPECT_EQ(Full(*w, "lblInfo"), info);
    EXPECT_EQ(Full(*w, "lblFile"), file);
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_EQ(w->Model()->rowCount(), rows);
  }
}

TEST_F(MainWindowTest, CaptionAndInfoLineWithoutSupplier) {
  QTemporaryDir dir;
  // A header, one article and the end record, with no supplier in the header.
  const QString path = WriteFile(dir, "DATANORM.001",
                                 "V;050;A;20240131;EUR\r\nA;N;4711;Rohr;;Stk;1;0;1250\r\nE;3\r\n");
  auto w = Open({path});
  // Without a supplier, the title shows the file name.
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Tessaro \xE2\x80\x93 DATANORM.001"));
  // The info line leaves out the supplier part and the price-maintenance count.
  EXPECT_EQ(Full(*w, "lblInfo"),
            QString::fromUtf8("DATANORM 5  \xC2\xB7  Stand 31.01.2024  \xC2\xB7  1 Artikel, 0 mit "
                              "Langtext, 0 Warengruppen, 0 Rabattgruppen"));
}

TEST_F(MainWindowTest, MissingStartFilesAreNamedBeforeTheOthersLoad) {
  const QString missing = QStringLiteral("/nicht/vorhanden/DATANORM.001");
  TBoxCloser closer;
  TFrmMain* seen = nullptr;
  bool busyAtBox = true;
  // Runs when a box appears and records whether the window was loading or had a catalog then.
  // While the constructor is still running, seen is null and the result is false.
  closer.OnBox = [&] { busyAtBox = seen && (seen->IsLoading() || seen->Browser().HasCatalog()); };
  auto w = std::make_unique<TFrmMain>(QStringList{missing, Example("dn4/DATANORM.001")});
  seen = w.get();
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  w->show();
  ASSERT_TRUE(done.wait(20000));
  EXPECT_TRUE(done.first().first().toBool());
  // The missing start file is named in a single box.
  EXPECT_EQ(closer.Seen, QStringList{QStringLiteral("Nicht gefunden: ") + missing});
  EXPECT_FALSE(busyAtBox);
  EXPECT_EQ(w->Model()->rowCount(), 34);
}

TEST_F(MainWindowTest, MissingStartFilesAreNamedBeforeTheOpenDialog) {
  TBoxCloser closer;
  TFrmMain w(QStringList{QStringLiteral("/a/fehlt.001"), QStringLiteral("/b/fehlt.zip")});
  w.show();
  QElapsedTimer t;
  t.start();
  while (closer.Seen.size() < 2 && t.elapsed() < 10000) QTest::qWait(20);
  // Both missing paths are named in one message, before the file dialog comes.
  EXPECT_EQ(closer.Seen, (QStringList{QStringLiteral("Nicht gefunden: /a/fehlt.001, /b/fehlt.zip"),
                                      QStringLiteral("QFileDialog")}));
}

/// Whether export, columns and log can be used, as buttons and as menu entries.
std::vector<bool> CommandsEnabled(TFrmMain& w) {
  std::vector<bool> on;
  for (const char* name : {"btnExport", "btnCols", "btnLog"})
    on.push_back(w.findChild<QPushButton*>(QString::fromUtf8(name))->isEnabled());
  for (const char* text : {"Exportieren (Excel / CSV) \xE2\x80\xA6", "Spalten \xE2\x80\xA6",
                           "Protokoll des Einlesens \xE2\x80\xA6"}) {
    QAction* found = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == QString::fromUtf8(text)) found = a;
    EXPECT_NE(found, nullptr) << text;
    on.push_back(found && found->isEnabled());
  }
  return on;
}

TEST_F(MainWindowTest, ExportColumnsAndLogNeedACatalogAndNoLoad) {
  const std::vector<bool> off(6, false), on(6, true);
  TBoxCloser closer;  // the start-up finds no file: its message and the open dialog
  auto w = std::make_unique<TFrmMain>(QStringList{QStringLiteral("/kein/start")});
  w->show();
  EXPECT_EQ(CommandsEnabled(*w), off);
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  w->OpenFiles({Example("dn5.zip")});
  // IsLoading is already true when OpenFiles returns, and the commands are off from then on.
  ASSERT_TRUE(w->IsLoading());
  EXPECT_EQ(CommandsEnabled(*w), off);
  ASSERT_TRUE(done.wait(20000));
  EXPECT_EQ(CommandsEnabled(*w), on);
  // During the next load they are off again; after a failed one they work on the old catalog.
  w->OpenFiles({QStringLiteral("/nicht/vorhanden/DATANORM.001")});
  ASSERT_TRUE(w->IsLoading());
  EXPECT_EQ(CommandsEnabled(*w), off);
  ASSERT_TRUE(done.wait(20000));
  EXPECT_EQ(CommandsEnabled(*w), on);
}

TEST_F(MainWindowTest, CommandsStayOffWhenTheFirstLoadFails) {
  QTemporaryDir dir;
  // The length is passed explicitly, so the zero bytes in the literal are kept.
  const QString picture = WriteFile(dir, "bild.png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\r", 12));
  TBoxCloser closer;
  auto w = std::make_unique<TFrmMain>(QStringList{picture});
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  w->show();
  ASSERT_TRUE(done.wait(20000));
  EXPECT_FALSE(done.first().first().toBool());
  // A failed first load leaves every command off, the start screen shown and the bare title.
  EXPECT_EQ(CommandsEnabled(*w), std::vector<bool>(6, false));
  EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("lblOpen"))->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Tessaro"));
}

// --- the remembered layout -----------------------------------------------------------------------

/// The lines of the window's section in the settings file, in file order.
QStringList WindowSection() {
  QFile f(Settings().FileName());
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
  QStringList section;
  for (qsizetype i = lines.indexOf(QStringLiteral("[Hauptfenster]")) + 1;
       i > 0 && i < lines.size() && !lines[i].startsWith(u'[') && !lines[i].isEmpty(); ++i)
    section << lines[i];
  return section;
}

QWidget* Detail(TFrmMain& w) { return w.findChild<QWidget*>(QStringLiteral("pnlDetail")); }

TEST_F(MainWindowTest, RemembersSizePlaceSplitterAndColumnWidths) {
  // Set before the window opens, so its constructor takes them.
  Settings().WinX = 30;
  Settings().WinY = 40;
  Settings().WinWidth = 700;
  Settings().WinHeight = 500;
  Settings().WinMaximized = false;
  Settings().DetailHeight = 150;
  // Column widths are stored as key:width pairs.
  Settings().ColWidths = QStringLiteral("ArtNr:77");
  auto w = Open({Example("dn4/DATANORM.001")});
  EXPECT_EQ(w->size(), QSize(700, 500));
  EXPECT_EQ(w->pos(), QPoint(30, 40));
  EXPECT_EQ(Detail(*w)->height(), 150);
  ASSERT_EQ(w->Browser().GridColumn(0), TDnCol::dcArtNr);
  EXPECT_EQ(w->Grid()->columnWidth(0), 77);
  // A column with no stored width gets its default width.
  EXPECT_EQ(w->Grid()->columnWidth(1), int(ColumnWidth(w->Browser().GridColumn(1))));

  // What the user changes is kept when the window closes.
  w->Grid()->horizontalHeader()->resizeSection(1, 140);
  w->resize(720, 520);
  w->move(10, 20);
  QTest::qWait(50);
  auto* split = w->findChild<QSplitter*>(QStringLiteral("splDetail"));
  // The splitter's total is kept and the detail pane gets 200 px of it.
  const int total = split->sizes()[0] + split->sizes()[1];
  split->setSizes({total - 200, 200});
  ASSERT_EQ(Detail(*w)->height(), 200);
  w->close();
  // The keys come in file order. The widths list holds the stored article-number width and the one
  // dragged, keyed by column.
  EXPECT_EQ(WindowSection(),
            (QStringList{QStringLiteral("X=10"), QStringLiteral("Y=20"),
                         QStringLiteral("Breite=720"), QStringLiteral("Hoehe=520"),
                         QStringLiteral("Maximiert=0"), QStringLiteral("DetailHoehe=200"),
                         QStringLiteral("Spaltenbreiten=ArtNr:77,%1:140")
                             .arg(ColumnKey(w->Browser().GridColumn(1)))}));
}

TEST_F(MainWindowTest, RemembersTheMaximisedStateWithTheNormalSize) {
  for (bool startMaximised : {true, false}) {
    SCOPED_TRACE(startMaximised ? "opened maximised" : "maximised by the user");
    Settings().WinX = 20;
    Settings().WinY = 30;
    Settings().WinWidth = 640;
    Settings().WinHeight = 480;
    Settings().WinMaximized = startMaximised;
    TBoxCloser closer;
    TFrmMain w(QStringList{QStringLiteral("/kein/start")});
    w.show();
    QTest::qWait(50);
    if (!startMaximised) {
      EXPECT_EQ(w.pos(), QPoint(20, 30));
      w.showMaximized();
      QTest::qWait(50);
    }
    EXPECT_TRUE(w.isMaximized());
    w.close();
    // Only the first five keys are compared: the normal position and size from before maximising,
    // and the flag.
    EXPECT_EQ(
        WindowSection().mid(0, 5),
        (QStringList{QStringLiteral("X=20"), QStringLiteral("Y=30"), QStringLiteral("Breite=640"),
                     QStringLiteral("Hoehe=480"), QStringLiteral("Maximiert=1")}));
  }
}

TEST_F(MainWindowTest, HandEditedLayoutOpensAtTheDefaultsAndIsWrittenSane) {
  const struct {
    const char* Name;
    const char* Section;
  } cases[] = {
      {"negative and zero",
       "[Hauptfenster]\r\nX=-50\r\nY=-60\r\nBreite=-640\r\nHoehe=-480\r\nDetailHoehe=-50\r\n"
       "Spaltenbreiten=ArtNr:0,EAN:-3\r\n"},
      {"larger than everything",
       "[Hauptfenster]\r\nX=99999\r\nY=99999\r\nBreite=100000\r\nHoehe=100000\r\n"
       "DetailHoehe=100000\r\nSpaltenbreiten=ArtNr:100000,EAN:99999999999\r\n"},
      {"not numbers",
       "[Hauptfenster]\r\nX=links\r\nBreite=breit\r\nHoehe=0x\r\nDetailHoehe=\r\n"
       "Spaltenbreiten=ArtNr;120,EAN:\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      QFile f(Settings().FileName());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // A general section comes first, then the hand-edited window section; Load reads it into
      // Settings().
      f.write(QByteArray("[Allgemein]\r\nZugehoerigeDateien=1\r\n") + c.Section);
    }
    Settings().Load();
    auto w = Open({Example("dn4/DATANORM.001")});
    // The default size, as far as the screen holds it with a frame.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The default size is limited to the available screen area less the assumed frame, so a small
    // screen gets a smaller window.
    const QSize size = kDefaultWindowSize.boundedTo(area.size().shrunkBy(kAssumedFrame));
    EXPECT_EQ(w->size(), size);
    EXPECT_TRUE(area.contains(w->frameGeometry()))
        << w->frameGeometry().x() << "," << w->frameGeometry().y();
    // 220 px is the detail pane's default height whenever the stored value is unusable.
    EXPECT_EQ(Detail(*w)->height(), 220);
    for (int j = 0; j < w->Browser().ColumnCount(); ++j)
      EXPECT_EQ(w->Grid()->columnWidth(j), int(ColumnWidth(w->Browser().GridColumn(j)))) << j;
    // The next save writes what the window uses; the keys keep their places in the file.
    Settings().Save();
    QStringList keys = WindowSection();
    keys.sort();
    // Sorted because the keys keep the order of the hand-edited file. The widths are empty, and X
    // and Y are wherever the window was placed.
    EXPECT_EQ(keys,
              (QStringList{
                  QStringLiteral("Breite=%1").arg(size.width()), QStringLiteral("DetailHoehe=220"),
                  QStringLiteral("Hoehe=%1").arg(size.height()), QStringLiteral("Maximiert=0"),
                  QStringLiteral("Spaltenbreiten="), QStringLiteral("X=%1").arg(w->x()),
                  QStringLiteral("Y=%1").arg(w->y())}));
  }
}

TEST_F(MainWindowTest, NarrowWindowWrapsTheToolBar) {
  auto w = Open({Example("dn4/DATANORM.001")});
  auto* tools = w->findChild<QWidget*>(QStringLiteral("pnlTools"));
  w->resize(1280, 840);
  QTest::qWait(50);
  // 46 px is the height of the tool bar with everything in one row.
  EXPECT_EQ(tools->height(), 46);  // one row
  // A minimum size hint below 800 lets the resize to 800 px take effect.
  EXPECT_LT(w->minimumSizeHint().width(), 800);
  w->resize(800, 600);
  QTest::qWait(50);
  EXPECT_EQ(w->width(), 800);
  EXPECT_GT(tools->height(), 46);  // the search on a row of its own
  // Every part of the tool bar lies inside the window, none over another.
  std::vector<QRect> parts;
  // Each part must lie inside the window and must not overlap any part checked before it.
  for (const char* name : {"btnExport", "btnCols", "btnLog", "pnlSearch"}) {
    const QWidget* part = w->findChild<QWidget*>(QString::fromUtf8(name));
    const QRect r(part->mapTo(w.get(), QPoint(0, 0)), part->size());
    EXPECT_TRUE(w->rect().contains(r)) << name;
    for (const QRect& other : parts) EXPECT_FALSE(r.intersects(other)) << name;
    parts.push_back(r);
  }
  // The right edges of these parts stay within the 800 px width.
  for (const char* name : {"lblStatus", "edtSearch", "chkLang", "grdArticles"}) {
    const QWidget* part = w->findChild<QWidget*>(QString::fromUtf8(name));
    EXPECT_LE(part->mapTo(w.get(), QPoint(part->width(), 0)).x(), 800) << name;
  }
  // A picture of the narrow window.
  const QString shot = QStringLiteral(TESSARO_BINARY_DIR "/tessaro-window-800.png");
  ASSERT_TRUE(w->grab().save(shot));
  // The screenshot's path goes to standard output so it can be found after the run.
  std::printf("Bildschirmfoto des Fensters mit 800 Pixeln Breite: %s\n", qPrintable(shot));
}

TEST_F(MainWindowTest, GermanOrderAndFoldedSearchFromTheViewMenu) {
  auto w = Open({Example("dn5.zip")});
  auto* german = w->findChild<QAction*>(QStringLiteral("miGermanOrder"));
  auto* folding = w->findChild<QAction*>(QStringLiteral("miSearchFolding"));
  ASSERT_NE(german, nullptr);
  ASSERT_NE(folding, nullptr);
  EXPECT_EQ(german->text(), QStringLiteral("Umlaute wie Grundbuchstaben sortieren"));
  EXPECT_EQ(folding->text(),
            QStringLiteral("\u00DF und ss, Umlaute und ae/oe/ue gleich behandeln"));
  EXPECT_FALSE(german->isChecked());
  EXPECT_FALSE(folding->isChecked());
  int text = -1;
  for (int j = 0; j < w->Model()->columnCount(); ++j)
    if (w->Model()->headerData(j, Qt::Horizontal, Qt::DisplayRole).toString() == u"Kurztext")
      text = j;
  ASSERT_GE(text, 0);
  QHeaderView* header = w->Grid()->horizontalHeader();
  // One click sorts the short-text column ascending.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(text) + 5, header->height() / 2));
  const int last = w->Model()->rowCount() - 1;
  // "Übergangsstück" after "Wechselschalter", as the table always sorted; with the setting
  // among the U, at once and remembered.
  EXPECT_TRUE(Cell(*w, last, text).startsWith(QStringLiteral("\u00DCbergangsst\u00FCck")));
  german->trigger();
  EXPECT_TRUE(Settings().GermanOrder);
  EXPECT_TRUE(Cell(*w, last, text).startsWith(QStringLiteral("Wechselschalter")));
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  edit->setText(QStringLiteral("reinweiss"));
  QTest::qWait(450);
  // Without folding, the spelling with "ss" finds nothing; with folding on, the same text finds
  // six articles.
  EXPECT_EQ(w->Model()->rowCount(), 0);
  folding->trigger();
  EXPECT_TRUE(Settings().SearchFolding);
  EXPECT_EQ(w->Model()->rowCount(), 6);
  // A fresh settings object read from the file shows that both options were saved.
  TAppSettings stored;
  stored.Load();
  EXPECT_TRUE(stored.GermanOrder);
  EXPECT_TRUE(stored.SearchFolding);
  // A new window starts with both.
  auto again = Open({Example("dn5.zip")});
  EXPECT_TRUE(again->findChild<QAction*>(QStringLiteral("miGermanOrder"))->isChecked());
  EXPECT_TRUE(again->findChild<QAction*>(QStringLiteral("miSearchFolding"))->isChecked());
}

}  // namespace

TEST_F(MainWindowTest, RecentFilesMenuOpensAFileSetAgain) {
  Settings().RecentFiles.clear();
  const QString dn5 = QFileInfo(Example("dn5/DATANORM.001")).absoluteFilePath();
  auto w = Open({dn5});
  ASSERT_GE(Settings().RecentFiles.size(), 1);
  EXPECT_EQ(Settings().RecentFiles.first(), QStringList{dn5});
  // With LoadRelated off, only the named file is read.
  Settings().LoadRelated = false;
  w->OpenFiles({Example("dn4/DATANORM.001")});
  // The spy comes after OpenFiles, so this relies on LoadFinished being emitted after OpenFiles
  // returns.
  QSignalSpy done(w.get(), &TFrmMain::LoadFinished);
  ASSERT_TRUE(done.wait(10000));
  // The newer file set goes first and the earlier one moves to second place.
  EXPECT_EQ(Settings().RecentFiles[1], QStringList{dn5});

  // The menu lists both, newest first; its second entry loads the first catalog again.
  auto* menu = w->findChild<QMenu*>(QStringLiteral("popRecent"));
  ASSERT_NE(menu, nullptr);
  // The menu's entries are built when aboutToShow is emitted, so it is emitted by hand here.
  emit menu->aboutToShow();
  const QList<QAction*> actions = menu->actions();
  ASSERT_GE(actions.size(), 2);
  // Entries show paths with the platform's native separators.
  EXPECT_EQ(actions[1]->text(), QDir::toNativeSeparators(dn5));
  actions[1]->trigger();
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(w->Browser().Catalog().Sources.first().Name, QStringLiteral("DATANORM.001"));
  EXPECT_EQ(w->Browser().Catalog().FormatName(), QStringLiteral("DATANORM 5"));
  // The set loaded from the menu moves to the front again.
  EXPECT_EQ(Settings().RecentFiles.first(), QStringList{dn5});

  // A set that cannot be read does not stay in the list.
  TBoxCloser closer;
  // The process id in the name makes an existing file of that name unlikely.
  const QString missing = QDir::temp().filePath(QStringLiteral("fehlt-%1.001").arg(getpid()));
  w->OpenFiles({missing});
  ASSERT_TRUE(done.wait(10000));
  // The failed set is not added and the front entry stays.
  EXPECT_FALSE(Settings().RecentFiles.contains(QStringList{missing}));
  EXPECT_EQ(Settings().RecentFiles.first(), QStringList{dn5});
  TAppSettings stored;
  stored.Load();
  EXPECT_EQ(stored.RecentFiles, Settings().RecentFiles);
}

TEST_F(MainWindowTest, CopiesSelectedRowsForASpreadsheet) {
  auto w = Open({Example("dn4/DATANORM.001")});
  QTableView* grid = w->Grid();
  // Whole rows, several of them: Shift extends, Ctrl adds.
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
  grid->setFocus();
  grid->setCurrentIndex(w->Model()->index(1, 0));
  // Shift+Down from row 1 selects rows 1 and 2; selecting row 5 then adds it.
  QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
  grid->selectionModel()->select(w->Model()->index(5, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // SelectedRows returns the rows in ascending order.
  ASSERT_EQ(w->SelectedRows(), (std::vector<qsizetype>{1, 2, 5}));
  // The detail pane shows the current row.
  EXPECT_TRUE(Full(*w, "lblDetailHead").startsWith(Cell(*w, 2, 0)))
      << qPrintable(Full(*w, "lblDetailHead"));
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  const QString text = QGuiApplication::clipboard()->text();
  EXPECT_EQ(text, RowsAsText(w->Browser(), {1, 2, 5}));
  const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
  // A header line, then one line per selected row.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Artikelnummer\t"))) << qPrintable(lines[0]);
  // Each row has one tab fewer than there are columns.
  EXPECT_EQ(lines[1].count(u'\t'), w->Model()->columnCount() - 1);
  EXPECT_TRUE(lines[1].startsWith(Cell(*w, 1, 0) + u'\t'));
  // The context menu's commands; "Artikelnummer kopieren" gives the numbers alone.
  QAction* numbers = nullptr;
  for (QAction* a : grid->findChildren<QAction*>())
    if (a->text() == QStringLiteral("Artikelnummer kopieren")) numbers = a;
  ASSERT_NE(numbers, nullptr);
  numbers->trigger();
  // The numbers alone, one per line, each line ending in a newline.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            Cell(*w, 1, 0) + u'\n' + Cell(*w, 2, 0) + u'\n' + Cell(*w, 5, 0) + u'\n');
  // Ctrl+A: every row.
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(w->SelectedRows().size(), size_t(w->Model()->rowCount()));
}

TEST_F(MainWindowTest, KeyboardReachesTheMenusFromTheSearchBox) {
  auto w = Open({Example("dn4/DATANORM.001")});
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  QStringList menus;
  for (const QAction* a : w->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Ansicht"),
                                QStringLiteral("&Hilfe")}));
  // Tab leaves the table instead of walking its cells.
  w->Grid()->setFocus();
  ASSERT_TRUE(w->Grid()->hasFocus());
  // Tab moves the focus out of the table, and the current cell stays in column 0.
  QTest::keyClick(w->Grid(), Qt::Key_Tab);
  EXPECT_FALSE(w->Grid()->hasFocus());
  EXPECT_EQ(w->Grid()->currentIndex().column(), 0);
  // The search box keeps its own keys: Ctrl+A selects its text, not the table's rows.
  auto* search = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  search->setFocus();
  search->setText(QStringLiteral("rohr"));
  QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(search->selectedText(), QStringLiteral("rohr"));
  {
    // Ctrl+E opens the export dialog, also from the search box (the dialog is a QDialog).
    TBoxCloser closer;
    // The closer records a plain QDialog, which shows that the export dialog opened.
    QTest::keyClick(search, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !closer.Seen.isEmpty(); }, 3000));
    EXPECT_EQ(closer.Seen, QStringList{QStringLiteral("QDialog")});
  }
  // Ctrl+Q ends the program.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->Grid()->setFocus();
  // Ctrl+Q hides the window.
  QTest::keyClick(w->Grid(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, CutCellsShowTheirWholeTextAsToolTip) {
  auto w = Open({Example("dn4/DATANORM.001")});
  QTableView* grid = w->Grid();
  const int col = 1;  // Kurztext 1, long texts
  // Hides any tooltip still showing, then sends a tooltip help event at the cell's centre and
  // returns what appears, or an empty string.
  auto toolTipAt = [grid](const QModelIndex& cell) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    const QPoint at = grid->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // At 60 px the long text does not fit, so the whole cell text is shown as the tooltip.
  grid->setColumnWidth(col, 60);
  EXPECT_EQ(toolTipAt(w->Model()->index(0, col)), Cell(*w, 0, col));
  // A cell whose text fits has none.
  grid->setColumnWidth(col, 2000);
  EXPECT_EQ(toolTipAt(w->Model()->index(0, col)), QString());
}

TEST_F(MainWindowTest, ArticleNumberStaysInViewWhenScrolledRight) {
  auto w = Open({Example("dn4/DATANORM.001")});
  w->resize(700, 500);
  QTest::qWait(50);
  auto* frozen = w->findChild<QTableView*>(QStringLiteral("grdFrozen"));
  ASSERT_NE(frozen, nullptr);
  ASSERT_EQ(w->Browser().GridColumn(0), TDnCol::dcArtNr);
  EXPECT_TRUE(frozen->isVisible());
  EXPECT_FALSE(frozen->isColumnHidden(0));
  // The frozen view shows only the article-number column, at the main table's width.
  for (int j = 1; j < w->Model()->columnCount(); ++j) EXPECT_TRUE(frozen->isColumnHidden(j)) << j;
  EXPECT_EQ(frozen->columnWidth(0), w->Grid()->columnWidth(0));
  const QRect before = frozen->geometry();
  // Scrolling fully right moves the main table but leaves the frozen view in place.
  w->Grid()->horizontalScrollBar()->setValue(w->Grid()->horizontalScrollBar()->maximum());
  QTest::qWait(20);
  EXPECT_GT(w->Grid()->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(frozen->geometry(), before);
  // Rows follow the table, and share its selection.
  w->Grid()->verticalScrollBar()->setValue(5);
  // Both views share a vertical scroll position and one selection model.
  EXPECT_EQ(frozen->verticalScrollBar()->value(), w->Grid()->verticalScrollBar()->value());
  EXPECT_EQ(frozen->selectionModel(), w->Grid()->selectionModel());
  // A column width the user drags follows.
  w->Grid()->horizontalHeader()->resizeSection(0, 150);
  EXPECT_EQ(frozen->columnWidth(0), 150);
  // The frozen view ends up one pixel wider than its column.
  EXPECT_EQ(frozen->width(), 151);
}
