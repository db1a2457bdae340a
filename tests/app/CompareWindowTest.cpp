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
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/uDnMain.h"
#include "logic/uSettings.h"

namespace {

QString Example(const char* rel) {
  return QStringLiteral(TESSARO_SOURCE_DIR "/examples/") + QString::fromUtf8(rel);
}

/// Answers every message box with No and keeps its text.
class TBoxAnswer {
 public:
  TBoxAnswer() {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Texts << box->text();
        box->done(QMessageBox::No);
      }
    });
    FTimer.start();
  }
  QStringList Texts;

 private:
  QTimer FTimer;
};

class CompareWindowTest : public testing::Test {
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
    W = std::make_unique<TFrmMain>(QStringList{Example("dn4/DATANORM.001")});
    QSignalSpy done(W.get(), &TFrmMain::LoadFinished);
    W->show();
    ASSERT_TRUE(done.wait(20000));
  }
  bool Compare(const char* rel) {
    QSignalSpy done(W.get(), &TFrmMain::CompareFinished);
    W->CompareWith({Example(rel)});
    EXPECT_TRUE(done.wait(20000));
    return !done.isEmpty() && done.first().first().toBool();
  }
  QString Cell(int row, int col) const {
    return W->Model()->data(W->Model()->index(row, col), Qt::DisplayRole).toString();
  }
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
  QString Status() const { return W->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(); }
  QString Memo() const { return W->findChild<QPlainTextEdit*>()->toPlainText(); }
  std::unique_ptr<TFrmMain> W;
};

TEST_F(CompareWindowTest, SelectorSearchSortDetailAndBack) {
  ASSERT_TRUE(Compare("dn4-alt/DATANORM.001"));
  // The catalog on screen stays the newer delivery; its file line too.
  EXPECT_EQ(W->Browser().Catalog().Datum, QStringLiteral("15.01.2025"));
  auto* combo = W->findChild<QComboBox*>(QStringLiteral("cmbCompare"));
  ASSERT_TRUE(combo);
  EXPECT_TRUE(combo->isVisibleTo(W.get()));
  EXPECT_EQ(W->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("\u00C4nderung"));
  // Every article of both: the 34 of the newer delivery and the 3 removed ones.
  EXPECT_EQ(W->Model()->rowCount(), 37);
  EXPECT_TRUE(Status().startsWith(QStringLiteral("Vergleich mit "))) << qPrintable(Status());
  EXPECT_TRUE(Status().endsWith(
      QStringLiteral(": 3 neu, 3 entfernt, 13 ge\u00E4ndert  \u00B7  37 Zeilen angezeigt")))
      << qPrintable(Status());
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
  } cases[] = {{1, 13}, {2, 3}, {3, 3}, {4, 12}, {0, 37}};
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

  // Sorting by the change column, then the detail pane of the price rise.
  combo->setCurrentIndex(4);  // Preisänderungen
  const int rows = W->Model()->rowCount();
  QStringList before;
  for (int i = 0; i < rows; ++i) before << Cell(i, 0);
  W->Grid()->horizontalHeader()->sectionClicked(0);
  QStringList after;
  for (int i = 0; i < rows; ++i) after << Cell(i, 0);
  QStringList sorted = before;
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
  EXPECT_EQ(after, sorted);
  EXPECT_TRUE(W->Model()
                  ->headerData(0, Qt::Horizontal, Qt::DisplayRole)
                  .toString()
                  .endsWith(QStringLiteral(" \u25B2")));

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
    TBoxAnswer answer;
    // The change table is written on a worker, like every export of the window.
    QSignalSpy ended(W.get(), &TFrmMain::ExportEnded);
    W->RunCompareExport(file, opt);
    EXPECT_TRUE(W->IsExporting() || ended.count() == 1);
    ASSERT_TRUE(ended.count() == 1 || ended.wait(10000));
    EXPECT_EQ(ended.first().first().toBool(), true);
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_TRUE(answer.Texts.first().startsWith(
        QStringLiteral("3 ge\u00E4nderte, neue oder entfernte Artikel wurden exportiert:")));
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines =
      QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral("Status;Artikelnummer;Kurztext"));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(lines[i].startsWith(QStringLiteral("neu;")));

  // "Vergleich beenden": the plain view again, selector hidden.
  W->StopCompare();
  EXPECT_FALSE(combo->isVisibleTo(W.get()));
  EXPECT_EQ(W->Model()->rowCount(), 34);
  EXPECT_EQ(Status(), QStringLiteral("34 Artikel"));
  EXPECT_NE(W->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("\u00C4nderung"));
}

TEST_F(CompareWindowTest, FailedOlderLoadLeavesTheCatalogAlone) {
  TBoxAnswer answer;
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

}  // namespace
