#pragma once
// SPDX-License-Identifier: MIT

#include <QDialog>
#include <QList>
#include <QString>
#include <utility>

#include "model/DnPricing.h"

class QDateEdit;
class QLineEdit;
class QTableWidget;

/// "Metallnotierung": the day's copper quote in € per 100 kg, its date and the percentage
/// the supplier adds for delivery. The user enters them; nothing is fetched.
class TfrmNotierung : public QDialog {
 public:
  explicit TfrmNotierung(QWidget* owner, const TDnKalkulation& k);
  /// Shows the dialog; true with *\a k changed when the user confirmed valid values.
  static bool Execute(QWidget* owner, TDnKalkulation* k);
  /// The values entered; false with a German *error for a wrong one.
  bool Read(TDnKalkulation* k, QString* error) const;

  QLineEdit* edtQuote;
  QDateEdit* edtDate;
  QLineEdit* edtDelivery;
};

/// "Kalkulation": the default markup and one per discount group of the loaded catalog, each in
/// percent; an empty cell has none.
class TfrmKalkulation : public QDialog {
 public:
  /// \a groups: the discount groups of the catalog with their names, sorted.
  TfrmKalkulation(QWidget* owner, const QList<std::pair<QString, QString>>& groups,
                  const TDnKalkulation& k);
  static bool Execute(QWidget* owner, const QList<std::pair<QString, QString>>& groups,
                      TDnKalkulation* k);
  bool Read(TDnKalkulation* k, QString* error) const;

  QLineEdit* edtDefault;
  QTableWidget* tblGroups;
};
