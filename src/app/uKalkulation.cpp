// SPDX-License-Identifier: MIT
// The dialogs of the day's metal quote and of the markups.
#include "app/uKalkulation.h"

#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "export/DnNumbers.h"
#include "logic/DnKalkulation.h"

namespace {

// Percentages in the edit fields and the table are formatted with the same German number format as
// the quote, so Read's parsers accept them unchanged.
QString Number(double v) { return FormatDecimal(v, 0, 4, kNumFmtDE); }

// Only Cancel is wired here. Each dialog connects accepted to accept itself, and the caller loops
// on Read after exec returns. The button texts are set explicitly in German.
QDialogButtonBox* Buttons(QDialog* d) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}

/// Runs \a dlg until the user cancels or confirms values that Read accepts.
template <typename D>
bool RunUntilValid(D& dlg, TDnKalkulation* k) {
  // Each pass shows the same dialog again, so the user's entries survive a rejected attempt. Read
  // works on a copy, so a failed check leaves *k untouched, including fields Read had already
  // changed.
  for (;;) {
    if (dlg.exec() != QDialog::Accepted) return false;
    TDnKalkulation next = *k;
    QString error;
    if (dlg.Read(&next, &error)) {
      *k = next;
      return true;
    }
    // The warning is parented to the dialog and titled like it. The loop then runs exec again.
    QMessageBox::warning(&dlg, dlg.windowTitle(), error);
  }
}

}  // namespace

// --- TfrmNotierung ---------------------------------------------------------------------------

TfrmNotierung::TfrmNotierung(QWidget* owner, const TDnKalkulation& k) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Metallnotierung"));
  auto* form = new QFormLayout;
  // Without a quote the field stays empty, which Read treats as "no quote" and so round-trips.
  edtQuote =
      new QLineEdit(k.HasNotierung() ? FormatDecimal(k.Notierung, 2, 2, kNumFmtDE) : QString());
  edtQuote->setObjectName(QStringLiteral("edtQuote"));
  edtQuote->setPlaceholderText(QStringLiteral("leer: keine Notierung"));
  form->addRow(QStringLiteral("Kupfer (DEL) in \u20AC je 100 kg:"), edtQuote);
  edtDate = new QDateEdit;
  edtDate->setObjectName(QStringLiteral("edtDate"));
  edtDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  edtDate->setCalendarPopup(true);
  const QDate date = QDate::fromString(k.NotierungDatum, QStringLiteral("dd.MM.yyyy"));
  // A stored date that does not parse as dd.MM.yyyy, or an empty one, shows today's date instead.
  edtDate->setDate(date.isValid() ? date : QDate::currentDate());
  form->addRow(QStringLiteral("vom:"), edtDate);
  // A delivery markup of 0 is shown as an empty field, and Read turns an empty field back into 0.
  edtDelivery = new QLineEdit(k.Bezugskosten != 0 ? Number(k.Bezugskosten) : QString());
  edtDelivery->setObjectName(QStringLiteral("edtDelivery"));
  form->addRow(QStringLiteral("Bezugskosten-Aufschlag in %:"), edtDelivery);
  auto* note = new QLabel(QStringLiteral(
      "Der Metallzuschlag eines Artikels ist sein Metallgewicht mal (Notierung \u2212 Basis) "
      "durch 100, nie unter null. Die Notierung wird nicht abgerufen, sondern hier "
      "eingetragen."));
  note->setWordWrap(true);
  auto* box = Buttons(this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addWidget(note);
  lay->addWidget(box);
}

bool TfrmNotierung::Read(TDnKalkulation* k, QString* error) const {
  const QString quote = edtQuote->text().trimmed();
  // An empty quote clears both the quote and its date, whatever the date edit shows.
  if (quote.isEmpty()) {
    k->Notierung = 0;
    k->NotierungDatum.clear();
  } else if (!ParseNotierung(quote, k, error)) {
    return false;
  } else {
    // The date is taken from the date edit only after ParseNotierung accepted the quote, and it
    // overwrites any stored date.
    k->NotierungDatum = edtDate->date().toString(QStringLiteral("dd.MM.yyyy"));
  }
  const QString delivery = edtDelivery->text().trimmed();
  double v = 0;
  // An empty field means 0. A value that ParseBetrag rejects, or one above 100, ends Read with the
  // error text.
  if (!delivery.isEmpty() && (!ParseBetrag(delivery, &v) || v > 100)) {
    *error = QStringLiteral("Bezugskosten \u201E%1\u201C ung\u00FCltig (erwartet 0 bis 100 %).")
                 .arg(delivery);
    return false;
  }
  k->Bezugskosten = v;
  return true;
}

bool TfrmNotierung::Execute(QWidget* owner, TDnKalkulation* k) {
  TfrmNotierung dlg(owner, *k);
  return RunUntilValid(dlg, k);
}

// --- TfrmKalkulation -------------------------------------------------------------------------

TfrmKalkulation::TfrmKalkulation(QWidget* owner, const QList<std::pair<QString, QString>>& groups,
                                 const TDnKalkulation& k)
    : QDialog(owner) {
  setWindowTitle(QStringLiteral("Kalkulation"));
  auto* form = new QFormLayout;
  // HasAufschlag tells "no default markup" (empty field) apart from a markup of 0.
  edtDefault = new QLineEdit(k.HasAufschlag ? Number(k.Aufschlag) : QString());
  edtDefault->setObjectName(QStringLiteral("edtDefault"));
  edtDefault->setPlaceholderText(QStringLiteral("leer: kein Aufschlag"));
  form->addRow(QStringLiteral("Aufschlag f\u00FCr alle Rabattgruppen in %:"), edtDefault);
  // One row per group, with three columns: group key, name, markup in percent. Only the markup
  // column is editable.
  tblGroups = new QTableWidget(int(groups.size()), 3, this);
  tblGroups->setObjectName(QStringLiteral("tblGroups"));
  tblGroups->setHorizontalHeaderLabels({QStringLiteral("Rabattgruppe"),
                                        QStringLiteral("Bezeichnung"),
                                        QStringLiteral("Aufschlag %")});
  tblGroups->verticalHeader()->hide();
  tblGroups->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  for (int r = 0; r < groups.size(); ++r) {
    for (int c = 0; c < 2; ++c) {
      auto* item = new QTableWidgetItem(c == 0 ? groups[r].first : groups[r].second);
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      tblGroups->setItem(r, c, item);
    }
    // A group with no entry in GruppenAufschlag gets an empty markup cell, meaning it falls back
    // to the default markup.
    const auto it = k.GruppenAufschlag.constFind(groups[r].first);
    tblGroups->setItem(
        r, 2, new QTableWidgetItem(it == k.GruppenAufschlag.constEnd() ? QString() : Number(*it)));
  }
  auto* note = new QLabel(QStringLiteral(
      "VK = (EK + Metallzuschlag) \u00D7 (1 + Aufschlag). Eine Rabattgruppe ohne eigenen "
      "Aufschlag nimmt den Aufschlag f\u00FCr alle."));
  note->setWordWrap(true);
  auto* box = Buttons(this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(form);
  // Stretch factor 1 gives the table all extra height when the dialog grows.
  lay->addWidget(tblGroups, 1);
  lay->addWidget(note);
  lay->addWidget(box);
  resize(560, 420);
}

bool TfrmKalkulation::Read(TDnKalkulation* k, QString* error) const {
  const QString def = edtDefault->text().trimmed();
  // The default is reset first, so an empty field clears a previous markup. Otherwise
  // ParseAufschlag sets it from the text.
  k->HasAufschlag = false;
  k->Aufschlag = 0;
  if (!def.isEmpty() && !ParseAufschlag(def, k, error)) return false;
  for (int r = 0; r < tblGroups->rowCount(); ++r) {
    // Column 0 was filled for every row in the constructor, so item(r, 0) is not null here.
    const QString group = tblGroups->item(r, 0)->text();
    const QString value =
        tblGroups->item(r, 2) ? tblGroups->item(r, 2)->text().trimmed() : QString();
    // Each listed group's markup is removed, then set again only from a non-empty cell. The cell
    // goes through the same "GROUP=value" syntax that --markup uses, for example "E10=30". Groups
    // in GruppenAufschlag that are not in the table keep their markups.
    k->GruppenAufschlag.remove(group);
    if (!value.isEmpty() && !ParseAufschlag(group + QLatin1Char('=') + value, k, error))
      return false;
  }
  return true;
}

bool TfrmKalkulation::Execute(QWidget* owner, const QList<std::pair<QString, QString>>& groups,
                              TDnKalkulation* k) {
  // Shows the dialog on a copy of *k and writes back only values that Read accepted, via
  // RunUntilValid.
  TfrmKalkulation dlg(owner, groups, *k);
  return RunUntilValid(dlg, k);
}
