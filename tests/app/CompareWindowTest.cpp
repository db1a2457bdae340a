// SPDX-License-Identifier: MIT
// The window's comparison with an older delivery, offscreen: the background load, the
// "Änderung" column, the selector, search and sort on the limited view, removed rows in grey,
// the detail pane, the export and the return to the plain view.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <memory>

#include "TestWindow.h"
#include "app/uDnMain.h"
#include "logic/uSettings.h"

namespace {

class CompareWindowTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    W = Open({Example("dn4/DATANORM.001")});
    ASSERT_TRUE(W->Browser().HasCatalog());
  }
  bool Compare(const char* rel) {
    QSignalSpy done(W.get(), &TFrmMain::CompareFinished);
    W->CompareWith({Example(rel)});
    EXPECT_TRUE(done.wait(20000));
    return !done.isEmpty() && done.first().first().toBool();
  }
  QString Cell(int row, int col) const { return TWindowTest::Cell(*W, row, col); }
  /// The table row that shows article \a nr, -1 for none.
  int RowOf(const char* nr) const {
    int artCol = -1;
    for (int j = 0; j < W->Model()->columnCount(); ++j)
      if (W->Model()->headerData(j, Qt::Horizontal, Qt::DisplayRole).toString() == u"Artikelnummer")
        artCol = j;
    for (int i = 0; i < W->Model()->rowCount(); ++i)
      if (Cell(i, artCol) == QString::fromUtf8(nr)) return i;
    return -1;
  }
  QString Status() const { return TWindowTest::Status(*W); }
  QString Memo() const { return W->findChild<QPlainTextEdit*>()->toPlainText(); }
  std::unique_ptr<TFrmMain> W;
};

TEST_F(CompareWindowTest, SelectorSearchSortDetailAndBack) {
  ASSERT_TRUE(Compare("dn4-alt/DATANORM.001"));
  // The catalog on screen stays the newer delivery; its file line too.
  EXPECT_EQ(W->Browser().Catalog().Datum, QStringLiteral("15.01.2025"));
  auto* combo = W->findChild<QComboBox*>(QStringLiteral("cbCompare"));
  ASSERT_TRUE(combo);
  EXPECT_TRUE(combo->isVisibleTo(W.get()));
  EXPECT_EQ(W->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("\u00C4nderung"));
  // Every article of both: the 34 of the newer delivery and the 2 removed ones; the renamed
  // article is one changed row under its new number.
  EXPECT_EQ(W->Model()->rowCount(), 36);
  EXPECT_TRUE(Status().startsWith(QStringLiteral("Vergleich mit "))) << qPrintable(Status());
  EXPECT_TRUE(Status().endsWith(
      QStringLiteral(": 2 neu, 2 entfernt, 14 ge\u00E4ndert  \u00B7  36 Zeilen angezeigt")))
      << qPrintable(Status());
  EXPECT_EQ(RowOf("3010210"), -1);
  const int renamed = RowOf("3010211");
  ASSERT_GE(renamed, 0);
  EXPECT_TRUE(Cell(renamed, 0).startsWith(QStringLiteral("neue Nummer (vorher 3010210)")))
      << qPrintable(Cell(renamed, 0));
  const int rise = RowOf("1030110");
  ASSERT_GE(rise, 0);
  EXPECT_TRUE(Cell(rise, 0).startsWith(QStringLiteral("Listenpreis +4,3 %")))
      << qPrintable(Cell(rise, 0));
  const int text = RowOf("1030210");
  ASSERT_GE(text, 0);
  EXPECT_EQ(Cell(text, 0), QStringLiteral("Text ge\u00E4ndert"));
  // An unchanged article is there, with an empty change.
  const int same = RowOf("1030310");
  ASSERT_GE(same, 0);
  EXPECT_EQ(Cell(same, 0), QString());

  // Removed rows are rows of their own, in grey; the others have the table's colour.
  const int gone = RowOf("1030125");
  ASSERT_GE(gone, 0);
  EXPECT_EQ(Cell(gone, 0), QStringLiteral("entfernt"));
  EXPECT_EQ(W->Model()->data(W->Model()->index(gone, 1), Qt::ForegroundRole).value<QColor>(),
            QColor(0x8C, 0x8C, 0x8C));
  EXPECT_FALSE(W->Model()->data(W->Model()->index(rise, 1), Qt::ForegroundRole).isValid());

  // The selector limits the rows.
  struct {
    int Entry;
    int Rows;
  } cases[] = {{1, 14}, {2, 2}, {3, 2}, {4, 13}, {0, 36}};
  for (const auto& c : cases) {
    combo->setCurrentIndex(c.Entry);
    EXPECT_EQ(W->Model()->rowCount(), c.Rows) << combo->currentText().toStdString();
  }
  combo->setCurrentIndex(2);  // neu
  for (int i = 0; i < W->Model()->rowCount(); ++i) EXPECT_EQ(Cell(i, 0), QStringLiteral("neu"));

  // Search works on the limited view: the removed switch, found by its short text.
  combo->setCurrentIndex(3);  // entfernt
  auto* edit = W->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  edit->setText(QStringLiteral("taster"));
  QTest::qWait(450);
  ASSERT_EQ(W->Model()->rowCount(), 1);
  EXPECT_EQ(RowOf("1030125"), 0);
  edit->clear();
  QTest::qWait(450);

  // Sorting by the change column goes by the size of the change: the changes in percent by
  // their largest amount, then the others by their text; then the detail pane of the rise.
  combo->setCurrentIndex(1);  // geändert
  W->Grid()->horizontalHeader()->sectionClicked(0);
  EXPECT_TRUE(W->Model()
                  ->headerData(0, Qt::Horizontal, Qt::DisplayRole)
                  .toString()
                  .endsWith(QStringLiteral(" \u25B2")));
  QStringList after;
  for (int i = 0; i < W->Model()->rowCount(); ++i) after << Cell(i, 0);
  ASSERT_EQ(after.size(), 14);
  EXPECT_TRUE(after.first().startsWith(QStringLiteral("Listenpreis +2,2 %")))
      << qPrintable(after.first());
  EXPECT_TRUE(after[12].contains(QStringLiteral("+9,1 %"))) << qPrintable(after[12]);
  EXPECT_EQ(after.last(), QStringLiteral("Text ge\u00E4ndert"));
  W->Grid()->horizontalHeader()->sectionClicked(0);  // descending: the largest first
  EXPECT_TRUE(Cell(0, 0).contains(QStringLiteral("+9,1 %"))) << qPrintable(Cell(0, 0));
  EXPECT_EQ(Cell(13, 0), QStringLiteral("Text ge\u00E4ndert"));
  // Its whole text as a tool tip, however wide the column.
  {
    W->Grid()->setColumnWidth(0, 60);
    const QRect cell = W->Grid()->visualRect(W->Model()->index(0, 0));
    QHelpEvent help(QEvent::ToolTip, cell.center(),
                    W->Grid()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(W->Grid()->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), Cell(0, 0));
  }
  combo->setCurrentIndex(4);  // Preisänderungen

  W->Grid()->setCurrentIndex(W->Model()->index(RowOf("1030110"), 1));
  EXPECT_TRUE(Memo().contains(QStringLiteral("Listenpreis: 8,10 \u2192 8,45 (+4,3 %)")))
      << qPrintable(Memo());
  EXPECT_TRUE(W->findChild<QLabel*>(QStringLiteral("lblDetailHead"))
                  ->toolTip()
                  .startsWith(QStringLiteral("1030110")));
  combo->setCurrentIndex(0);
  W->Grid()->setCurrentIndex(W->Model()->index(RowOf("1030210"), 1));
  EXPECT_TRUE(Memo().contains(
      QString::fromUtf8("Kurztext (1+2): \xE2\x80\x9E"
                        "Steckdose Schutzkontakt UP reinwei\xC3\x9F Ber\xC3\xBChrungsschutz, 16 A"
                        "\xE2\x80\x9C \xE2\x86\x92 \xE2\x80\x9E"
                        "Steckdose Schutzkontakt UP reinwei\xC3\x9F erh\xC3\xB6hter")))
      << qPrintable(Memo());

  // Exporting while comparing writes the change table of the rows shown.
  combo->setCurrentIndex(2);  // neu
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("neu.csv"));
  TCsvOptions opt = TCsvOptions::Default();
  opt.FileFormat = TExportFormat::efCsv;
  opt.Encoding = TCsvEncoding::ceUtf8;
  {
    TBoxCloser answer;
    // The change table is written on a worker, like every export of the window.
    QSignalSpy ended(W.get(), &TFrmMain::ExportEnded);
    W->RunCompareExport(file, opt);
    EXPECT_TRUE(W->IsExporting() || ended.count() == 1);
    ASSERT_TRUE(ended.count() == 1 || ended.wait(10000));
    EXPECT_EQ(ended.first().first().toBool(), true);
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_TRUE(
        answer.Texts.first().startsWith(QStringLiteral("2 Artikel wurden exportiert (2 neu):")))
        << qPrintable(answer.Texts.first());
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines =
      QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  // New articles carry their prices.
  EXPECT_TRUE(lines[0].startsWith(
      QStringLiteral("Status;Artikelnummer;Kurztext;Listenpreis alt;Listenpreis neu;")))
      << qPrintable(lines[0]);
  for (int i = 1; i < 3; ++i) {
    EXPECT_TRUE(lines[i].startsWith(QStringLiteral("neu;"))) << qPrintable(lines[i]);
    const QStringList cells = lines[i].split(u';');
    ASSERT_GE(cells.size(), 5);
    EXPECT_TRUE(cells[3].isEmpty());
    EXPECT_FALSE(cells[4].isEmpty()) << qPrintable(lines[i]);
  }

  // "Vergleich beenden", a button beside the selector: the plain view again, selector hidden.
  auto* stop = W->findChild<QPushButton*>(QStringLiteral("btnStopCompare"));
  ASSERT_TRUE(stop);
  EXPECT_TRUE(stop->isVisibleTo(W.get()) && stop->isEnabled());
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_FALSE(combo->isVisibleTo(W.get()));
  EXPECT_EQ(W->Model()->rowCount(), 34);
  EXPECT_EQ(Status(), QStringLiteral("34 Artikel"));
  EXPECT_NE(W->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("\u00C4nderung"));
}

TEST_F(CompareWindowTest, FailedOlderLoadLeavesTheCatalogAlone) {
  TBoxCloser answer;
  EXPECT_FALSE(Compare("dn4-alt/FEHLT.001"));
  ASSERT_EQ(answer.Texts.size(), 1);
  EXPECT_TRUE(
      answer.Texts.first().startsWith(QStringLiteral("Die Datei konnte nicht gelesen werden:\n")));
  EXPECT_FALSE(W->CompareView().IsActive());
  EXPECT_EQ(W->Model()->rowCount(), 34);
  EXPECT_EQ(Status(), QStringLiteral("34 Artikel"));
  EXPECT_TRUE(W->findChild<QWidget*>(QStringLiteral("btnExport"))->isEnabled());
}

TEST_F(CompareWindowTest, OpeningAnotherCatalogEndsTheComparison) {
  ASSERT_TRUE(Compare("dn4-alt/DATANORM.001"));
  QSignalSpy done(W.get(), &TFrmMain::LoadFinished);
  W->OpenFiles({Example("dn5.zip")});
  ASSERT_TRUE(done.wait(20000));
  EXPECT_FALSE(W->CompareView().IsActive());
  EXPECT_EQ(W->Model()->rowCount(), 32);
}

TEST_F(CompareWindowTest, RunsInTheBackgroundAndACancelLeavesTheViewAsItWas) {
  QTemporaryDir dir;
  const QString large = WriteLargeCatalog(dir, 300000);
  auto* cancel = W->findChild<QPushButton*>(QStringLiteral("btnCancel"));
  const struct {
    const char* Name;
    bool Comparing;   ///< a comparison is shown before
    bool DuringLoad;  ///< cancelled while the older delivery loads, else while comparing
  } cases[] = {
      {"plain view, while the older delivery loads", false, true},
      {"plain view, while comparing", false, false},
      {"a comparison shown, while comparing anew", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    W->StopCompare();
    if (c.Comparing) {
      ASSERT_TRUE(Compare("dn4-alt/DATANORM.001"));
    }
    const int rows = W->Model()->rowCount();
    const QString status = Status(), file = Full(*W, "lblFile"), title = W->windowTitle();
    const QString first = W->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
    TBoxCloser closer;
    QSignalSpy done(W.get(), &TFrmMain::CompareFinished);
    // While the comparison runs, the panel shows with its button, the commands are off and the
    // table still answers.
    bool panel = false, commandsOff = false, tableAnswers = false;
    const QMetaObject::Connection atStart =
        QObject::connect(W.get(), &TFrmMain::CompareLoaded, W.get(), [&] {
          panel = W->findChild<QWidget*>(QStringLiteral("pnlProgress"))->isVisible() &&
                  cancel->isVisible() && cancel->isEnabled();
          commandsOff =
              W->IsLoading() && !W->findChild<QWidget*>(QStringLiteral("btnExport"))->isEnabled();
          tableAnswers =
              W->Model()->rowCount() == rows &&
              W->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString() == first;
          if (!c.DuringLoad) QTest::mouseClick(cancel, Qt::LeftButton);
        });
    if (c.DuringLoad) {
      W->CompareWith({large});
      auto* progress = W->findChild<QLabel*>(QStringLiteral("lblProgress"));
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return progress->toolTip().startsWith(QStringLiteral("Lese DATANORM.001")); },
          20000));
      QTest::mouseClick(cancel, Qt::LeftButton);
    } else {
      W->CompareWith({Example("dn4-alt/DATANORM.001")});
    }
    ASSERT_TRUE(done.count() == 1 || done.wait(20000));
    QObject::disconnect(atStart);
    EXPECT_FALSE(done.first().first().toBool());
    if (!c.DuringLoad) {
      EXPECT_TRUE(panel && commandsOff && tableAnswers);
    }
    EXPECT_EQ(W->CompareView().IsActive(), c.Comparing);
    EXPECT_EQ(W->Model()->rowCount(), rows);
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(W->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), first);
    EXPECT_EQ(Full(*W, "lblFile"), file);
    EXPECT_EQ(W->windowTitle(), title);
    EXPECT_FALSE(W->findChild<QWidget*>(QStringLiteral("pnlProgress"))->isVisible());
    EXPECT_TRUE(W->findChild<QWidget*>(QStringLiteral("btnExport"))->isEnabled());
    EXPECT_FALSE(W->IsLoading());
    // The window reads its catalog alone again, and caches long texts as before.
    EXPECT_FALSE(W->Browser().Catalog().IsShared());
    EXPECT_EQ(closer.Texts, QStringList());
  }
  // Not cancelled, the same comparison is shown.
  ASSERT_TRUE(Compare("dn4-alt/DATANORM.001"));
  EXPECT_EQ(W->Model()->rowCount(), 36);
}

// The other way round, or with the files on screen: asked first, and "Nein" compares nothing.
TEST_F(CompareWindowTest, AsksBeforeComparingWithANewerDeliveryOrTheSameFiles) {
  const struct {
    const char* File;
    const char* Start;
  } cases[] = {
      {"dn5/DATANORM.001",
       "Die als \u00E4ltere gew\u00E4hlte Lieferung (Stand 03.02.2025) ist neuer als die andere "
       "(Stand 15.01.2025)"},
      {"dn4/DATANORM.001", "Beide Lieferungen sind dieselben Dateien"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TBoxCloser answer;
    EXPECT_FALSE(Compare(c.File));
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_TRUE(answer.Texts.first().startsWith(QString::fromUtf8(c.Start)))
        << qPrintable(answer.Texts.first());
    EXPECT_TRUE(answer.Texts.first().endsWith(QStringLiteral("\n\nTrotzdem vergleichen?")));
    EXPECT_FALSE(W->CompareView().IsActive());
    EXPECT_EQ(W->Model()->rowCount(), 34);
    EXPECT_FALSE(W->findChild<QWidget*>(QStringLiteral("pnlProgress"))->isVisible());
    EXPECT_TRUE(W->findChild<QWidget*>(QStringLiteral("btnExport"))->isEnabled());
  }
}

}  // namespace
