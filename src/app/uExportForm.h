#pragma once
// SPDX-License-Identifier: MIT

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "export/DnDatanormWriter.h"
#include "export/DnExport.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

/// The export options dialog: the columns and their order in the file, the file format (a
/// spreadsheet or a DATANORM delivery), the CSV options, the DATANORM character set, the
/// Langtext layout, the header row, prices per unit and whether only the filtered articles are
/// written. It starts from the choices kept in Settings() and stores the new ones
/// when the user confirms. Lives for one Execute call.
class TfrmExport : public QDialog {
 public:
  /// Shows the dialog modally over \a owner. \a withData holds the columns with data in the
  /// current catalog; \a filterInfo is empty without an active filter, else a short description
  /// such as "123 von 4567". True when the user confirmed: *\a opt and *\a onlyFiltered hold the
  /// choices and the settings were saved (a failed save is shown as a warning, the choices are
  /// returned all the same). False when cancelled: *\a opt is TCsvOptions::Default(),
  /// *\a onlyFiltered false, the settings untouched. *\a datanorm (if given) holds the delivery
  /// to write when a DATANORM version was chosen, else none; *\a opt then holds the other
  /// boxes as they were.
  static bool Execute(QWidget* owner, TDnCols withData, const QString& filterInfo, TCsvOptions* opt,
                      bool* onlyFiltered, std::optional<TDnDatanormOptions>* datanorm = nullptr);

  /// Builds the form and its controls and connects the buttons; the controls stay empty of
  /// choices until Prepare.
  explicit TfrmExport(QWidget* owner);

  /// Fills every control from Settings() for a catalog whose columns with data are \a withData;
  /// \a filterInfo as in Execute. Never saves.
  void Prepare(TDnCols withData, const QString& filterInfo);
  /// Rebuilds lstCols: the columns of \a order (each at its first occurrence), then the other
  /// columns with data, then the rest, marked "   (keine Daten)". An item is checked exactly when
  /// its column is in \a checked. All 38 columns are always listed.
  void FillColumnList(const std::vector<TDnCol>& order, TDnCols checked);
  /// Enables the delimiter, decimal and character-set boxes exactly when CSV is chosen, the
  /// DATANORM character set exactly for a DATANORM version; for one of those, the columns,
  /// their buttons, the Langtext layout, the header row and prices per unit are off too.
  void UpdateCsvControls();
  /// The delivery the boxes ask for; none unless a DATANORM version is chosen.
  std::optional<TDnDatanormOptions> ReadDatanorm() const;
  /// The choices as the controls show them; the CSV-only boxes are read also when disabled.
  void ReadBack(TCsvOptions* opt, bool* onlyFiltered) const;
  /// Puts \a opt (as ReadBack gave it), the delimiter entry, the chosen format entry, the
  /// DATANORM character set and the columns unchecked by hand (StoreExportColumns) into the
  /// fields of Settings(); the caller saves.
  void StoreChoices(const TCsvOptions& opt) const;

  /// The columns of lstCols in list order.
  std::vector<TDnCol> ListedCols() const;
  /// The checked columns of lstCols in list order.
  std::vector<TDnCol> CheckedCols() const;

  // The controls; each one's objectName is its member name.
  QListWidget* lstCols = nullptr;
  QComboBox* cbFormat = nullptr;
  QComboBox* cbDelim = nullptr;
  QComboBox* cbDecimal = nullptr;
  QComboBox* cbEncoding = nullptr;
  QComboBox* cbDnEncoding = nullptr;  ///< the character set of a DATANORM delivery
  QComboBox* cbLang = nullptr;
  QCheckBox* chkHeader = nullptr;
  QCheckBox* chkPerUnit = nullptr;
  QCheckBox* chkFiltered = nullptr;
  QPushButton* btnAll = nullptr;      ///< "Alle"
  QPushButton* btnNone = nullptr;     ///< "Keine"
  QPushButton* btnDefault = nullptr;  ///< "Standard"
  QPushButton* btnUp = nullptr;       ///< "▲"
  QPushButton* btnDown = nullptr;     ///< "▼"
  QPushButton* btnExport = nullptr;   ///< "Exportieren …", the default button
  QPushButton* btnCancel = nullptr;   ///< "Abbrechen"

 private:
  void CheckAll();
  void CheckNone();
  void CheckDefault();
  /// Swaps the selected item with its neighbour \a step rows away (-1 up, +1 down), if any.
  void MoveSelected(int step);
  /// Closes with the confirm result, or refuses while no column is checked for a spreadsheet.
  void ConfirmClicked();

  TDnCols FWithData;
};
