// SPDX-License-Identifier: MIT
// Ansicht → Metallnotierung and Ansicht → Kalkulation, offscreen: what the user enters is
// checked, kept in the settings and shown on the info line and in the detail pane.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "TestWindow.h"
#include "app/uKalkulation.h"
#include "logic/uSettings.h"

namespace {

/// Runs one action per modal window, in order, while the code under test blocks in them; a
/// window that comes when none is expected is rejected with a failure.
class TModalScript {
 public:
  // The code under test blocks inside each modal window's own event loop. The timer still fires
  // there, so polling every 10 ms lets each step act on the window that is open at that moment.
  explicit TModalScript(std::deque<std::function<void(QWidget*)>> steps)
      : FSteps(std::move(steps)) {
    FTimer.setInterval(10);
    // Each tick looks at the active modal widget and does nothing until it is visible, so a step
    // never acts on a window that is still being set up.
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      // Once every step has been used, any further modal window counts as a failure. Rejecting it
      // if it is a QDialog ends its exec so the test goes on instead of hanging.
      if (FSteps.empty()) {
        ADD_FAILURE() << "unexpected window " << modal->windowTitle().toStdString();
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        return;
      }
      // The step is taken off the queue before it runs. A step that opens the next window (for
      // example, OK leading to a warning box) blocks inside it, and the next tick then finds the
      // following step instead of the same one again.
      auto step = std::move(FSteps.front());
      FSteps.pop_front();
      step(modal);
    });
    FTimer.start();
  }
  // The tests check this right after the triggering call returns, which shows that each expected
  // window came.
  bool Done() const { return FSteps.empty(); }

 private:
  // The steps run in queue order, one per modal window seen.
  std::deque<std::function<void(QWidget*)>> FSteps;
  // Declared after the steps, so the timer is destroyed first and cannot fire into a queue that is
  // already gone.
  QTimer FTimer;
};

// Expects a QDialogButtonBox with an Ok button somewhere in the dialog; the first box that
// findChild returns is used.
void ClickOk(QWidget* dlg) {
  dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

class KalkulationDialogTest : public TWindowTest {
 protected:
  // Every test starts with no metal quote, no quote date, no delivery costs and no markups,
  // whatever an earlier test left.
  void SetUp() override {
    TWindowTest::SetUp();
    Clear();
  }
  // Clears again so the values written here do not reach later tests through the shared
  // Settings().
  void TearDown() override { Clear(); }
  static void Clear() {
    Settings().MetalQuote.clear();
    Settings().MetalQuoteDate.clear();
    Settings().MetalDelivery.clear();
    Settings().Markup.clear();
    Settings().GroupMarkups.clear();
  }
  // Matches the visible text exactly, including the trailing ellipsis of menu entries that open a
  // dialog; if nothing matches, it records a failure and returns null.
  static QAction* Action(TFrmMain& w, const char* text) {
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == QString::fromUtf8(text)) return a;
    ADD_FAILURE() << "no menu entry " << text;
    return nullptr;
  }
  // The label of calculation steps in the detail pane; the tests compare its whole text or its
  // last line.
  static QString Steps(TFrmMain& w) {
    return w.findChild<QLabel*>(QStringLiteral("lblDetailSteps"))->text();
  }
  // The raw bytes are read so that the section header, key order and CRLF line ends can be
  // checked; a file that cannot be opened gives an empty array.
  static QByteArray SettingsFile() {
    QFile f(Settings().FileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(KalkulationDialogTest, QuoteIsCheckedKeptAndShown) {
  auto w = Open({Example("dn5.zip")});
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  edit->setText(QStringLiteral("0111015"));
  // Waits longer than the search's delay so that the filtered table is in place.
  QTest::qWait(450);
  ASSERT_EQ(w->Model()->rowCount(), 1);
  const QString info = Full(*w, "lblInfo");
  EXPECT_FALSE(info.contains(QStringLiteral("Cu ")));
  // Copper weight, no quote yet: the metal alone.
  EXPECT_TRUE(Steps(*w).endsWith(
      QStringLiteral("\nMetall: 4,32 kg Kupfer je 100 m, Basis 150,00 \u20AC/100 kg")))
      << Steps(*w).toStdString();

  // Forty days back is old enough for the info line to mark the quote as old.
  const QDate old = QDate::currentDate().addDays(-40);
  QString warning;
  {
    TModalScript script({
        [](QWidget* d) {  // a wrong quote first
          ASSERT_TRUE(dynamic_cast<TfrmNotierung*>(d));
          d->findChild<QLineEdit*>(QStringLiteral("edtQuote"))
              ->setText(QStringLiteral("879 \u20AC"));
          ClickOk(d);
        },
        [&](QWidget* d) {
          auto* box = qobject_cast<QMessageBox*>(d);
          ASSERT_TRUE(box);
          // The text is kept and checked after the script, because an assertion failing inside the
          // step would only leave the lambda.
          warning = box->text();
          box->accept();
        },
        [&](QWidget* d) {  // the same dialog again, with what was typed
          ASSERT_TRUE(dynamic_cast<TfrmNotierung*>(d));
          auto* quote = d->findChild<QLineEdit*>(QStringLiteral("edtQuote"));
          // The reopened dialog still holds the rejected text, so the user can correct it instead
          // of typing it again.
          EXPECT_EQ(quote->text(), QStringLiteral("879 \u20AC"));
          quote->setText(QStringLiteral("879"));
          d->findChild<QDateEdit*>(QStringLiteral("edtDate"))->setDate(old);
          // A decimal comma is accepted; the settings store the same value with a point.
          d->findChild<QLineEdit*>(QStringLiteral("edtDelivery"))->setText(QStringLiteral("1,5"));
          ClickOk(d);
        },
    });
    // Returns only once the last dialog has been accepted, so the script has run completely by the
    // next line.
    Action(*w, "Metallnotierung \xE2\x80\xA6")->trigger();
    EXPECT_TRUE(script.Done());
  }
  EXPECT_EQ(warning, QStringLiteral("Metallnotierung \u201E879 \u20AC\u201C ung\u00FCltig "
                                    "(erwartet \u20AC je 100 kg, z.\u00A0B. 879 oder "
                                    "879,50,01.12.2026)"));
  const QString date = old.toString(QStringLiteral("dd.MM.yyyy"));
  EXPECT_EQ(Settings().MetalQuote, QStringLiteral("879"));
  EXPECT_EQ(Settings().MetalQuoteDate, date);
  EXPECT_EQ(Settings().MetalDelivery, QStringLiteral("1.5"));
  // Saving happens as soon as the dialog is accepted: the three keys are written in this order
  // under their own section.
  EXPECT_TRUE(SettingsFile().contains("[Kalkulation]\r\nMetallnotierung=879\r\nNotierungVom=" +
                                      date.toLatin1() + "\r\nBezugskosten=1.5\r\n"));
  // The metal part is appended to the earlier info line after a middle-dot separator; a date older
  // than today gets the "(alt)" suffix.
  EXPECT_EQ(Full(*w, "lblInfo"),
            info + QStringLiteral("  \u00B7  Cu 879,00 \u20AC/100 kg vom %1 + 1,5 % Bezugskosten "
                                  "(alt)")
                       .arg(date));
  // 879 + 1.5 % = 892.19; 4.32 kg × 742.19 / 100 = 32.06
  EXPECT_TRUE(Steps(*w).endsWith(QStringLiteral(
      "\nMetall: 4,32 kg Kupfer je 100 m, Basis 150,00 \u20AC/100 kg \u2013 Zuschlag bei "
      "892,19 \u20AC/100 kg: 32,06 EUR je 100 m")))
      << Steps(*w).toStdString();

  // Today's quote is not old; an empty field removes the quote.
  {
    // The quote is left as stored; only the date and the delivery costs are changed.
    TModalScript today({[](QWidget* d) {
      d->findChild<QDateEdit*>(QStringLiteral("edtDate"))->setDate(QDate::currentDate());
      d->findChild<QLineEdit*>(QStringLiteral("edtDelivery"))->clear();
      ClickOk(d);
    }});
    Action(*w, "Metallnotierung \xE2\x80\xA6")->trigger();
    EXPECT_TRUE(today.Done());
  }
  // With today's date the old-quote suffix goes away, and with no delivery costs the surcharge
  // part is dropped too.
  EXPECT_TRUE(Full(*w, "lblInfo")
                  .endsWith(QStringLiteral("  \u00B7  Cu 879,00 \u20AC/100 kg vom %1")
                                .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))))
      << Full(*w, "lblInfo").toStdString();
  {
    TModalScript none({[](QWidget* d) {
      // An empty quote field on OK removes the quote instead of being rejected like a malformed
      // one.
      d->findChild<QLineEdit*>(QStringLiteral("edtQuote"))->clear();
      ClickOk(d);
    }});
    Action(*w, "Metallnotierung \xE2\x80\xA6")->trigger();
    EXPECT_TRUE(none.Done());
  }
  // With no quote, the info line is exactly what it was before the first dialog.
  EXPECT_EQ(Full(*w, "lblInfo"), info);
  EXPECT_EQ(Settings().MetalQuote, QString());
  EXPECT_EQ(Settings().MetalQuoteDate, QString());
}

TEST_F(KalkulationDialogTest, MarkupsPerDiscountGroupOfTheCatalog) {
  auto w = Open({Example("dn5.zip")});
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  edit->setText(QStringLiteral("0112020"));  // discount group EL2, no metal
  QTest::qWait(450);
  ASSERT_EQ(w->Model()->rowCount(), 1);
  // This article has no metal and there is no markup yet, so the steps label is hidden.
  EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("lblDetailSteps"))->isHidden());

  QStringList groups;
  QString warning;
  // Each call records the group names from column 0 in table order, writes el2 into column 2 of
  // the EL2 row and sets the default markup to 25. An assertion failing here only leaves the
  // lambda.
  auto fill = [&](QWidget* d, const QString& el2) {
    ASSERT_TRUE(dynamic_cast<TfrmKalkulation*>(d));
    auto* table = d->findChild<QTableWidget*>(QStringLiteral("tblGroups"));
    // Cleared on each call, so the list checked later is the one from the second, accepted dialog.
    groups.clear();
    for (int r = 0; r < table->rowCount(); ++r) {
      groups << table->item(r, 0)->text();
      if (table->item(r, 0)->text() == QStringLiteral("EL2")) table->item(r, 2)->setText(el2);
    }
    d->findChild<QLineEdit*>(QStringLiteral("edtDefault"))->setText(QStringLiteral("25"));
    ClickOk(d);
  };
  {
    // First an invalid markup for EL2, then the warning, then the same dialog filled with a valid
    // value.
    TModalScript script({
        [&](QWidget* d) { fill(d, QStringLiteral("viel")); },
        [&](QWidget* d) {
          auto* box = qobject_cast<QMessageBox*>(d);
          ASSERT_TRUE(box);
          warning = box->text();
          box->accept();
        },
        [&](QWidget* d) { fill(d, QStringLiteral("12,5")); },
    });
    Action(*w, "Kalkulation \xE2\x80\xA6")->trigger();
    EXPECT_TRUE(script.Done());
  }
  // The catalog's nine discount groups, sorted.
  EXPECT_EQ(groups.size(), 9);
  // Comparing with a sorted copy shows that the table lists the groups in sorted order.
  QStringList sorted = groups;
  sorted.sort();
  EXPECT_EQ(groups, sorted);
  EXPECT_TRUE(groups.contains(QStringLiteral("EL2")));
  // The warning quotes the offending entry in the same "group=percent" form in which the group
  // markups are stored.
  EXPECT_EQ(warning, QStringLiteral("Aufschlag \u201EEL2=viel\u201C ung\u00FCltig (erwartet "
                                    "Prozent wie 25 oder Rabattgruppe=Prozent wie E10=30)"));
  EXPECT_EQ(Settings().Markup, QStringLiteral("25"));
  // Group markups are stored as group=percent with a decimal point, separately from the default
  // markup.
  EXPECT_EQ(Settings().GroupMarkups, QStringLiteral("EL2=12.5"));
  // Both keys are written one after the other with CRLF line ends.
  EXPECT_TRUE(SettingsFile().contains("Aufschlag=25\r\nRabattgruppen=EL2=12.5\r\n"));
  // EK 29.19 per 100 m × 1.125 = 32.84
  EXPECT_EQ(Steps(*w), QStringLiteral("VK 32,84 EUR je 100 m (Aufschlag 12,5 %)"));
  // Once a markup applies, the steps label is shown again.
  EXPECT_FALSE(w->findChild<QLabel*>(QStringLiteral("lblDetailSteps"))->isHidden());

  // Cancel changes nothing.
  {
    TModalScript cancel({[](QWidget* d) {
      d->findChild<QLineEdit*>(QStringLiteral("edtDefault"))->setText(QStringLiteral("99"));
      // Rejecting the dialog after an edit has to leave the stored default markup alone.
      qobject_cast<QDialog*>(d)->reject();
    }});
    Action(*w, "Kalkulation \xE2\x80\xA6")->trigger();
    EXPECT_TRUE(cancel.Done());
  }
  EXPECT_EQ(Settings().Markup, QStringLiteral("25"));
}

}  // namespace
