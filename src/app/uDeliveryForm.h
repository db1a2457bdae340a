#pragma once
// SPDX-License-Identifier: MIT

#include <QDialog>
#include <QString>
#include <vector>

#include "export/DnDatanormWriter.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

/// The finish message of a DATANORM delivery: what was written and checked, and the check
/// report when reading it back gave differences, to read, copy and save as CSV. Lives for one
/// exec, which returns kShowFolder when the user asked to see the folder.
class TfrmDeliveryDone : public QDialog {
 public:
  static constexpr int kShowFolder = 2;
  /// How many report rows the text shows; the saved report holds all.
  static constexpr qsizetype kShownRows = 5000;

  /// \a text as DatanormFinishText words it; \a rows the check report; \a reportName the name
  /// the save dialog proposes.
  TfrmDeliveryDone(QWidget* owner, const QString& text, TDnCheckReport rows,
                   const QString& reportName);

  /// Writes the report to \a fileName as CSV; a failure is shown in a message box. True when
  /// written.
  bool SaveReport(const QString& fileName);

  // The controls; each one's objectName is its member name. Without report rows the report's
  // controls are hidden.
  QLabel* lblText = nullptr;
  QPlainTextEdit* memoReport = nullptr;
  QPushButton* btnCopy = nullptr;    ///< "Bericht kopieren"
  QPushButton* btnSave = nullptr;    ///< "Bericht speichern …"
  QPushButton* btnFolder = nullptr;  ///< "Ordner anzeigen"
  QPushButton* btnOk = nullptr;      ///< "OK", the default button

 private:
  void SaveClicked();

  TDnCheckReport FRows;
  QString FReportName;
};

/// Asks for the version and character set of a change delivery: two boxes, "OK" and
/// "Abbrechen".
class TfrmDeliveryOptions : public QDialog {
 public:
  /// Shows the dialog over \a owner starting from *\a opt; true with the choice in *\a opt when
  /// confirmed, false with *\a opt untouched when cancelled.
  static bool Execute(QWidget* owner, TDnDatanormOptions* opt);

  explicit TfrmDeliveryOptions(QWidget* owner);
  /// Selects the entries of \a opt.
  void Prepare(const TDnDatanormOptions& opt);
  /// The choice as the boxes show it; a box without selection counts as its first entry.
  TDnDatanormOptions ReadBack() const;

  QComboBox* cbVersion = nullptr;
  QComboBox* cbDnEncoding = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};
