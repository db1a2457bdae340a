// SPDX-License-Identifier: MIT
// The main window's comparison with an older delivery: the command, the background load of
// the older catalog, the selector, sorting and the export of the change table. What the table
// shows is decided by TDnCompareView; this file only displays and forwards.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTableView>

#include "app/uDnMain.h"
#include "app/uShell.h"
#include "infra/DnError.h"
#include "logic/DnCommands.h"
#include "logic/DnCompareReport.h"
#include "logic/DnLoad.h"
#include "logic/uSettings.h"
#include "model/DnCatalog.h"

// Built hidden; the selector is only of use while a comparison is shown.
QWidget* TFrmMain::BuildCompareSelector(QWidget* parent) {
  pnlCompare = new QWidget(parent);
  pnlCompare->setObjectName(QStringLiteral("pnlCompare"));
  auto* row = new QHBoxLayout(pnlCompare);
  row->setContentsMargins(12, 0, 0, 0);
  row->setSpacing(6);
  auto* label = new QLabel(QStringLiteral("Zeigen:"), pnlCompare);
  row->addWidget(label);
  cmbCompare = new QComboBox(pnlCompare);
  cmbCompare->setObjectName(QStringLiteral("cmbCompare"));
  cmbCompare->addItems(CmpShowTexts());
  cmbCompare->setFixedHeight(28);
  row->addWidget(cmbCompare);
  connect(cmbCompare, &QComboBox::currentIndexChanged, this, [this](int i) {
    Safe([this, i] {
      // Ignored without an active comparison and for −1, which the box reports when it has no
      // current item; otherwise the box index is taken as the display choice, so the box's order
      // must match TDnCmpShow.
      if (!FCompare.IsActive() || i < 0) return;
      FCompare.SetShow(TDnCmpShow(i));
      ApplyFilter();
    });
  });
  pnlCompare->hide();
  return pnlCompare;
}

void TFrmMain::CompareDialog() {
  // Nothing to compare with while a load runs or before a catalog is open.
  if (FLoading || !FBrowser.HasCatalog()) return;
  const QStringList files = QFileDialog::getOpenFileNames(
      this, QStringLiteral("\u00C4ltere Lieferung zum Vergleich \u00F6ffnen"), Settings().LastDir,
      QStringLiteral("DATANORM-Dateien (*.001, *.wrg, *.rab, *.zip \u2026) (*.0?? *.1?? *.2?? "
                     "*.3?? *.4?? *.5?? *.6?? *.7?? *.8?? *.9?? *.wrg *.WRG *.rab *.RAB *.zip "
                     "*.ZIP);;Alle Dateien (*)"));
  if (!files.isEmpty()) CompareWith(files);
}

void TFrmMain::CompareWith(const QStringList& files) {
  if (FLoading || files.isEmpty() || !FBrowser.HasCatalog()) return;
  // Set before the load starts so its result is known to be a comparison's; FinishCompareLoad
  // clears it again.
  FCompareLoad = true;
  // The first file's path, in the platform's form, names the older delivery.
  FCompareName = QDir::toNativeSeparators(files.first());
  StartLoad(FilesToLoad(files, Settings().LoadRelated));
}

void TFrmMain::FinishCompareLoad(std::shared_ptr<TDnLoadResult> result) {
  FLoading = false;
  FCompareLoad = false;
  pnlProgress->hide();
  // Also taken when the browser has lost its catalog while the older one was loading.
  if (!result->Err.isEmpty() || !FBrowser.HasCatalog()) {
    // The catalog on screen, and a comparison shown so far, stay as they are.
    UpdateCommands();
    if (!result->Err.isEmpty())
      QMessageBox::critical(this, QStringLiteral("Tessaro"), LoadFailureText(result->Err));
    emit CompareFinished(false);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The comparison is started inside the model reset, so the table switches to the new view within
  // a single reset; the loaded result is moved into it.
  FModel->Reset([&] { FCompare.Start(&FBrowser, std::move(*result), FCompareName); });
  QApplication::restoreOverrideCursor();
  {
    // Blocked, so that going back to the first choice does not run the selector's handler;
    // ApplyFilter follows once, after the column widths.
    const QSignalBlocker quiet(cmbCompare);
    cmbCompare->setCurrentIndex(0);
  }
  ApplyColumnWidths();
  ApplyFilter();
  UpdateCommands();
  emit CompareFinished(true);
}

void TFrmMain::StopCompare() {
  if (!FCompare.IsActive()) return;
  // Stopped inside a reset, so the table goes back to the browser's rows within one reset.
  FModel->Reset([&] { FCompare.Stop(); });
  ApplyColumnWidths();
  ApplyFilter();
  UpdateCommands();
}

void TFrmMain::CompareHeaderClick(int col) {
  if (col < 0 || col >= FCompare.ColumnCount()) return;
  bool cursor = false;
  // The lambda runs only if HeaderClick calls it; the flag makes sure the wait cursor is restored
  // once, and only when it was set.
  FCompare.HeaderClick(col, edtSearch->text(), chkLang->isChecked(), [&cursor] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursor = true;
  });
  if (cursor) QApplication::restoreOverrideCursor();
  RefreshGrid();
}

void TFrmMain::ShowRowDetail(int row) {
  // Without a comparison, the browser's article at that row is shown.
  if (!FCompare.IsActive()) return ShowDetail(FBrowser.ArticleAt(row));
  ShowDetailTexts(FCompare.Detail(row));
}

void TFrmMain::ExportComparisonCommand() {
  // The last export folder, or the last opened one when no export has been made yet.
  const QString dir =
      Settings().LastExportDir.isEmpty() ? Settings().LastDir : Settings().LastExportDir;
  QFileDialog dlg(this, QStringLiteral("Vergleich speichern"), dir,
                  QStringLiteral("Excel-Arbeitsmappe (*.xlsx);;CSV-Dateien (*.csv)"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QStringLiteral("xlsx"));
  const TDnCatalog& cat = FBrowser.Catalog();
  dlg.selectFile(QStringLiteral("Vergleich ") +
                 ProposedExportName(cat.Lieferant, cat.Datum, TExportFormat::efXlsx));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  // The CSV settings of the article export; the format follows the name.
  TCsvOptions opt = ExportOptionsFromSettings(Settings());
  QString name = dlg.selectedFiles().first();
  // Choosing the CSV filter makes the file CSV whatever its name; otherwise the name's ending
  // decides the format.
  opt.FileFormat = dlg.selectedNameFilter().contains(QStringLiteral("*.csv"))
                       ? TExportFormat::efCsv
                       : ExportFormatOfName(name);
  // The change table is always written with a header row.
  opt.Header = true;
  RunCompareExport(ExportTargetName(name, opt.FileFormat), opt);
}

void TFrmMain::RunCompareExport(const QString& name, const TCsvOptions& opt) {
  if (!FCompare.IsActive()) return;
  Settings().LastExportDir = QFileInfo(name).absolutePath();
  try {
    // A failure to save the settings is only a warning; the export still starts.
    Settings().Save();
  } catch (const TDnError& e) {
    QMessageBox::warning(this, QStringLiteral("Tessaro"), e.Message());
  }
  // Like every export of the window: on a worker, with progress and "Abbrechen".
  StartExport(ComparisonExportJob(FCompare.Comparison(), FCompare.ExportRows(), name, opt,
                                  FCompare.ExportFields()));
}
