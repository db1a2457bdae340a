// SPDX-License-Identifier: MIT
// The settings store, always in a temporary configuration folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "TestFileSizeLimit.h"
#include "infra/DnError.h"
#include "logic/DnCommands.h"
#include "logic/DnKalkulation.h"
#include "logic/DnWindowLayout.h"
#include "logic/uSettings.h"

#if defined(Q_OS_UNIX)

#endif

namespace {

// Save writes the UTF-8 byte-order mark first, and every expected or hand-made file in these tests
// starts with it, apart from the one read case that checks a file without it.
const QByteArray kBom("\xEF\xBB\xBF");

/// The file a fresh installation writes.
const QByteArray kDefaultFile = kBom +
                                "[Allgemein]\r\n"
                                "LetzterOrdner=\r\n"
                                "LetzterExportOrdner=\r\n"
                                "ZugehoerigeDateien=1\r\n"
                                "LangtextDurchsuchen=0\r\n"
                                "[Tabelle]\r\n"
                                "Spalten=\r\n"
                                "DeutscheSortierung=0\r\n"
                                "SucheSchreibweisen=0\r\n"
                                "[Hauptfenster]\r\n"
                                "X=0\r\n"
                                "Y=0\r\n"
                                "Breite=0\r\n"
                                "Hoehe=0\r\n"
                                "Maximiert=0\r\n"
                                "DetailHoehe=0\r\n"
                                "Spaltenbreiten=\r\n"
                                "[CSV]\r\n"
                                "Spalten=\r\n"
                                "Trennzeichen=0\r\n"
                                "DezimalKomma=1\r\n"
                                "Zeichensatz=0\r\n"
                                "Langtext=0\r\n"
                                "Kopfzeile=1\r\n"
                                "PreisJeEinheit=0\r\n"
                                "Dateiformat=0\r\n"
                                "DatanormZeichensatz=0\r\n"
                                "[Kalkulation]\r\n"
                                "Metallnotierung=\r\n"
                                "NotierungVom=\r\n"
                                "Bezugskosten=\r\n"
                                "Aufschlag=\r\n"
                                "Rabattgruppen=\r\n";

/// Every field as "name=value", in field order.
QStringList Dump(const TAppSettings& s) {
  // Booleans are dumped as "1" or "0", the same form the file uses, so kDefaults can be read side
  // by side with kDefaultFile.
  auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
  // The entries come in a fixed order so that two dumps compare field by field; CsvColsOff and
  // RecentFiles are left out here and are checked directly in their own tests.
  return {QStringLiteral("LastDir=") + s.LastDir,
          QStringLiteral("LastExportDir=") + s.LastExportDir,
          QStringLiteral("LoadRelated=") + b(s.LoadRelated),
          QStringLiteral("SearchLangtext=") + b(s.SearchLangtext),
          QStringLiteral("GridCols=") + s.GridCols,
          QStringLiteral("GermanOrder=") + b(s.GermanOrder),
          QStringLiteral("SearchFolding=") + b(s.SearchFolding),
          QStringLiteral("CsvCols=") + s.CsvCols,
          QStringLiteral("CsvDelimiter=%1").arg(s.CsvDelimiter),
          QStringLiteral("CsvDecimalComma=") + b(s.CsvDecimalComma),
          QStringLiteral("CsvEncoding=%1").arg(s.CsvEncoding),
          QStringLiteral("CsvLangMode=%1").arg(s.CsvLangMode),
          QStringLiteral("CsvHeader=") + b(s.CsvHeader),
          QStringLiteral("CsvPerUnit=") + b(s.CsvPerUnit),
          QStringLiteral("ExportFormat=%1").arg(s.ExportFormat),
          QStringLiteral("DatanormEncoding=%1").arg(s.DatanormEncoding),
          QStringLiteral("WinX=%1").arg(s.WinX),
          QStringLiteral("WinY=%1").arg(s.WinY),
          QStringLiteral("WinWidth=%1").arg(s.WinWidth),
          QStringLiteral("WinHeight=%1").arg(s.WinHeight),
          QStringLiteral("WinMaximized=") + b(s.WinMaximized),
          QStringLiteral("DetailHeight=%1").arg(s.DetailHeight),
          QStringLiteral("ColWidths=") + s.ColWidths,
          QStringLiteral("MetalQuote=") + s.MetalQuote,
          QStringLiteral("MetalQuoteDate=") + s.MetalQuoteDate,
          QStringLiteral("MetalDelivery=") + s.MetalDelivery,
          QStringLiteral("Markup=") + s.Markup,
          QStringLiteral("GroupMarkups=") + s.GroupMarkups};
}

// This is what a newly constructed TAppSettings dumps to, as FirstRunCreatesFolderButNoFile
// asserts; its order must match Dump entry for entry, or every EXPECT_EQ against it fails.
const QStringList kDefaults = {
    QStringLiteral("LastDir="),        QStringLiteral("LastExportDir="),
    QStringLiteral("LoadRelated=1"),   QStringLiteral("SearchLangtext=0"),
    QStringLiteral("GridCols="),       QStringLiteral("GermanOrder=0"),
    QStringLiteral("SearchFolding=0"), QStringLiteral("CsvCols="),
    QStringLiteral("CsvDelimiter=0"),  QStringLiteral("CsvDecimalComma=1"),
    QStringLiteral("CsvEncoding=0"),   QStringLiteral("CsvLangMode=0"),
    QStringLiteral("CsvHeader=1"),     QStringLiteral("CsvPerUnit=0"),
    QStringLiteral("ExportFormat=0"),  QStringLiteral("DatanormEncoding=0"),
    QStringLiteral("WinX=0"),          QStringLiteral("WinY=0"),
    QStringLiteral("WinWidth=0"),      QStringLiteral("WinHeight=0"),
    QStringLiteral("WinMaximized=0"),  QStringLiteral("DetailHeight=0"),
    QStringLiteral("ColWidths="),      QStringLiteral("MetalQuote="),
    QStringLiteral("MetalQuoteDate="), QStringLiteral("MetalDelivery="),
    QStringLiteral("Markup="),         QStringLiteral("GroupMarkups=")};

/// The defaults with the entries of \a changed ("name=value") in place of their defaults.
QStringList DefaultsWith(const QStringList& changed) {
  // The defaults are copied and then patched, so a case only has to name the fields it expects to
  // differ.
  QStringList out = kDefaults;
  for (const QString& c : changed) {
    // The name keeps its '=' so that it matches only the whole field name: "WinX=" cannot match
    // "WinY=0". Each entry of changed must contain '='. Without one, indexOf gives -1, the name is
    // empty and every entry is replaced.
    const QString name = c.left(c.indexOf(u'=') + 1);
    for (QString& o : out)
      if (o.startsWith(name)) o = c;
  }
  // Example: {"CsvDelimiter=7"} gives kDefaults with "CsvDelimiter=0" swapped for "CsvDelimiter=7"
  // and the other 27 entries unchanged.
  return out;
}

/// Gives every field a value other than its default.
void SetAllFields(TAppSettings& s) {
  // The text values hold umlauts, ';', '=' and a backslash, so the round trip checks that such
  // characters pass through the file unchanged.
  s.LastDir = QStringLiteral("/home/k\u00E4the/Kataloge; alt");
  s.LastExportDir = QStringLiteral("C:\\Export\\Gro\u00DFh\u00E4ndler=1");
  s.LoadRelated = false;
  s.SearchLangtext = true;
  s.GridCols = QStringLiteral("ArtNr,Kurztext,EAN");
  s.GermanOrder = true;
  s.SearchFolding = true;
  s.CsvCols = QStringLiteral("EAN,ArtNr,Langtext");
  s.CsvDelimiter = 2;
  s.CsvDecimalComma = false;
  s.CsvEncoding = 2;
  s.CsvLangMode = 1;
  s.CsvHeader = false;
  s.CsvPerUnit = true;
  s.ExportFormat = 1;
  s.DatanormEncoding = 2;
  // A negative X is kept, because the window layout is stored as it stands.
  s.WinX = -1200;
  s.WinY = 35;
  s.WinWidth = 1024;
  s.WinHeight = 700;
  s.WinMaximized = true;
  s.DetailHeight = 180;
  s.ColWidths = QStringLiteral("ArtNr:120,EAN:140");
  s.MetalQuote = QStringLiteral("879.5");
  s.MetalQuoteDate = QStringLiteral("01.12.2026");
  s.MetalDelivery = QStringLiteral("1.5");
  s.Markup = QStringLiteral("25");
  s.GroupMarkups = QStringLiteral("E10=30;K 7=12.5");
}

// Each test gets a fresh temporary folder, and TESSARO_CONFIG_DIR points into it, so no test
// touches the real configuration and no test sees another test's file.
class SettingsTest : public ::testing::Test {
 protected:
  // The configuration folder "config/Tessaro" inside the temporary folder does not exist yet, and
  // FirstRunCreatesFolderButNoFile relies on that.
  void SetUp() override {
    ASSERT_TRUE(FTmp.isValid());
    // Whether the variable was set is remembered apart from its value, so TearDown can tell
    // "unset" from "set to empty" and restore exactly the earlier state.
    FHadOld = qEnvironmentVariableIsSet("TESSARO_CONFIG_DIR");
    FOld = qgetenv("TESSARO_CONFIG_DIR");
    UseConfigDir(FTmp.filePath(QStringLiteral("config/Tessaro")));
  }
  void TearDown() override {
    if (FHadOld)
      qputenv("TESSARO_CONFIG_DIR", FOld);
    else
      qunsetenv("TESSARO_CONFIG_DIR");
  }

  // FDir and the environment variable are always changed together. Tests call this before
  // constructing the TAppSettings that should use the new folder.
  void UseConfigDir(const QString& dir) {
    FDir = dir;
    // QFile::encodeName turns the path into the local 8-bit file-name encoding that the
    // environment variable needs.
    qputenv("TESSARO_CONFIG_DIR", QFile::encodeName(dir));
  }
  // This is where the settings file is expected to be; the first-run test checks it against
  // s.FileName().
  QString IniPath() const { return FDir + QStringLiteral("/Tessaro.ini"); }
  // The folder is created first, because the fixture's configuration folder does not exist at the
  // start. Opening with WriteOnly truncates the file, so each call replaces the whole file.
  void WriteIni(const QByteArray& bytes) const {
    QDir().mkpath(FDir);
    QFile f(IniPath());
    // A fatal assertion here returns only from this helper; the calling test goes on running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A missing file reads as an empty array, so a comparison with the expected content fails
  // instead of stopping the test.
  QByteArray ReadIni() const {
    QFile f(IniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Hidden entries are counted too, so any extra file that construction or Save leaves behind,
  // hidden or not, makes the list differ from the expected one.
  QStringList FilesIn(const QString& dir) const {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
  QTemporaryDir FTmp;
  QString FDir;
  bool FHadOld = false;
  QByteArray FOld;
};

TEST_F(SettingsTest, FirstRunCreatesFolderButNoFile) {
  // Precondition: the folder does not exist yet, so the next line proves that construction creates
  // it.
  ASSERT_FALSE(QFileInfo::exists(FDir));
  TAppSettings s;
  EXPECT_TRUE(QFileInfo(FDir).isDir());
  EXPECT_EQ(QFileInfo(s.FileName()).absoluteFilePath(), QFileInfo(IniPath()).absoluteFilePath());
  EXPECT_EQ(Dump(s), kDefaults);
  // Without a file, Load leaves the fields as they are.
  s.LastDir = QStringLiteral("/daten");
  // With no file present, Load must not reset LastDir to its default.
  s.Load();
  EXPECT_EQ(s.LastDir, QStringLiteral("/daten"));
  // Neither construction nor Load writes a file; only Save does.
  EXPECT_EQ(FilesIn(FDir), QStringList());
}

// The file is compared byte for byte, so the BOM, CRLF line ends, section order and key order are
// all fixed.
TEST_F(SettingsTest, SaveWritesDefaultsInFixedLayout) {
  TAppSettings s;
  s.Save();
  EXPECT_EQ(ReadIni(), kDefaultFile);
  // Save leaves nothing in the folder but the settings file.
  EXPECT_EQ(FilesIn(FDir), QStringList{QStringLiteral("Tessaro.ini")});
}

TEST_F(SettingsTest, EveryFieldSurvivesSaveAndLoad) {
  TAppSettings s;
  SetAllFields(s);
  s.Save();
  // A second object reads the file, so what it gets can only have come from the file, not from
  // memory.
  TAppSettings t;
  t.Load();
  EXPECT_EQ(Dump(t), Dump(s));
  // This guards the test itself: if SetAllFields left everything at its default, the round trip
  // would prove nothing.
  EXPECT_NE(Dump(t), kDefaults);
  // Text is UTF-8 in the file.
  EXPECT_TRUE(ReadIni().contains("LetzterOrdner=/home/k\xC3\xA4the/Kataloge; alt\r\n"));
  // A value written back as its default is read as such.
  TAppSettings d;
  // The defaults are saved over the file, and t, still holding every changed value, must come back
  // to kDefaults. So Load overwrites each field whose key is present.
  d.Save();
  t.Load();
  EXPECT_EQ(Dump(t), kDefaults);
}

struct TReadCase {
  const char* Bytes;
  QStringList Expected;  ///< fields that differ from the defaults
};

TEST_F(SettingsTest, ReadsValues) {
  // Integers accept a 0x or 0X prefix: "0X1f" reads as 31. Text that is not a number leaves the
  // default.
  const std::vector<TReadCase> cases = {
      {"\xEF\xBB\xBF[CSV]\r\nKopfzeile=0\r\n", {QStringLiteral("CsvHeader=0")}},
      {"\xEF\xBB\xBF[CSV]\r\nTrennzeichen=0x1\r\n", {QStringLiteral("CsvDelimiter=1")}},
      {"\xEF\xBB\xBF[CSV]\r\nTrennzeichen=0X1f\r\n", {QStringLiteral("CsvDelimiter=31")}},
      {"\xEF\xBB\xBF[CSV]\r\nTrennzeichen=abc\r\n", {}},
      {"\xEF\xBB\xBF[CSV]\r\nTrennzeichen=7\r\nZeichensatz=2\r\nLangtext=1\r\nDateiformat=1\r\n",
       {QStringLiteral("CsvDelimiter=7"), QStringLiteral("CsvEncoding=2"),
        QStringLiteral("CsvLangMode=1"), QStringLiteral("ExportFormat=1")}},
      // A DATANORM delivery's format and character set.
      {"\xEF\xBB\xBF[CSV]\r\nDateiformat=3\r\nDatanormZeichensatz=1\r\n",
       {QStringLiteral("ExportFormat=3"), QStringLiteral("DatanormEncoding=1")}},
      // Not a 32-bit integer: the default.
      {"\xEF\xBB\xBF[CSV]\r\nZeichensatz=99999999999\r\n", {}},
      // Booleans: anything but 0 is true; a damaged value is the default.
      {"\xEF\xBB\xBF[CSV]\r\nDezimalKomma=2\r\nPreisJeEinheit=-1\r\n",
       {QStringLiteral("CsvPerUnit=1")}},
      {"\xEF\xBB\xBF[CSV]\r\nDezimalKomma=0\r\nKopfzeile=ja\r\nPreisJeEinheit=nein\r\n",
       {QStringLiteral("CsvDecimalComma=0")}},
      {"\xEF\xBB\xBF[Allgemein]\r\nZugehoerigeDateien=0\r\nLangtextDurchsuchen=1\r\n"
       "LetzterOrdner=/home/k\xC3\xA4the\r\nLetzterExportOrdner=/tmp/a=b\r\n",
       {QStringLiteral("LoadRelated=0"), QStringLiteral("SearchLangtext=1"),
        QStringLiteral("LastDir=/home/k\u00E4the"), QStringLiteral("LastExportDir=/tmp/a=b")}},
      // The same key name in two sections.
      {"\xEF\xBB\xBF[Tabelle]\r\nSpalten=ArtNr,EAN\r\n[CSV]\r\nSpalten=EAN\r\n",
       {QStringLiteral("GridCols=ArtNr,EAN"), QStringLiteral("CsvCols=EAN")}},
      // Section and key names in any letter case.
      {"\xEF\xBB\xBF[csv]\r\nkopfzeile=0\r\n[ALLGEMEIN]\r\nLETZTERORDNER=C:\\Daten\r\n",
       {QStringLiteral("CsvHeader=0"), QStringLiteral("LastDir=C:\\Daten")}},
      // A key in the wrong section does not count.
      {"\xEF\xBB\xBF[Allgemein]\r\nKopfzeile=0\r\n[Tabelle]\r\nLetzterOrdner=/x\r\n", {}},
      // The window's layout is read as it stands; the window checks it before use.
      {"\xEF\xBB\xBF[Hauptfenster]\r\nX=-30\r\nY=20\r\nBreite=-5\r\nHoehe=100000\r\n"
       "Maximiert=1\r\nDetailHoehe=abc\r\nSpaltenbreiten=ArtNr:0,EAN:100000\r\n",
       {QStringLiteral("WinX=-30"), QStringLiteral("WinY=20"), QStringLiteral("WinWidth=-5"),
        QStringLiteral("WinHeight=100000"), QStringLiteral("WinMaximized=1"),
        QStringLiteral("ColWidths=ArtNr:0,EAN:100000")}},
      // Lines that are neither sections nor keys are ignored; no byte-order mark.
      {"; Kommentar\r\n[CSV]\r\nirgendwas\r\nKopfzeile=0\r\n", {QStringLiteral("CsvHeader=0")}},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.Bytes);
    // Each case replaces the whole file, so no key carries over from an earlier case.
    WriteIni(QByteArray(c.Bytes));
    TAppSettings s;
    SetAllFields(s);  // a key missing from the file reads as its default
    s.Load();
    // Example: "Trennzeichen=0x1" expects only "CsvDelimiter=1", so the other 27 fields, all
    // changed by SetAllFields, must be back at their defaults after Load.
    EXPECT_EQ(Dump(s), DefaultsWith(c.Expected));
  }
}

TEST_F(SettingsTest, StepColumnsSurviveSaveAndLoad) {
  // The two step columns, as this version stores them: table, widths and export columns.
  WriteIni(kBom +
           "[Tabelle]\r\nSpalten=ArtNr,Staffelpreise,ZuAbschlag\r\n"
           "[Hauptfenster]\r\nSpaltenbreiten=Staffelpreise:300,ZuAbschlag:250\r\n"
           "[CSV]\r\nSpalten=ZuAbschlag,ArtNr,Staffelpreise\r\n");
  // Load, Save, then Load into a new object: the step column names must survive being written back
  // by the code itself.
  TAppSettings s;
  s.Load();
  s.Save();
  TAppSettings t;
  t.Load();
  EXPECT_EQ(t.GridCols, QStringLiteral("ArtNr,Staffelpreise,ZuAbschlag"));
  // GridColumnWidth reads one column's width out of the "name:width" list in ColWidths.
  EXPECT_EQ(GridColumnWidth(t.ColWidths, TDnCol::dcStaffelpreise), 300);
  EXPECT_EQ(GridColumnWidth(t.ColWidths, TDnCol::dcZuAbschlag), 250);
  // ExportOptionsFromSettings turns the CsvCols names into columns in the same order, step columns
  // included.
  EXPECT_EQ(ExportOptionsFromSettings(t).Cols,
            (std::vector<TDnCol>{TDnCol::dcZuAbschlag, TDnCol::dcArtNr, TDnCol::dcStaffelpreise}));
  EXPECT_TRUE(ReadIni().contains("Spalten=ZuAbschlag,ArtNr,Staffelpreise\r\n"));
  // A file of an older version names neither: its columns load as they were.
  WriteIni(kBom + "[Tabelle]\r\nSpalten=ArtNr,EAN\r\n[CSV]\r\nSpalten=EAN,Textkz\r\n");
  // Loading the older file replaces both column lists, although t already held the step columns.
  t.Load();
  EXPECT_EQ(t.GridCols, QStringLiteral("ArtNr,EAN"));
  EXPECT_EQ(ExportOptionsFromSettings(t).Cols,
            (std::vector<TDnCol>{TDnCol::dcEAN, TDnCol::dcTextkz}));
}

TEST_F(SettingsTest, ColumnsUncheckedByHandAreAKeyOfTheirOwn) {
  // A file from before the key: it loads with nothing unchecked by hand, and saving it adds no
  // key as long as there is nothing to keep.
  WriteIni(kBom + "[CSV]\r\nSpalten=ArtNr,EAN\r\nTrennzeichen=1\r\n");
  TAppSettings s;
  s.Load();
  EXPECT_EQ(s.CsvCols, QStringLiteral("ArtNr,EAN"));
  EXPECT_EQ(s.CsvColsOff, QString());
  EXPECT_EQ(s.CsvDelimiter, 1);
  s.Save();
  // An empty CsvColsOff with no key in the file adds no key when saving.
  EXPECT_FALSE(ReadIni().contains("SpaltenAbgewaehlt"));
  // Once there is one, it is written beside the checked columns and read back.
  s.CsvColsOff = QStringLiteral("Hersteller,HerstTyp");
  s.Save();
  EXPECT_TRUE(ReadIni().contains("SpaltenAbgewaehlt=Hersteller,HerstTyp\r\n"));
  TAppSettings t;
  t.Load();
  EXPECT_EQ(t.CsvColsOff, QStringLiteral("Hersteller,HerstTyp"));
  EXPECT_EQ(t.CsvCols, QStringLiteral("ArtNr,EAN"));
  // Emptied again, the key stays with no value.
  t.CsvColsOff.clear();
  t.Save();
  // Once the key exists, an empty value is still written as "SpaltenAbgewaehlt=" rather than
  // dropped.
  EXPECT_TRUE(ReadIni().contains("SpaltenAbgewaehlt=\r\n"));
  // s still holds "Hersteller,HerstTyp" from before; Load must clear it from the empty value.
  s.Load();
  EXPECT_EQ(s.CsvColsOff, QString());
}

// The file holds a foreign section, a foreign key inside a known section and known sections out of
// their usual order, so Save has to merge into the file instead of rewriting it.
TEST_F(SettingsTest, SaveKeepsOtherSectionsAndKeysInPlace) {
  WriteIni(kBom +
           "[Fenster]\r\n"
           "Breite=1280\r\n"
           "[CSV]\r\n"
           "Kopfzeile=0\r\n"
           "Eigen=ja\r\n"
           "[Allgemein]\r\n"
           "LetzterOrdner=/alt\r\n");
  TAppSettings s;
  s.Load();
  ASSERT_FALSE(s.CsvHeader);
  s.LastDir = QStringLiteral("/neu");
  // Only LastDir changed, yet every known key missing from the file is written as well, as the
  // expected text shows.
  s.Save();
  // Known keys change in place; missing keys go to the end of their section, missing sections
  // to the end of the file.
  EXPECT_EQ(ReadIni(), kBom +
                           "[Fenster]\r\n"
                           "Breite=1280\r\n"
                           "[CSV]\r\n"
                           "Kopfzeile=0\r\n"
                           "Eigen=ja\r\n"
                           "Spalten=\r\n"
                           "Trennzeichen=0\r\n"
                           "DezimalKomma=1\r\n"
                           "Zeichensatz=0\r\n"
                           "Langtext=0\r\n"
                           "PreisJeEinheit=0\r\n"
                           "Dateiformat=0\r\n"
                           "DatanormZeichensatz=0\r\n"
                           "[Allgemein]\r\n"
                           "LetzterOrdner=/neu\r\n"
                           "LetzterExportOrdner=\r\n"
                           "ZugehoerigeDateien=1\r\n"
                           "LangtextDurchsuchen=0\r\n"
                           "[Tabelle]\r\n"
                           "Spalten=\r\n"
                           "DeutscheSortierung=0\r\n"
                           "SucheSchreibweisen=0\r\n"
                           "[Hauptfenster]\r\n"
                           "X=0\r\n"
                           "Y=0\r\n"
                           "Breite=0\r\n"
                           "Hoehe=0\r\n"
                           "Maximiert=0\r\n"
                           "DetailHoehe=0\r\n"
                           "Spaltenbreiten=\r\n"
                           "[Kalkulation]\r\n"
                           "Metallnotierung=\r\n"
                           "NotierungVom=\r\n"
                           "Bezugskosten=\r\n"
                           "Aufschlag=\r\n"
                           "Rabattgruppen=\r\n");
}

// The quote, its date, the delivery percentage and the markups as the dialogs store them.
TEST_F(SettingsTest, QuoteAndMarkupsSurviveSaveAndLoad) {
  // Every part of the calculation gets a value, so the round trip covers all five Kalkulation
  // keys.
  TDnKalkulation k;
  k.Notierung = 879.5;
  k.NotierungDatum = QStringLiteral("01.12.2026");
  k.Bezugskosten = 1.5;
  k.HasAufschlag = true;
  k.Aufschlag = 0;  // a markup of zero is a markup
  k.GruppenAufschlag.insert(QStringLiteral("E10"), 30);
  k.GruppenAufschlag.insert(QStringLiteral("K 7"), 12.5);
  TAppSettings s;
  // KalkulationIn stores the values as text in the settings fields; KalkulationAus, used below,
  // reads them back.
  KalkulationIn(s, k);
  s.Save();
  // Numbers are written with a decimal point, and the group markups as "name=value" pairs joined
  // by ';', with a space inside a group name kept.
  EXPECT_TRUE(
      ReadIni().endsWith("[Kalkulation]\r\n"
                         "Metallnotierung=879.5\r\n"
                         "NotierungVom=01.12.2026\r\n"
                         "Bezugskosten=1.5\r\n"
                         "Aufschlag=0\r\n"
                         "Rabattgruppen=E10=30;K 7=12.5\r\n"))
      << ReadIni().toStdString();
  TAppSettings t;
  t.Load();
  EXPECT_TRUE(KalkulationAus(t) == k);
  // Nothing entered: nothing kept.
  KalkulationIn(t, TDnKalkulation());
  t.Save();
  s.Load();
  EXPECT_TRUE(KalkulationAus(s) == TDnKalkulation());
  EXPECT_TRUE(
      ReadIni().endsWith("[Kalkulation]\r\nMetallnotierung=\r\nNotierungVom=\r\n"
                         "Bezugskosten=\r\nAufschlag=\r\nRabattgruppen=\r\n"));
}

// Damaged values of an edited file: what is readable counts, the rest is none.
TEST_F(SettingsTest, DamagedQuoteAndMarkupsReadAsNone) {
  // Each case writes only a Kalkulation section. The expected text joins NotierungText, the
  // default markup or "-" when there is none, and GruppenText.
  const struct {
    const char* Ini;
    const char* Expected;  // NotierungText, the default markup, GruppenText
  } cases[] = {
      {"Metallnotierung=abc\r\nNotierungVom=01.12.2026\r\n", " | - | "},
      {"Metallnotierung=-5\r\n", " | - | "},
      {"Metallnotierung=879,5\r\nNotierungVom=31.02.2026\r\n", "Cu 879,50 \u20AC/100 kg | - | "},
      {"Metallnotierung=879\r\nBezugskosten=101\r\nAufschlag=1001\r\n",
       "Cu 879,00 \u20AC/100 kg | - | "},
      {"Aufschlag=25%\r\nRabattgruppen=E10=30;kaputt;=5;E20=x;E30=7,5;\r\n",
       " | - | E10=30;E30=7.5"},
      {"Aufschlag=12.5\r\nRabattgruppen=\r\n", " | 12.5 | "},
  };
  // Examples: "Aufschlag=1001" gives "-", so that markup is not taken, and "E30=7,5" comes back as
  // "E30=7.5", while "kaputt", "=5" and "E20=x" are dropped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ini);
    WriteIni(kBom + "[Kalkulation]\r\n" + c.Ini);
    TAppSettings s;
    s.Load();
    const TDnKalkulation k = KalkulationAus(s);
    EXPECT_EQ((NotierungText(k) + QStringLiteral(" | ") +
               (k.HasAufschlag ? QString::number(k.Aufschlag) : QStringLiteral("-")) +
               QStringLiteral(" | ") + GruppenText(k))
                  .toStdString(),
              QString::fromUtf8(c.Expected).toStdString());
  }
}

// Both halves check that a Save which cannot write throws TDnError and leaves what is already on
// disk untouched.
TEST_F(SettingsTest, SaveIntoImpossiblePlaceThrows) {
  // The configuration folder's path names a regular file.
  const QString blocker = FTmp.filePath(QStringLiteral("blocker"));
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Ordner");
  }
  UseConfigDir(blocker);
  TAppSettings s;  // the failing folder creation is not reported here
  try {
    s.Save();
    ADD_FAILURE() << "Save did not throw";
  } catch (const TDnError& e) {
    // The message shows the path with the platform's native separators.
    EXPECT_EQ(e.Message(), QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:\n") +
                               QDir::toNativeSeparators(blocker + QStringLiteral("/Tessaro.ini")));
  }
  // The failed Save created nothing beside the blocker, and the blocker keeps its content.
  EXPECT_EQ(FilesIn(FTmp.path()), QStringList{QStringLiteral("blocker")});
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("kein Ordner"));

  // The settings file's name is taken by a folder.
  UseConfigDir(FTmp.filePath(QStringLiteral("other")));
  // mkpath makes a folder of the settings file's own path, so Save cannot create a file there.
  ASSERT_TRUE(QDir().mkpath(IniPath()));
  TAppSettings t;
  EXPECT_THROW(t.Save(), TDnError);
  // The failed Save leaves no other file in the folder, and the folder standing in the file's
  // place is still there.
  EXPECT_EQ(FilesIn(FDir), QStringList{QStringLiteral("Tessaro.ini")});
  EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

// Save must replace the old file only once the new one is fully written; a half-written file must
// never take its place.
TEST_F(SettingsTest, ExistingFileIsReplacedOnlyWhenComplete) {
#if defined(Q_OS_UNIX)
  const QByteArray old = kBom + "[Fremd]\r\nSchluessel=Wert\r\n";
  WriteIni(old);
  TAppSettings s;
  // 20000 characters make the new file larger than the 4096-byte limit set below, so writing it
  // fails part-way.
  s.LastDir = QString(20000, u'x');
  {
    // The new file would be larger than any file may grow: writing it fails half-way.
    TFileSizeLimit limit(4096);
    // Without the limit in force, Save would not fail and the test would prove nothing.
    ASSERT_TRUE(limit.Ok());
    EXPECT_THROW(s.Save(), TDnError);
  }
  // After the failed Save the old file is still there byte for byte, with no partial file left
  // beside it.
  EXPECT_EQ(ReadIni(), old);
  EXPECT_EQ(FilesIn(FDir), QStringList{QStringLiteral("Tessaro.ini")});
  // Once it can be written, it is.
  s.Save();
  TAppSettings t;
  t.Load();
  EXPECT_EQ(t.LastDir, s.LastDir);
  // The foreign section stays at the front, and the known sections are added after it.
  EXPECT_TRUE(ReadIni().startsWith(old));
#else
  // The file size limit is only available under Q_OS_UNIX, so the test is skipped elsewhere.
  GTEST_SKIP() << "needs a file size limit";
#endif
}

}  // namespace

// Each RecentFiles entry is a group of paths, here one file alone and a pair loaded together.
TEST_F(SettingsTest, RecentFilesSurviveSaveAndLoadInASectionOfTheirOwn) {
  TAppSettings s;
  s.RecentFiles = {{QStringLiteral("/daten/DATANORM.001")},
                   {QStringLiteral("/k\u00E4the/A.001"), QStringLiteral("/k\u00E4the/A.RAB")}};
  s.Save();
  const QByteArray ini = ReadIni();
  // The section comes last. Its keys are numbered from Datei1, each group's paths are joined with
  // '|', and text is UTF-8.
  EXPECT_TRUE(
      ini.endsWith("[Zuletzt]\r\nDatei1=/daten/DATANORM.001\r\n"
                   "Datei2=/k\xC3\xA4the/A.001|/k\xC3\xA4the/A.RAB\r\n"))
      << ini.toStdString();
  TAppSettings t;
  t.Load();
  EXPECT_EQ(t.RecentFiles, s.RecentFiles);
  // Fewer entries later: the ones no longer used read as none.
  t.RecentFiles.removeLast();
  t.Save();
  TAppSettings u;
  u.Load();
  EXPECT_EQ(u.RecentFiles, t.RecentFiles);
  // The unused key stays with an empty value, and u still loads one group only, so an empty key
  // reads as no entry.
  EXPECT_TRUE(ReadIni().contains("Datei2=\r\n"));
}
