#pragma once
// SPDX-License-Identifier: MIT

#include <QList>
#include <QString>
#include <QStringList>

/// The user's choices between runs, kept in "Tessaro.ini" in the per-user configuration
/// folder. Callers change a field and call Save at once; only the main window's layout is
/// saved when the window closes.
class TAppSettings {
 public:
  TAppSettings();
  /// The folder "Tessaro" in the per-user configuration folder ($XDG_CONFIG_HOME or
  /// ~/.config); $TESSARO_CONFIG_DIR replaces the whole path. Created when missing.
  static QString AppDataDir();
  /// Reads the file if it exists; missing or damaged values read as the defaults.
  void Load();
  /// Writes every field, keeping sections and keys of others. The file is replaced only once
  /// the new one is complete. Throws TDnError with a German message when it cannot be written.
  void Save() const;
  const QString& FileName() const { return FFileName; }

  QString LastDir;
  QString LastExportDir;
  bool LoadRelated = true;
  bool SearchLangtext = false;
  QString GridCols;
  /// Text columns sorted as German dictionaries do (TDnBrowser::SetGermanOrder).
  bool GermanOrder = false;
  /// The search treats ß and ss, ä and ae, ö and oe, ü and ue alike (TDnBrowser::SetSearchFolding).
  bool SearchFolding = false;
  QString CsvCols;  ///< the export's checked columns, in the dialog's order
  /// The export columns the user unchecked by hand while they had data. Written only once
  /// there are any; a file without it reads as none.
  QString CsvColsOff;
  int32_t CsvDelimiter = 0;
  bool CsvDecimalComma = true;
  int32_t CsvEncoding = 0;
  int32_t CsvLangMode = 0;
  bool CsvHeader = true;
  bool CsvPerUnit = false;
  int32_t ExportFormat = 0;
  /// The character set of a DATANORM delivery, as the export dialog's entry.
  int32_t DatanormEncoding = 0;
  /// The file sets opened last, newest first, at most kMaxRecent; each as the user chose its
  /// files (without the related files a load adds).
  QList<QStringList> RecentFiles;
  static constexpr int kMaxRecent = 8;

  // The main window's layout, as it was when last closed (see DnWindowLayout for the checks
  // these values pass before use). A size of 0 means none was kept.
  int32_t WinX = 0;
  int32_t WinY = 0;
  int32_t WinWidth = 0;
  int32_t WinHeight = 0;
  bool WinMaximized = false;
  int32_t DetailHeight = 0;  ///< the detail pane's height in pixels, 0 for the default
  QString ColWidths;         ///< the table's column widths: "Key:width" pairs, comma-separated

  // Prices (see DnKalkulation): numbers with a decimal point, empty for none.
  QString MetalQuote;      ///< the copper quote in € per 100 kg
  QString MetalQuoteDate;  ///< its date, "TT.MM.JJJJ"
  QString MetalDelivery;   ///< percent added to the quote for delivery
  QString Markup;          ///< the default markup in percent
  QString GroupMarkups;    ///< markups per discount group: "E10=30;E20=12.5"

 private:
  QString FFileName;
};

/// The program's one settings object, created and loaded on first use.
TAppSettings& Settings();
