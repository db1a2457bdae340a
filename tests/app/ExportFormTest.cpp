// SPDX-License-Identifier: MIT
// The export dialog, offscreen: the column list built from stored and default choices, the list
// buttons, the format switch, the refusal without columns, and what confirming and cancelling
// do to the returned options and to the settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "TestCatalog.h"
#include "TestModal.h"
#include "TestOptions.h"
#include "app/uExportForm.h"
#include "export/DnExport.h"
#include "infra/DnError.h"
#include "logic/uSettings.h"

namespace {

using enum TDnCol;
using TCols = std::vector<TDnCol>;

/// The columns with data of an ordinary catalog: prices, long texts, discounts, goods groups.
constexpr TDnCols kWithData{dcArtNr,      dcKurztext1, dcKurztext2, dcKurztext,    dcLangtext,
                            dcGesamttext, dcME,        dcPE,        dcListenpreis, dcNettopreis,
                            dcRabGr,      dcRabatt,    dcEK,        dcWG,          dcEAN};

/// The list of a first use with kWithData: columns with data in ordinal order, then the rest.
const TCols kFirstUseOrder = {dcArtNr,
                              dcKurztext1,
                              dcKurztext2,
                              dcKurztext,
                              dcLangtext,
                              dcGesamttext,
                              dcME,
                              dcPE,
                              dcListenpreis,
                              dcNettopreis,
                              dcRabGr,
                              dcRabatt,
                              dcEK,
                              dcWG,
                              dcEAN,  // the columns without data follow
                              dcMECode,
                              dcUVP,
                              dcPreisHinweis,
                              dcRabGrText,
                              dcHWG,
                              dcHWGText,
                              dcWGText,
                              dcMatchcode,
                              dcHersteller,
                              dcHerstArtNr,
                              dcHerstTyp,
                              dcAltKurz,
                              dcAltArtNr,
                              dcRefKurz,
                              dcRefArtNr,
                              dcKatalogseite,
                              dcVPE,
                              dcLager,
                              dcKostenart,
                              dcAnbindung,
                              dcBild,
                              dcLangtextNr,
                              dcTextkz,
                              dcStaffelpreise,
                              dcZuAbschlag,
                              dcMetallgewicht,
                              dcMetallbasis,
                              dcMetallzuschlag,
                              dcVK};

/// The default selection with kWithData: every column with data but "Kurztext (1+2)".
const TCols kDefaultChecked = {dcArtNr,  dcKurztext1, dcKurztext2,   dcLangtext,   dcGesamttext,
                               dcME,     dcPE,        dcListenpreis, dcNettopreis, dcRabGr,
                               dcRabatt, dcEK,        dcWG,          dcEAN};

/// \a cols in \a order's sequence.
TCols InOrderOf(const TCols& order, TDnCols cols) {
  // Walks order and keeps each entry that cols holds, so the result follows order's sequence; for
  // example order {dcEK, dcArtNr, dcWG} and cols {dcWG, dcEK} give {dcEK, dcWG}, and a column that
  // cols holds but order lacks is dropped.
  TCols out;
  for (TDnCol c : order)
    if (cols.Has(c)) out.push_back(c);
  return out;
}

// Collapses a list into a set, so repeats vanish and the sequence is lost; the tests pair it with
// InOrderOf to restate a selection in a list's order.
TDnCols SetOf(const TCols& cols) {
  TDnCols s;
  for (TDnCol c : cols) s.Include(c);
  return s;
}

// The row of c in the dialog's current list; when c is not listed, the result equals the list's
// length.
int RowOf(const TfrmExport& dlg, TDnCol c) {
  const TCols listed = dlg.ListedCols();
  return int(std::find(listed.begin(), listed.end(), c) - listed.begin());
}

/// What one Execute call gave back.
struct TRun {
  // Result starts false and OnlyFiltered starts true, so a test that expects true or false
  // afterwards learns that Execute wrote the value.
  bool Result = false;
  TCsvOptions Opt;
  bool OnlyFiltered = true;
};

/// Options with every field off its default, so that Execute must really set each one.
TCsvOptions PoisonedOptions() {
  TCsvOptions o;
  o.FileFormat = TExportFormat::efCsv;
  // Bild has no data in kWithData, so this column list never matches what the dialog returns and
  // shows up whenever Execute leaves Cols alone.
  o.Cols = {dcBild};
  o.Delimiter = u'x';
  o.DecimalComma = false;
  o.Header = false;
  o.LangMode = TLangtextMode::lmLineBreaks;
  o.Encoding = TCsvEncoding::ceWin1252;
  o.PricePerUnit = true;
  return o;
}

// The steps are started before Execute, so they are waiting for the windows Execute opens; Done
// afterwards reports whether each expected window came. The options start poisoned so every field
// must be written.
TRun RunExecute(TModalSteps& steps, const QString& filterInfo = QString(),
                TDnCols withData = kWithData) {
  TRun r;
  r.Opt = PoisonedOptions();
  steps.Start();
  // A null parent and the column set that has data; filterInfo decides whether the "only filtered"
  // box is offered.
  r.Result = TfrmExport::Execute(nullptr, withData, filterInfo, &r.Opt, &r.OnlyFiltered);
  EXPECT_TRUE(steps.Done()) << "not every expected window appeared";
  return r;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// equal; the cancel test relies on this when no settings file existed before.
QByteArray FileBytes(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportFormTest : public testing::Test {
 protected:
  // Every test must work on a settings file inside the folder from TESSARO_CONFIG_DIR, never on a
  // real one; the assertions stop the test before anything is written.
  void SetUp() override {
    // gui_main points the settings at a temporary folder before anything reads them.
    const QString dir = qEnvironmentVariable("TESSARO_CONFIG_DIR");
    ASSERT_FALSE(dir.isEmpty()) << "the widget tests need a settings folder of their own";
    FSettingsFile = Settings().FileName();
    ASSERT_TRUE(FSettingsFile.startsWith(dir)) << FSettingsFile.toStdString();
    // Both at the start and at the end, so each test sees neither a file nor in-memory values left
    // by another.
    ResetSettings();
  }
  void TearDown() override { ResetSettings(); }

  void ResetSettings() {
    // The save-failure test puts a folder where the file belongs, so a plain remove would not be
    // enough to clear it.
    if (QFileInfo(FSettingsFile).isDir())
      QDir(FSettingsFile).removeRecursively();
    else
      QFile::remove(FSettingsFile);
    // A fresh settings object, so memory agrees with the now missing file.
    Settings() = TAppSettings();
  }

  /// A dialog filled from the current settings, as Execute fills it before showing it.
  static std::unique_ptr<TfrmExport> Prepared(const QString& filterInfo = QString(),
                                              TDnCols withData = kWithData) {
    // Prepare fills the widgets without showing the dialog, so a test can inspect and click them
    // without a modal loop or TModalSteps.
    auto dlg = std::make_unique<TfrmExport>(nullptr);
    dlg->Prepare(withData, filterInfo);
    return dlg;
  }

  QString FSettingsFile;
};

TEST_F(ExportFormTest, FirstUseChecksColumnsWithDataExceptKurztextInOrdinalOrder) {
  auto dlg = Prepared();
  // Each column appears once: the list holds exactly kDnColCount rows, and the hand-written order
  // must cover all of them for the comparison to mean anything.
  ASSERT_EQ(dlg->lstCols->count(), kDnColCount);
  ASSERT_EQ(kFirstUseOrder.size(), size_t(kDnColCount));
  EXPECT_EQ(dlg->ListedCols(), kFirstUseOrder);
  EXPECT_EQ(dlg->CheckedCols(), kDefaultChecked);

  // Row 3 is "Kurztext (1+2)", listed with the columns that have data but left unchecked; row 15
  // is dcMECode, the first column without data; row 37 is dcTextkz.
  EXPECT_EQ(dlg->lstCols->item(0)->text(), U("Artikelnummer"));
  EXPECT_EQ(dlg->lstCols->item(3)->text(), U("Kurztext (1+2)"));
  EXPECT_EQ(dlg->lstCols->item(15)->text(), U("Mengeneinheit (wie geliefert)   (keine Daten)"));
  EXPECT_EQ(dlg->lstCols->item(37)->text(), U("Textkennzeichen   (keine Daten)"));
  // The suffix is three blanks and "(keine Daten)" for columns outside kWithData; every row can be
  // checked, including those without data.
  for (int row = 0; row < dlg->lstCols->count(); ++row) {
    const QListWidgetItem* item = dlg->lstCols->item(row);
    const TDnCol c = kFirstUseOrder[size_t(row)];
    SCOPED_TRACE(row);
    EXPECT_EQ(item->text(), kWithData.Has(c) ? LongName(c) : LongName(c) + U("   (keine Daten)"));
    EXPECT_TRUE(item->flags() & Qt::ItemIsUserCheckable);
  }
}

TEST_F(ExportFormTest, BoxesListTheChoicesInStoredOrder) {
  auto dlg = Prepared();
  // Each box with its entries in the index the settings store, so a stored number picks the entry
  // at that position.
  const struct {
    const QComboBox* Box;
    std::vector<const char*> Items;  // entry 0, 1, …, as the settings number them
  } boxes[] = {
      {dlg->cbFormat,
       {"Excel-Arbeitsmappe (.xlsx)", "CSV-Datei (.csv)", "DATANORM 5", "DATANORM 4"}},
      {dlg->cbDelim, {"Semikolon ;  (Excel, deutsch)", "Komma ,", "Tabulator"}},
      {dlg->cbDecimal, {"Komma  (12,50)", "Punkt  (12.50)"}},
      {dlg->cbEncoding,
       {"UTF-8 mit BOM (empfohlen für Excel)", "UTF-8 ohne BOM", "Windows-1252 (ANSI)"}},
      {dlg->cbLang,
       {"in einer Zeile (Silbentrennung aufgelöst)", "mit Zeilenumbrüchen (wie im Katalog)"}},
      {dlg->cbDnEncoding, {"DOS (CP850)", "Windows-1252 (ANSI)", "UTF-8"}},
  };
  // The count is asserted first, so a missing entry stops before itemText runs past the end.
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.Box->objectName().toStdString());
    ASSERT_EQ(b.Box->count(), int(b.Items.size()));
    for (int i = 0; i < b.Box->count(); ++i) EXPECT_EQ(b.Box->itemText(i), U(b.Items[size_t(i)]));
  }
}

TEST_F(ExportFormTest, StoredColumnsHeadTheList) {
  struct TRow {
    const char* Stored;
    // When set, CsvColsOff names every column outside the head; when not, it stays empty.
    bool OthersUnticked;  ///< every other column was unchecked by hand; else a file from before
    TCols Head;
    std::optional<TCols> Checked;  // empty: the default selection
    const char* FirstText;
  };
  // Each row gives the stored key string, the expected head of the list, the expected checked set
  // and the text of row 0.
  const TRow rows[] = {
      {"EK,ArtNr,Kurztext1",
       true,
       {dcEK, dcArtNr, dcKurztext1},
       TCols{dcEK, dcArtNr, dcKurztext1},
       "Einkaufspreis (berechnet)"},
      // Keys regardless of case and blanks; unknown pieces, "dc" prefixes and repeats dropped.
      {" ek,ARTNR ,Unbekannt,,dcWG,Kurztext1,EK",
       true,
       {dcEK, dcArtNr, dcKurztext1},
       TCols{dcEK, dcArtNr, dcKurztext1},
       "Einkaufspreis (berechnet)"},
      // A file from before: the columns it does not name, with data, are checked as well.
      {"EK,ArtNr,Kurztext1",
       false,
       {dcEK, dcArtNr, dcKurztext1},
       std::nullopt,
       "Einkaufspreis (berechnet)"},
      // Only columns without data here: they lead, the default selection is checked.
      {"Bild,Textkz", false, {dcBild, dcTextkz}, std::nullopt, "Bild   (keine Daten)"},
      // One with and one without data: only the one with data is checked.
      {"Bild,EK", true, {dcBild, dcEK}, TCols{dcEK}, "Bild   (keine Daten)"},
      // A stored "Kurztext (1+2)" stays checked although the default leaves it out.
      {"Kurztext,ArtNr", true, {dcKurztext, dcArtNr}, TCols{dcKurztext, dcArtNr}, "Kurztext (1+2)"},
      {"Unbekannt,dcEK", false, {}, std::nullopt, "Artikelnummer"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Stored);
    Settings().CsvCols = U(row.Stored);
    // Expected list: the head, then every other column in first-use order; for the head {dcEK,
    // dcArtNr, dcKurztext1} that continues with dcKurztext2, dcKurztext, dcLangtext and so on,
    // skipping dcArtNr and dcKurztext1.
    TCols want = row.Head;
    for (TDnCol c : kFirstUseOrder)
      if (std::find(want.begin(), want.end(), c) == want.end()) want.push_back(c);
    // The tail of want is every column the head does not name, so with OthersUnticked only the
    // head can be checked.
    Settings().CsvColsOff =
        row.OthersUnticked
            ? ColumnKeys(TCols(want.begin() + qsizetype(row.Head.size()), want.end()))
            : QString();
    auto dlg = Prepared();

    EXPECT_EQ(dlg->ListedCols(), want);
    // The expected checked columns are stated as a set and put in the listed order, because
    // CheckedCols reports them row by row.
    EXPECT_EQ(dlg->CheckedCols(),
              InOrderOf(want, SetOf(row.Checked ? *row.Checked : kDefaultChecked)));
    EXPECT_EQ(dlg->lstCols->item(0)->text(), U(row.FirstText));
  }
}

TEST_F(ExportFormTest, FillColumnListTakesFirstOccurrenceAndTheCheckedSetAsGiven) {
  // Prepared has already filled the list once from the settings; the call below must replace that
  // content, not add to it.
  auto dlg = Prepared();
  // Filled twice: the second fill replaces the first.
  dlg->FillColumnList({dcWG, dcBild, dcWG, dcArtNr}, {dcBild, dcEAN, dcUVP});
  // dcWG is given twice and kept only at its first place; after the given columns, every other one
  // follows in first-use order, with dcBild no longer at row 35.
  const TCols want = {dcWG,
                      dcBild,
                      dcArtNr,
                      dcKurztext1,
                      dcKurztext2,
                      dcKurztext,
                      dcLangtext,
                      dcGesamttext,
                      dcME,
                      dcPE,
                      dcListenpreis,
                      dcNettopreis,
                      dcRabGr,
                      dcRabatt,
                      dcEK,
                      dcEAN,
                      dcMECode,
                      dcUVP,
                      dcPreisHinweis,
                      dcRabGrText,
                      dcHWG,
                      dcHWGText,
                      dcWGText,
                      dcMatchcode,
                      dcHersteller,
                      dcHerstArtNr,
                      dcHerstTyp,
                      dcAltKurz,
                      dcAltArtNr,
                      dcRefKurz,
                      dcRefArtNr,
                      dcKatalogseite,
                      dcVPE,
                      dcLager,
                      dcKostenart,
                      dcAnbindung,
                      dcLangtextNr,
                      dcTextkz,
                      dcStaffelpreise,
                      dcZuAbschlag,
                      dcMetallgewicht,
                      dcMetallbasis,
                      dcMetallzuschlag,
                      dcVK};
  // The checked set is {dcBild, dcEAN, dcUVP} in the listed order; dcBild and dcUVP have no data
  // and are checked all the same, while columns with data stay unchecked.
  EXPECT_EQ(dlg->ListedCols(), want);
  // Checked exactly as given, with or without data.
  EXPECT_EQ(dlg->CheckedCols(), (TCols{dcBild, dcEAN, dcUVP}));
  // A checked column without data still carries the suffix.
  EXPECT_EQ(dlg->lstCols->item(1)->text(), U("Bild   (keine Daten)"));
}

TEST_F(ExportFormTest, StoredChoicesShowInTheBoxes) {
  struct TRow {
    int Format, Delim;
    bool DecimalComma;
    int Encoding, Lang;
    bool Header, PerUnit;
    // expected entries
    int WantFormat, WantDelim, WantDecimal, WantEncoding, WantLang;
  };
  // Each row: the stored format, delimiter, decimal flag, encoding, long-text mode, header and
  // per-unit flags, then the box entries expected; the decimal box shows entry 0 for a comma and 1
  // for a point.
  const TRow rows[] = {
      {0, 0, true, 0, 0, true, false, 0, 0, 0, 0, 0},
      {1, 2, false, 2, 1, false, true, 1, 2, 1, 2, 1},
      {0, 1, true, 1, 0, true, true, 0, 1, 0, 1, 0},
      // A hand-edited file: only format 1 means CSV; other values leave a box without entry.
      {5, 7, true, -1, 9, true, false, 0, -1, 0, -1, -1},
      // DATANORM 5 and 4: the CSV boxes keep their entries, greyed.
      {2, 1, false, 1, 1, true, false, 2, 1, 1, 1, 1},
      {3, 0, true, 2, 0, false, true, 3, 0, 0, 2, 0},
  };
  // The same settings object is changed for each row and a new dialog prepared, so each dialog
  // reads only that row's values.
  for (const TRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "format " << r.Format << ", delimiter " << r.Delim);
    TAppSettings& s = Settings();
    s.ExportFormat = r.Format;
    s.CsvDelimiter = r.Delim;
    s.CsvDecimalComma = r.DecimalComma;
    s.CsvEncoding = r.Encoding;
    s.CsvLangMode = r.Lang;
    s.CsvHeader = r.Header;
    s.CsvPerUnit = r.PerUnit;
    auto dlg = Prepared();
    EXPECT_EQ(dlg->cbFormat->currentIndex(), r.WantFormat);
    EXPECT_EQ(dlg->cbDelim->currentIndex(), r.WantDelim);
    EXPECT_EQ(dlg->cbDecimal->currentIndex(), r.WantDecimal);
    EXPECT_EQ(dlg->cbEncoding->currentIndex(), r.WantEncoding);
    EXPECT_EQ(dlg->cbLang->currentIndex(), r.WantLang);
    EXPECT_EQ(dlg->chkHeader->isChecked(), r.Header);
    EXPECT_EQ(dlg->chkPerUnit->isChecked(), r.PerUnit);
    // The CSV boxes start enabled exactly for CSV.
    EXPECT_EQ(dlg->cbDelim->isEnabled(), r.WantFormat == 1);
  }
}

TEST_F(ExportFormTest, FormatSwitchTogglesOnlyTheCsvBoxes) {
  // CSV at the start, then xlsx, CSV and xlsx again, so every step changes the state and both
  // directions are checked.
  Settings().ExportFormat = 1;
  // A non-empty filter text, so the "only filtered" box starts enabled and its state can be
  // checked.
  auto dlg = Prepared(U("3 von 9"));
  for (int format : {0, 1, 0}) {
    SCOPED_TRACE(format);
    dlg->cbFormat->setCurrentIndex(format);
    const bool csv = format == 1;
    EXPECT_EQ(dlg->cbDelim->isEnabled(), csv);
    EXPECT_EQ(dlg->cbDecimal->isEnabled(), csv);
    EXPECT_EQ(dlg->cbEncoding->isEnabled(), csv);
    EXPECT_TRUE(dlg->cbLang->isEnabled());
    EXPECT_TRUE(dlg->chkHeader->isEnabled());
    EXPECT_TRUE(dlg->chkPerUnit->isEnabled());
    EXPECT_TRUE(dlg->chkFiltered->isEnabled());
  }
}

TEST_F(ExportFormTest, DatanormGreysOutTheColumnsAndTheSpreadsheetOptions) {
  // Encoding entry 1 is Windows-1252, which ReadDatanorm must report as cpWin1252 below.
  Settings().DatanormEncoding = 1;
  auto dlg = Prepared(U("3 von 9"));
  EXPECT_EQ(dlg->cbDnEncoding->currentIndex(), 1);
  const QWidget* const columnControls[] = {dlg->lstCols,    dlg->btnAll,    dlg->btnNone,
                                           dlg->btnDefault, dlg->btnUp,     dlg->btnDown,
                                           dlg->cbLang,     dlg->chkHeader, dlg->chkPerUnit};
  // Back and forth, so that each state is left again.
  for (int format : {2, 0, 3, 1, 2}) {
    SCOPED_TRACE(format);
    dlg->cbFormat->setCurrentIndex(format);
    // Entries 2 and 3 are DATANORM 5 and 4, as the format box lists them.
    const bool datanorm = format >= 2;
    for (const QWidget* w : columnControls)
      EXPECT_EQ(w->isEnabled(), !datanorm) << w->objectName().toStdString();
    EXPECT_EQ(dlg->cbDelim->isEnabled(), format == 1);
    EXPECT_EQ(dlg->cbEncoding->isEnabled(), format == 1);
    EXPECT_EQ(dlg->cbDnEncoding->isEnabled(), datanorm);
    // All articles or the shown ones, as for a spreadsheet.
    EXPECT_TRUE(dlg->chkFiltered->isEnabled());
    // Gives a value only for the DATANORM entries: entry 2 gives version 5, entry 3 version 4, and
    // the code page comes from the DATANORM encoding box.
    const std::optional<TDnDatanormOptions> dn = dlg->ReadDatanorm();
    ASSERT_EQ(dn.has_value(), datanorm);
    if (dn) {
      EXPECT_EQ(dn->Version, format == 2 ? TDnFormat::dfDN5 : TDnFormat::dfDN4);
      EXPECT_EQ(dn->Codepage, TDnCodepage::cpWin1252);
    }
  }
}

TEST_F(ExportFormTest, ConfirmedDatanormReturnsTheDeliveryAndIsRemembered) {
  struct TRow {
    int Format, DnEncoding;
    TDnFormat WantVersion;
    TDnCodepage WantCodepage;
  };
  // Encoding entry 0 gives DOS 850 and entry 2 UTF-8; with no entry selected the code page is DOS
  // 850, while the stored number stays -1.
  const TRow rows[] = {
      {2, 0, TDnFormat::dfDN5, TDnCodepage::cpDos850},
      {3, 2, TDnFormat::dfDN4, TDnCodepage::cpUtf8},
      {3, -1, TDnFormat::dfDN4, TDnCodepage::cpDos850},  // no selection: the first entry
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "format " << r.Format << ", encoding " << r.DnEncoding);
    // Each row starts from an empty settings file, so the saved values below come from this run
    // only.
    ResetSettings();
    Settings().CsvCols = U("EK,ArtNr");
    TModalSteps steps;
    steps.On<TfrmExport>([&](TfrmExport* d) {
      d->btnNone->click();  // while the list is on; a delivery has no columns to choose
      d->cbFormat->setCurrentIndex(r.Format);
      d->cbDnEncoding->setCurrentIndex(r.DnEncoding);
      d->btnExport->click();  // so no refusal
    });
    TRun run;
    run.Opt = PoisonedOptions();
    // dn starts with a value, so only Execute can make it what the row expects.
    std::optional<TDnDatanormOptions> dn = TDnDatanormOptions{};
    steps.Start();
    run.Result =
        TfrmExport::Execute(nullptr, kWithData, U("2 von 5"), &run.Opt, &run.OnlyFiltered, &dn);
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(run.Result);
    // True because the filter text "2 von 5" enables the box and it starts checked.
    EXPECT_TRUE(run.OnlyFiltered);
    ASSERT_TRUE(dn.has_value());
    EXPECT_EQ(dn->Version, r.WantVersion);
    EXPECT_EQ(dn->Codepage, r.WantCodepage);

    // A fresh object loaded from the file, so the values are checked as written to disk, not only
    // as held in memory.
    TAppSettings saved;
    saved.Load();
    EXPECT_EQ(saved.ExportFormat, r.Format);
    EXPECT_EQ(saved.DatanormEncoding, r.DnEncoding);
    // The next dialog starts with the delivery chosen.
    auto next = Prepared();
    EXPECT_EQ(next->cbFormat->currentIndex(), r.Format);
    // The stored format restores the delivery, and with it the column list is greyed before the
    // user does anything.
    EXPECT_FALSE(next->lstCols->isEnabled());
  }

  // A spreadsheet chosen gives no delivery; a cancel none either.
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    TModalSteps steps;
    steps.On<TfrmExport>([&](TfrmExport* d) {
      d->cbFormat->setCurrentIndex(1);
      (cancel ? d->btnCancel : d->btnExport)->click();
    });
    TCsvOptions opt;
    bool only = false;
    // Filled beforehand, so has_value being false afterwards shows that Execute cleared it for a
    // spreadsheet format and for a cancel.
    std::optional<TDnDatanormOptions> dn = TDnDatanormOptions{};
    steps.Start();
    // Execute returns true for the export button and false for the cancel button.
    EXPECT_EQ(TfrmExport::Execute(nullptr, kWithData, QString(), &opt, &only, &dn), !cancel);
    EXPECT_TRUE(steps.Done());
    EXPECT_FALSE(dn.has_value());
  }
}

TEST_F(ExportFormTest, FilteredCheckBoxFollowsFilterInfo) {
  struct TRow {
    const char* FilterInfo;
    const char* Text;
    bool On;
  };
  // An empty filter text leaves the box disabled and unchecked; any other text is shown in
  // parentheses and turns the box on.
  const TRow rows[] = {
      {"", "Nur gefilterte Artikel", false},
      {"123 von 4567", "Nur gefilterte Artikel (123 von 4567)", true},
      // "&" would otherwise turn into a shortcut marker and vanish.
      {"A & B", "Nur gefilterte Artikel (A && B)", true},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.FilterInfo);
    auto dlg = Prepared(U(r.FilterInfo));
    EXPECT_EQ(dlg->chkFiltered->text(), U(r.Text));
    // Enabled and checked both follow whether a filter text was given.
    EXPECT_EQ(dlg->chkFiltered->isEnabled(), r.On);
    EXPECT_EQ(dlg->chkFiltered->isChecked(), r.On);
  }
}

TEST_F(ExportFormTest, MoveButtonsSwapTheSelectedItemWithItsNeighbour) {
  enum TButton { Up, Down };
  struct TRow {
    int Selected;  // -1: none
    TButton Button;
    int SwapA, SwapB;  // rows expected to trade places (equal: nothing changes)
    int SelectedAfter;
  };
  const TRow rows[] = {
      {0, Up, 0, 0, 0},                                // first item: nothing happens
      {kDnColCount - 1, Down, 0, 0, kDnColCount - 1},  // last item: nothing happens
      {-1, Up, 0, 0, -1},                              // nothing selected
      {-1, Down, 0, 0, -1},
      {2, Up, 1, 2, 1},
      {3, Up, 2, 3, 2},  // unchecked "Kurztext (1+2)" passes checked "Kurztext 2"
      {0, Down, 0, 1, 1},
      {36, Down, 36, 37, 37},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(testing::Message() << (r.Button == Up ? "up from " : "down from ") << r.Selected);
    auto dlg = Prepared();
    // setCurrentRow(-1) leaves no current row, so the buttons have nothing to move; the assertion
    // confirms the selection count before the click.
    dlg->lstCols->setCurrentRow(r.Selected);
    ASSERT_EQ(int(dlg->lstCols->selectedItems().size()), r.Selected < 0 ? 0 : 1);
    (r.Button == Up ? dlg->btnUp : dlg->btnDown)->click();

    // The expected list is first-use order with two rows traded; equal indexes leave it as it was.
    TCols want = kFirstUseOrder;
    std::swap(want[size_t(r.SwapA)], want[size_t(r.SwapB)]);
    EXPECT_EQ(dlg->ListedCols(), want);
    // Check marks and texts travel with their items.
    EXPECT_EQ(dlg->CheckedCols(), InOrderOf(want, SetOf(kDefaultChecked)));
    for (int row = 0; row < kDnColCount; ++row) {
      const TDnCol c = want[size_t(row)];
      EXPECT_EQ(dlg->lstCols->item(row)->text(),
                kWithData.Has(c) ? LongName(c) : LongName(c) + U("   (keine Daten)"));
    }
    // The selection follows the moved item, so repeated clicks keep moving the same column.
    EXPECT_EQ(dlg->lstCols->currentRow(), r.SelectedAfter);
    if (r.SelectedAfter >= 0) {
      EXPECT_TRUE(dlg->lstCols->item(r.SelectedAfter)->isSelected());
    }
  }
}

TEST_F(ExportFormTest, AllNoneAndDefaultButtons) {
  // The stored columns lead the list, with dcBild, which has no data, in row 0.
  Settings().CsvCols = U("Bild,EK,ArtNr");
  auto dlg = Prepared();
  const TCols stored = dlg->ListedCols();
  ASSERT_EQ(TCols(stored.begin(), stored.begin() + 3), (TCols{dcBild, dcEK, dcArtNr}));
  // The user checks a column without data and moves another.
  dlg->lstCols->item(0)->setCheckState(Qt::Checked);

  // Only columns with data are checked, so dcBild, checked by hand just before, is unchecked
  // again.
  dlg->btnAll->click();  // every column with data, "Kurztext (1+2)" included; order kept
  EXPECT_EQ(dlg->ListedCols(), stored);
  EXPECT_EQ(dlg->CheckedCols(), InOrderOf(stored, kWithData));

  dlg->btnNone->click();
  EXPECT_EQ(dlg->ListedCols(), stored);
  EXPECT_TRUE(dlg->CheckedCols().empty());

  // Unlike the other two buttons, this one also reorders the list, to the first-use order whatever
  // was stored.
  dlg->btnDefault->click();  // ordinal order and default selection again
  EXPECT_EQ(dlg->ListedCols(), kFirstUseOrder);
  EXPECT_EQ(dlg->CheckedCols(), kDefaultChecked);
  // dcBild is back at row 35, where first-use order puts it.
  EXPECT_EQ(dlg->lstCols->item(35)->text(), U("Bild   (keine Daten)"));
}

TEST_F(ExportFormTest, RefusesToConfirmWithoutColumns) {
  QString refusal;
  // Starts as Critical, so comparing with NoIcon below proves the box was read.
  QMessageBox::Icon icon = QMessageBox::Critical;
  bool openAfterRefusal = false;
  TModalSteps steps;
  // The second TfrmExport step is the same dialog, seen again once the message box has been
  // answered.
  steps
      .On<TfrmExport>([](TfrmExport* d) {
        d->btnNone->click();
        d->btnExport->click();  // returns once the refusal has been answered
      })
      .On<QMessageBox>([&](QMessageBox* box) {
        refusal = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
      })
      .On<TfrmExport>([&](TfrmExport* d) {
        openAfterRefusal = d->isVisible();
        // The EAN row is found by column, wherever the list put it.
        d->lstCols->item(RowOf(*d, dcEAN))->setCheckState(Qt::Checked);
        d->btnExport->click();
      });
  const TRun run = RunExecute(steps);
  EXPECT_EQ(refusal, U("Bitte mindestens eine Spalte auswählen."));
  EXPECT_EQ(icon, QMessageBox::NoIcon);
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(run.Opt.Cols, TCols{dcEAN});
  // Only the one checked column is stored, under its key.
  EXPECT_EQ(Settings().CsvCols, U("EAN"));
}

TEST_F(ExportFormTest, ConfirmReturnsTheOptionsAndSavesThem) {
  struct TRow {
    const char* Name;
    int Format, Delim, Decimal, Encoding, Lang;  // entries chosen; -1: none
    bool Header, PerUnit;
    const char* FilterInfo;
    bool FilteredChecked;
    // expected
    TExportFormat WantFormat;
    char16_t WantDelim;
    bool WantDecimalComma;
    TCsvEncoding WantEncoding;
    TLangtextMode WantLang;
    bool WantOnlyFiltered;
  };
  // Each row gives the chosen entries, check boxes and filter text, then the options Execute
  // should return.
  const TRow rows[] = {
      {"csv, comma, point, ANSI, line breaks, filtered", 1, 1, 1, 2, 1, false, true, "123 von 4567",
       true, TExportFormat::efCsv, u',', false, TCsvEncoding::ceWin1252,
       TLangtextMode::lmLineBreaks, true},
      // No filter: the disabled box counts as off even when checked.
      {"xlsx, tab, comma, UTF-8, joined, no filter", 0, 2, 0, 1, 0, true, false, "", true,
       TExportFormat::efXlsx, u'\t', true, TCsvEncoding::ceUtf8, TLangtextMode::lmJoin, false},
      {"filter offered but declined", 1, 0, 0, 0, 0, true, true, "5 von 9", false,
       TExportFormat::efCsv, u';', true, TCsvEncoding::ceUtf8Bom, TLangtextMode::lmJoin, false},
      {"boxes without entry", 0, -1, -1, -1, -1, true, false, "", false, TExportFormat::efXlsx,
       u';', true, TCsvEncoding::ceUtf8Bom, TLangtextMode::lmJoin, false},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Name);
    ResetSettings();
    // Three stored columns with every other column unchecked by hand, so the list starts EK,
    // ArtNr, Kurztext1, all checked, and nothing else is checked.
    Settings().CsvCols = U("EK,ArtNr,Kurztext1");
    // Every other column unchecked by hand before.
    TCols others;
    for (TDnCol c : kFirstUseOrder)
      if (c != dcEK && c != dcArtNr && c != dcKurztext1) others.push_back(c);
    Settings().CsvColsOff = ColumnKeys(others);
    TModalSteps steps;
    steps.On<TfrmExport>([&](TfrmExport* d) {
      // Columns: uncheck "Artikelnummer", move "Kurztext 1" above it, add "Kurztext (1+2)".
      d->lstCols->item(1)->setCheckState(Qt::Unchecked);
      // Kurztext 1 moves from row 2 above the article number: EK, Kurztext1, ArtNr, Kurztext2,
      // Kurztext, Langtext, and so on.
      d->lstCols->setCurrentRow(2);
      d->btnUp->click();
      d->lstCols->item(RowOf(*d, dcKurztext))->setCheckState(Qt::Checked);
      d->cbFormat->setCurrentIndex(r.Format);
      // An index of -1 leaves a box without entry; the last row expects the semicolon, comma,
      // UTF-8 with BOM and the joined long text for them.
      d->cbDelim->setCurrentIndex(r.Delim);
      d->cbDecimal->setCurrentIndex(r.Decimal);
      d->cbEncoding->setCurrentIndex(r.Encoding);
      d->cbLang->setCurrentIndex(r.Lang);
      d->chkHeader->setChecked(r.Header);
      d->chkPerUnit->setChecked(r.PerUnit);
      d->chkFiltered->setChecked(r.FilteredChecked);
      d->btnExport->click();
    });
    const TRun run = RunExecute(steps, U(r.FilterInfo));
    EXPECT_TRUE(run.Result);

    TCsvOptions want;
    want.FileFormat = r.WantFormat;
    // The checked columns in list order: EK, Kurztext1, then Kurztext, which sits after the
    // unchecked article number and Kurztext2.
    want.Cols = {dcEK, dcKurztext1, dcKurztext};
    want.Delimiter = r.WantDelim;
    want.DecimalComma = r.WantDecimalComma;
    want.Header = r.Header;
    want.LangMode = r.WantLang;
    want.Encoding = r.WantEncoding;
    want.PricePerUnit = r.PerUnit;
    ExpectOptions(run.Opt, want);
    EXPECT_EQ(run.OnlyFiltered, r.WantOnlyFiltered);

    // What the file holds now, read by a fresh settings object.
    TAppSettings saved;
    saved.Load();
    EXPECT_EQ(saved.CsvCols, U("EK,Kurztext1,Kurztext"));
    // Unchecked by hand: the article number now, and the others with data as before.
    EXPECT_TRUE(saved.CsvColsOff.startsWith(U("ArtNr,Kurztext2,Langtext,")))
        << qPrintable(saved.CsvColsOff);
    EXPECT_EQ(saved.CsvDelimiter, r.Delim);  // the entry itself, not the character
    EXPECT_EQ(saved.CsvDecimalComma, r.WantDecimalComma);
    EXPECT_EQ(saved.CsvEncoding, int(r.WantEncoding));
    EXPECT_EQ(saved.CsvLangMode, int(r.WantLang));
    EXPECT_EQ(saved.CsvHeader, r.Header);
    EXPECT_EQ(saved.CsvPerUnit, r.PerUnit);
    EXPECT_EQ(saved.ExportFormat, int(r.WantFormat));
    // Memory and file agree after the save.
    EXPECT_EQ(Settings().CsvCols, saved.CsvCols);
    EXPECT_EQ(Settings().CsvDelimiter, saved.CsvDelimiter);
  }
}

TEST_F(ExportFormTest, EnterConfirmsTheDefaultSelection) {
  TModalSteps steps;
  // Return confirms without any other input, so the dialog's first-use defaults are returned.
  steps.On<TfrmExport>([](TfrmExport* d) { QTest::keyClick(d, Qt::Key_Return); });
  const TRun run = RunExecute(steps);
  EXPECT_TRUE(run.Result);
  ExpectOptions(run.Opt, [] {
    TCsvOptions o = TCsvOptions::Default();
    o.Cols = kDefaultChecked;
    return o;
  }());
  // False because no filter text was given, so the box was disabled.
  EXPECT_FALSE(run.OnlyFiltered);
  TAppSettings saved;
  saved.Load();
  // The default selection as keys in first-use order, without "Kurztext (1+2)".
  EXPECT_EQ(saved.CsvCols,
            U("ArtNr,Kurztext1,Kurztext2,Langtext,Gesamttext,ME,PE,Listenpreis,Nettopreis,"
              "RabGr,Rabatt,EK,WG,EAN"));
}

TEST_F(ExportFormTest, CancelLeavesTheSettingsUntouched) {
  enum THow { CancelButton, EscKey, CloseWindow };
  struct TRow {
    THow How;
    bool FileBefore;
  };
  // Three ways to close, each with a settings file present, and the cancel button once with no
  // file at all.
  const TRow rows[] = {
      {CancelButton, true}, {EscKey, true}, {CloseWindow, true}, {CancelButton, false}};
  for (const TRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "way " << int(r.How) << ", file " << r.FileBefore);
    ResetSettings();
    TAppSettings& s = Settings();
    s.CsvCols = U("EK,ArtNr");
    s.CsvDelimiter = 1;
    s.CsvEncoding = 2;
    s.ExportFormat = 1;
    // The foreign section added by hand must survive byte for byte, which only holds if nothing
    // rewrites the file.
    if (r.FileBefore) {
      s.Save();
      QFile f(FSettingsFile);
      ASSERT_TRUE(f.open(QIODevice::Append));
      f.write("[Fremd]\r\nSchluessel=Wert\r\n");
    }
    const QByteArray before = FileBytes(FSettingsFile);

    TModalSteps steps;
    steps.On<TfrmExport>([&](TfrmExport* d) {
      // Changes the columns, the format, the delimiter and two check boxes before closing, so any
      // of them reaching the settings would show.
      d->btnDefault->click();
      d->lstCols->setCurrentRow(4);
      d->btnDown->click();
      d->cbFormat->setCurrentIndex(0);
      d->cbDelim->setCurrentIndex(2);
      d->chkHeader->setChecked(false);
      d->chkFiltered->setChecked(false);
      switch (r.How) {
        case CancelButton:
          d->btnCancel->click();
          break;
        case EscKey:
          QTest::keyClick(d, Qt::Key_Escape);
          break;
        case CloseWindow:
          d->close();
          break;
      }
    });
    const TRun run = RunExecute(steps, U("7 von 8"));
    EXPECT_FALSE(run.Result);
    // After a cancel, Execute returns the default options, not the poisoned values it was given.
    ExpectOptions(run.Opt, TCsvOptions::Default());
    EXPECT_FALSE(run.OnlyFiltered);
    EXPECT_EQ(QFile::exists(FSettingsFile), r.FileBefore);
    EXPECT_EQ(FileBytes(FSettingsFile), before);
    // The in-memory settings keep their values too; CsvHeader stays true although the box was
    // unchecked.
    EXPECT_EQ(Settings().CsvCols, U("EK,ArtNr"));
    EXPECT_EQ(Settings().CsvDelimiter, 1);
    EXPECT_EQ(Settings().CsvHeader, true);
    EXPECT_EQ(Settings().ExportFormat, 1);
  }
}

TEST_F(ExportFormTest, SaveFailureWarnsAndStillReturnsTheOptions) {
  // A folder where the file should be makes every save fail.
  ASSERT_TRUE(QDir().mkpath(FSettingsFile));
  QString saveError;
  // A direct save must throw TDnError; its message is the text the dialog is expected to show.
  try {
    Settings().Save();
  } catch (const TDnError& e) {
    saveError = e.Message();
  }
  ASSERT_FALSE(saveError.isEmpty()) << "the save did not fail";

  QString warning;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  TModalSteps steps;
  steps
      .On<TfrmExport>([](TfrmExport* d) {
        d->cbFormat->setCurrentIndex(1);
        d->btnExport->click();
      })
      .On<QMessageBox>([&](QMessageBox* box) {
        warning = box->text();
        icon = box->icon();
        box->accept();
      });
  const TRun run = RunExecute(steps, U("1 von 2"));
  // The warning repeats the save error word for word, with the Warning icon, and Execute still
  // returns true with the chosen options.
  EXPECT_EQ(warning, saveError);
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(int(run.Opt.FileFormat), int(TExportFormat::efCsv));
  // No columns were stored, so the default selection is returned.
  EXPECT_EQ(run.Opt.Cols, kDefaultChecked);
  // True because "1 von 2" enables the box and it starts checked.
  EXPECT_TRUE(run.OnlyFiltered);
}

}  // namespace
