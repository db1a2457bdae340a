// SPDX-License-Identifier: MIT
// Qt's own texts in standard dialogs, offscreen: the message box's standard buttons and the
// buttons and labels of Qt's own open dialog, for the languages a user's locale may name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "TestText.h"
#include "app/uTranslations.h"

namespace {

/// A button or label text as the user reads it, without the mnemonic's '&'.
QString Shown(QString text) { return text.remove(QLatin1Char('&')); }

struct TLanguageCase {
  const char* Locale;  ///< as in LANG, without the code set
  bool Found;          ///< whether Qt has texts for the language
  const char* Cancel;
  const char* Yes;
  const char* Open;      ///< the open dialog's accept button
  const char* FileName;  ///< the open dialog's label of the name field
};

const TLanguageCase kLanguages[] = {
    {"C", true, "Abbrechen", "Ja", "Öffnen", "Dateiname:"},  // nothing set: German
    {"de_DE", true, "Abbrechen", "Ja", "Öffnen", "Dateiname:"},
    {"de_AT", true, "Abbrechen", "Ja", "Öffnen", "Dateiname:"},
    {"fr_FR", true, "Annuler", "Oui", "Ouvrir", "Nom de fichier :"},
    {"en_US", false, "Cancel", "Yes", "Open", "File name:"},  // Qt's own language
    {"sv_SE", false, "Cancel", "Yes", "Open", "File name:"},  // Qt has no Swedish texts
};

class TranslationsTest : public testing::TestWithParam<TLanguageCase> {
 protected:
  void TearDown() override {
    if (FTranslator) QCoreApplication::removeTranslator(FTranslator);
    delete FTranslator;
  }
  QTranslator* FTranslator = nullptr;
};

TEST_P(TranslationsTest, StandardDialogsSpeakTheLocalesLanguage) {
  const TLanguageCase& c = GetParam();
  FTranslator = InstallQtTranslations(QLocale(QString::fromUtf8(c.Locale)));
  EXPECT_EQ(FTranslator != nullptr, c.Found);

  QMessageBox box(QMessageBox::Question, QStringLiteral("Tessaro"), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::Cancel);
  EXPECT_EQ(Shown(box.button(QMessageBox::Cancel)->text()), U(c.Cancel));
  EXPECT_EQ(Shown(box.button(QMessageBox::Yes)->text()), U(c.Yes));

  QFileDialog dialog(nullptr, QStringLiteral("Tessaro"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->button(QDialogButtonBox::Open), nullptr);
  EXPECT_EQ(Shown(buttons->button(QDialogButtonBox::Open)->text()), U(c.Open));
  EXPECT_EQ(Shown(buttons->button(QDialogButtonBox::Cancel)->text()), U(c.Cancel));
  auto* fileNameLabel = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
  ASSERT_NE(fileNameLabel, nullptr);
  EXPECT_EQ(Shown(fileNameLabel->text()), U(c.FileName));
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationsTest, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<TLanguageCase>& info) {
                           return std::string(info.param.Locale);
                         });

}  // namespace
