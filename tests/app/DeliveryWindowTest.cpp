// SPDX-License-Identifier: MIT
// DATANORM deliveries from the window, offscreen: the export dialog's way to a ZIP archive that
// loads again, the change delivery from a comparison, the finish message with its report, and
// what a cancel or a failure leaves at the target.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "TestModal.h"
#include "TestWindow.h"
#include "app/uDeliveryForm.h"
#include "app/uDnMain.h"
#include "app/uExportForm.h"
#include "logic/DnCommands.h"
#include "logic/DnCompare.h"
#include "logic/DnLoad.h"
#include "logic/uSettings.h"

namespace {

/// What the finish message showed.
struct TDone {
  QString Text;
  bool ReportShown = false;
  QString Report;
};

/// A step that notes the finish message and closes it with "OK".
auto NoteDone(TDone* done) {
  return [done](TfrmDeliveryDone* d) {
    done->Text = d->lblText->text();
    done->ReportShown = d->memoReport->isVisibleTo(d);
    done->Report = d->memoReport->toPlainText();
    d->btnOk->click();
  };
}

/// A step that picks \a file in the save dialog, after choosing the filter \a filter (when
/// given) as the user does, with the keyboard in the dialog's box of file types.
auto PickFile(const QString& file, const QString& filter = QString()) {
  return [file, filter](QFileDialog* d) {
    if (!filter.isEmpty()) {
      auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      const int at = types->findText(filter);
      ASSERT_GT(at, 0);
      types->setCurrentIndex(at - 1);
      QTest::keyClick(types, Qt::Key_Down);
      ASSERT_EQ(d->selectedNameFilter(), filter);
    }
    d->selectFile(file);
    static_cast<QDialog*>(d)->accept();  // as the dialog's own "Speichern" does
  };
}

QStringList Numbers(const TDnCatalog& cat) {
  QStringList nrs;
  for (const TDnArticle& a : cat.Articles) nrs << cat.Str(a.ArtNr);
  return nrs;
}

class DeliveryWindowTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    ASSERT_TRUE(FDir.isValid());
    Settings().ExportFormat = 0;
    Settings().DatanormEncoding = 0;
  }
  /// Runs \a command with \a steps driving its dialogs and waits until the export has ended;
  /// true when it was written.
  static bool RunCommand(TFrmMain& w, TModalSteps& steps, const std::function<void()>& command) {
    QSignalSpy ended(&w, &TFrmMain::ExportEnded);
    steps.Start();
    command();
    EXPECT_TRUE(ended.count() == 1 || ended.wait(30000));
    EXPECT_TRUE(steps.Done()) << "not every expected window appeared";
    return ended.count() == 1 && ended.first().first().toBool();
  }
  QTemporaryDir FDir;
};

TEST_F(DeliveryWindowTest, ExportDialogWritesTheShownArticlesAsADeliveryThatLoads) {
  auto w = Open({Example("dn5/DATANORM.001")});
  ASSERT_TRUE(w->Browser().HasCatalog());
  const TDnCatalog& cat = w->Browser().Catalog();
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  edit->setText(QStringLiteral("rohr"));
  QTest::qWait(450);
  // Sorted by article number, descending: the delivery keeps the catalog's order all the same.
  w->Browser().HeaderClick(0, edit->text(), false);
  w->Browser().HeaderClick(0, edit->text(), false);
  const std::unordered_set<const TDnArticle*> shown(w->Browser().View().begin(),
                                                    w->Browser().View().end());
  QStringList want;
  for (const TDnArticle& a : cat.Articles)
    if (shown.contains(&a)) want << cat.Str(a.ArtNr);
  ASSERT_GT(want.size(), 1);
  ASSERT_LT(want.size(), cat.Articles.size());
  ASSERT_NE(Cell(*w, 0, 0), want.first());

  // Typed without suffix: the ZIP archive gets it.
  const QString zip = FDir.filePath(QStringLiteral("auswahl.zip"));
  TDone done;
  TModalSteps steps;
  steps
      .On<TfrmExport>([](TfrmExport* d) {
        d->cbFormat->setCurrentIndex(3);  // DATANORM 4
        d->cbDnEncoding->setCurrentIndex(1);
        ASSERT_FALSE(d->lstCols->isEnabled());
        ASSERT_TRUE(d->chkFiltered->isChecked());
        d->btnExport->click();
      })
      .On<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->nameFilters(),
                  QStringList{QStringLiteral("DATANORM-Lieferung als ZIP-Archiv (*.zip)")});
        PickFile(FDir.filePath(QStringLiteral("auswahl")))(d);
      })
      .On<TfrmDeliveryDone>(NoteDone(&done));
  ASSERT_TRUE(RunCommand(*w, steps, [&] { w->ExportCommand(); }));

  EXPECT_TRUE(done.Text.startsWith(
      QStringLiteral("%1 Artikel als DATANORM-Lieferung geschrieben:\n%2\n\ngepr\u00FCft: %1 "
                     "Artikel wieder eingelesen")
          .arg(want.size())
          .arg(QDir::toNativeSeparators(zip))))
      << qPrintable(done.Text);
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("auswahl.zip")});
  EXPECT_EQ(Settings().LastExportDir, FDir.path());
  EXPECT_EQ(Settings().ExportFormat, 3);
  EXPECT_EQ(Settings().DatanormEncoding, 1);

  const TDnLoadResult back = LoadCatalog({zip}, {});
  ASSERT_TRUE(back.Err.isEmpty()) << qPrintable(back.Err);
  EXPECT_EQ(Numbers(*back.Cat), want);
  ASSERT_FALSE(back.Cat->Sources.isEmpty());
  EXPECT_EQ(back.Cat->Sources.first().Format, TDnFormat::dfDN4);
  EXPECT_EQ(back.Cat->Sources.first().Codepage, TDnCodepage::cpWin1252);
}

TEST_F(DeliveryWindowTest, FinishMessageShowsCopiesAndSavesTheReport) {
  auto w = Open({Example("dn5/DATANORM.001")});
  // Version 5 to 4 loses what version 4 has no field for: the report lists it.
  const QString zip = FDir.filePath(QStringLiteral("dn4.zip"));
  const QString saved = FDir.filePath(QStringLiteral("bericht.csv"));
  TDone done;
  QString clip;
  TModalSteps steps;
  steps.On<TfrmDeliveryDone>([&](TfrmDeliveryDone* d) {
    done.ReportShown = d->memoReport->isVisibleTo(d);
    done.Report = d->memoReport->toPlainText();
    done.Text = d->lblText->text();
    d->btnCopy->click();
    clip = QApplication::clipboard()->text();
    EXPECT_TRUE(d->SaveReport(saved));
    // A report that cannot be written says why and keeps the dialog.
    EXPECT_FALSE(d->SaveReport(FDir.filePath(QStringLiteral("dn4.zip/x.csv"))));
  });
  steps.On<QMessageBox>([&](QMessageBox* box) {
    EXPECT_TRUE(
        box->text().startsWith(QStringLiteral("Die Datei konnte nicht geschrieben werden:\n")))
        << qPrintable(box->text());
    box->accept();
  });
  steps.On<TfrmDeliveryDone>([](TfrmDeliveryDone* d) { d->btnOk->click(); });
  ASSERT_TRUE(RunCommand(*w, steps, [&] {
    w->RunDatanormExport(zip, {TDnFormat::dfDN4, TDnCodepage::cpDos850}, false);
  }));
  ASSERT_TRUE(done.ReportShown) << qPrintable(done.Text);
  EXPECT_TRUE(done.Text.contains(QStringLiteral(" Abweichungen:\n"))) << qPrintable(done.Text);
  const QStringList lines = done.Report.split(u'\n');
  ASSERT_GT(lines.size(), 1);
  EXPECT_EQ(lines.first(), QStringLiteral("Artikelnummer\tSpalte\tGrund\tVorher\tNachher"));
  EXPECT_EQ(clip, done.Report);

  QFile f(saved);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray csv = f.readAll();
  EXPECT_TRUE(
      csv.startsWith("\xEF\xBB\xBF"
                     "Artikelnummer;Spalte;Grund;Vorher;Nachher\r\n"));
  EXPECT_EQ(csv.count("\r\n"), lines.size());  // the same rows as the text

  // The same catalog in its own version and code page: nothing to report, no report controls.
  TModalSteps again;
  again.On<TfrmDeliveryDone>(NoteDone(&done));
  const TDnCodepage own = w->Browser().Catalog().Sources.first().Codepage;
  ASSERT_TRUE(RunCommand(*w, again, [&] {
    w->RunDatanormExport(FDir.filePath(QStringLiteral("dn5.zip")), {TDnFormat::dfDN5, own}, false);
  }));
  EXPECT_FALSE(done.ReportShown);
  EXPECT_TRUE(done.Text.endsWith(QStringLiteral("keine Abweichung"))) << qPrintable(done.Text);
}

TEST_F(DeliveryWindowTest, ChangeTableOffersTheChangesAsADelivery) {
  auto w = Open({Example("dn4/DATANORM.001")});
  QSignalSpy compared(w.get(), &TFrmMain::CompareFinished);
  w->CompareWith({Example("dn4-alt/DATANORM.001")});
  ASSERT_TRUE(compared.wait(20000));
  ASSERT_TRUE(compared.first().first().toBool());
  // The selector limits the table, not the delivery: it holds every change.
  w->findChild<QComboBox*>(QStringLiteral("cbCompare"))->setCurrentIndex(2);  // neu

  const QString filter = QStringLiteral("\u00C4nderungen als DATANORM-Lieferung (ZIP) (*.zip)");
  const QString zip = FDir.filePath(QStringLiteral("aenderungen.zip"));
  TDone done;
  TModalSteps steps;
  steps.On<QFileDialog>([&](QFileDialog* d) {
    EXPECT_TRUE(d->nameFilters().contains(filter)) << qPrintable(d->nameFilters().join(u'|'));
    PickFile(FDir.filePath(QStringLiteral("aenderungen")), filter)(d);
  });
  steps.On<TfrmDeliveryOptions>([](TfrmDeliveryOptions* d) {
    EXPECT_EQ(d->cbVersion->currentIndex(), 0);  // DATANORM 5 unless chosen otherwise
    d->cbVersion->setCurrentIndex(1);
    d->btnOk->click();
  });
  steps.On<TfrmDeliveryDone>(NoteDone(&done));
  ASSERT_TRUE(RunCommand(*w, steps, [&] { w->ExportCommand(); }));
  const TDnComparison& cmp = w->CompareView().Comparison();
  ASSERT_GT(cmp.CountRemoved(), 0);
  EXPECT_TRUE(done.Text.contains(QStringLiteral("Artikel zum L\u00F6schen gemeldet")))
      << qPrintable(done.Text);
  EXPECT_TRUE(done.Text.endsWith(QStringLiteral("keine Abweichung"))) << qPrintable(done.Text);

  // The older delivery read first, then the changes: the newer one.
  TDnCatalog merged;
  merged.LoadFiles(FilesToLoad({Example("dn4-alt/DATANORM.001")}, true), {});
  merged.LoadFiles({zip}, {});
  TDnComparison check;
  check.Compare(merged, w->Browser().Catalog());
  EXPECT_EQ(check.CountNew(), 0);
  EXPECT_EQ(check.CountRemoved(), 0);
  EXPECT_EQ(check.CountChanged(), 0);
  EXPECT_EQ(check.CountUnchanged(), w->Browser().Catalog().Articles.size());

  // A cancel in the version's dialog writes nothing.
  TModalSteps cancelled;
  cancelled.On<QFileDialog>(PickFile(FDir.filePath(QStringLiteral("nichts.zip")), filter));
  cancelled.On<TfrmDeliveryOptions>([](TfrmDeliveryOptions* d) { d->btnCancel->click(); });
  cancelled.Start();
  w->ExportCommand();
  EXPECT_TRUE(cancelled.Done());
  EXPECT_FALSE(w->IsExporting());
  EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("nichts.zip"))));
}

TEST_F(DeliveryWindowTest, CancelOrFailureKeepsThePreviousDelivery) {
  auto w = Open({Example("dn4/DATANORM.001")});
  const QString zip = FDir.filePath(QStringLiteral("lieferung.zip"));
  {
    QFile old(zip);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  // The real job, held back until it is cancelled: its writer then sees the cancel.
  auto out = std::make_shared<TDnDatanormOutcome>();
  const TDnExportJob real = DatanormExportJob(w->Browser(), zip, {}, false, out);
  TDnExportJob job = real;
  job.Write = [real](const TDnExportRun& run) {
    run.Progress(34, 34);
    while (!run.Cancel->load()) QThread::msleep(2);
    real.Write(run);
  };
  TBoxCloser closer;
  QSignalSpy ended(w.get(), &TFrmMain::ExportEnded);
  ASSERT_TRUE(w->StartExport(job, out));
  EXPECT_TRUE(w->IsExporting());
  // Once every article is written, the rest of the work says what it is.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return Full(*w, "lblProgress") ==
               QStringLiteral("Lieferung wird gespeichert und gepr\u00FCft \u2026");
      },
      5000))
      << qPrintable(Full(*w, "lblProgress"));
  QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_FALSE(ended.first().first().toBool());
  EXPECT_TRUE(closer.Seen.isEmpty()) << qPrintable(closer.Seen.join(u'|'));  // says nothing
  const auto content = [&] {
    QFile f(zip);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_EQ(content(), "alt");
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("lieferung.zip")});

  // A target whose folder is a file: the error, and nothing written anywhere.
  const QString bad = zip + QStringLiteral("/neu.zip");
  w->RunDatanormExport(bad, {}, false);
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_FALSE(ended.last().first().toBool());
  ASSERT_EQ(closer.Texts.size(), 1);
  EXPECT_TRUE(closer.Texts.first().startsWith(
      QStringLiteral("Die Datei konnte nicht geschrieben werden:\n")))
      << qPrintable(closer.Texts.first());
  EXPECT_EQ(content(), "alt");
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("lieferung.zip")});
}

}  // namespace
