// SPDX-License-Identifier: MIT
// The settings store. The file format is a plain INI file, UTF-8 with byte-order mark and
// CR LF; others' sections and keys are kept when saving.
#include "logic/uSettings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <memory>

#include "infra/DnError.h"

namespace {

/// An INI document kept as lines, so that saving changes only our keys.
class TIniDoc {
 public:
  explicit TIniDoc(const QByteArray& bytes) {
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    const QString text = QString::fromUtf8(b);
    for (QStringView line : QStringView(text).split(u'\n')) {
      if (line.endsWith(u'\r')) line.chop(1);
      FLines << line.toString();
    }
    while (!FLines.isEmpty() && FLines.last().isEmpty()) FLines.removeLast();
  }

  bool Read(const QString& section, const QString& key, QString* value) const {
    const qsizetype line = FindKey(section, key);
    if (line < 0) return false;
    const QString& l = FLines[line];
    *value = l.mid(l.indexOf(u'=') + 1).trimmed();
    return true;
  }

  void Write(const QString& section, const QString& key, const QString& value) {
    const QString entry = key + QLatin1Char('=') + value;
    const qsizetype line = FindKey(section, key);
    if (line >= 0) {
      FLines[line] = entry;
      return;
    }
    qsizetype start = FindSection(section);
    if (start < 0) {
      FLines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
      return;
    }
    // After the section's last key line.
    qsizetype end = start + 1, last = start;
    for (; end < FLines.size() && !IsSection(FLines[end]); ++end)
      if (!FLines[end].trimmed().isEmpty()) last = end;
    FLines.insert(last + 1, entry);
  }

  QByteArray Bytes() const {
    QByteArray out("\xEF\xBB\xBF");
    for (const QString& l : FLines) out += l.toUtf8() + "\r\n";
    return out;
  }

 private:
  static bool IsSection(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
  }
  qsizetype FindSection(const QString& section) const {
    for (qsizetype i = 0; i < FLines.size(); ++i)
      if (IsSection(FLines[i]) && FLines[i].trimmed().mid(1).chopped(1).trimmed().compare(
                                      section, Qt::CaseInsensitive) == 0)
        return i;
    return -1;
  }
  qsizetype FindKey(const QString& section, const QString& key) const {
    const qsizetype start = FindSection(section);
    if (start < 0) return -1;
    for (qsizetype i = start + 1; i < FLines.size() && !IsSection(FLines[i]); ++i) {
      const qsizetype eq = FLines[i].indexOf(u'=');
      if (eq > 0 && FLines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
  }
  QStringList FLines;
};

int32_t ReadInt(const TIniDoc& doc, const QString& section, const QString& key, int32_t def) {
  QString v;
  if (!doc.Read(section, key, &v)) return def;
  bool ok = false;
  qint64 n;
  if (v.size() > 2 && (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)))
    n = v.mid(2).toLongLong(&ok, 16);
  else
    n = v.toLongLong(&ok, 10);
  if (!ok || n < INT32_MIN || n > INT32_MAX) return def;
  return int32_t(n);
}

bool ReadBool(const TIniDoc& doc, const QString& section, const QString& key, bool def) {
  return ReadInt(doc, section, key, def ? 1 : 0) != 0;
}

QString ReadStr(const TIniDoc& doc, const QString& section, const QString& key,
                const QString& def) {
  QString v;
  return doc.Read(section, key, &v) ? v : def;
}

const QString kGeneral = QStringLiteral("Allgemein");
const QString kTable = QStringLiteral("Tabelle");
const QString kWindow = QStringLiteral("Hauptfenster");
const QString kCsv = QStringLiteral("CSV");
// Keys of their own, which versions without the menu of recent files skip.
const QString kRecent = QStringLiteral("Zuletzt");
// Separates the files of one set in a value: a character that no Windows path can hold.
constexpr char16_t kFileSep = u'|';

QString RecentKey(int i) { return QStringLiteral("Datei%1").arg(i + 1); }

}  // namespace

TAppSettings::TAppSettings()
    : FFileName(QDir(AppDataDir()).filePath(QStringLiteral("Tessaro.ini"))) {}

QString TAppSettings::AppDataDir() {
  QString dir = qEnvironmentVariable("TESSARO_CONFIG_DIR");
  if (dir.isEmpty()) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    dir = base + QStringLiteral("/Tessaro");
  }
  QDir().mkpath(dir);  // a failure shows when saving
  return dir;
}

void TAppSettings::Load() {
  QFile f(FFileName);
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return;
  const TIniDoc doc(f.readAll());
  const TAppSettings d;  // defaults for missing or damaged values
  LastDir = ReadStr(doc, kGeneral, QStringLiteral("LetzterOrdner"), QString());
  LastExportDir = ReadStr(doc, kGeneral, QStringLiteral("LetzterExportOrdner"), QString());
  LoadRelated = ReadBool(doc, kGeneral, QStringLiteral("ZugehoerigeDateien"), true);
  SearchLangtext = ReadBool(doc, kGeneral, QStringLiteral("LangtextDurchsuchen"), false);
  GridCols = ReadStr(doc, kTable, QStringLiteral("Spalten"), QString());
  WinX = ReadInt(doc, kWindow, QStringLiteral("X"), 0);
  WinY = ReadInt(doc, kWindow, QStringLiteral("Y"), 0);
  WinWidth = ReadInt(doc, kWindow, QStringLiteral("Breite"), 0);
  WinHeight = ReadInt(doc, kWindow, QStringLiteral("Hoehe"), 0);
  WinMaximized = ReadBool(doc, kWindow, QStringLiteral("Maximiert"), false);
  DetailHeight = ReadInt(doc, kWindow, QStringLiteral("DetailHoehe"), 0);
  ColWidths = ReadStr(doc, kWindow, QStringLiteral("Spaltenbreiten"), QString());
  CsvCols = ReadStr(doc, kCsv, QStringLiteral("Spalten"), QString());
  CsvDelimiter = ReadInt(doc, kCsv, QStringLiteral("Trennzeichen"), 0);
  CsvDecimalComma = ReadBool(doc, kCsv, QStringLiteral("DezimalKomma"), true);
  CsvEncoding = ReadInt(doc, kCsv, QStringLiteral("Zeichensatz"), 0);
  CsvLangMode = ReadInt(doc, kCsv, QStringLiteral("Langtext"), 0);
  CsvHeader = ReadBool(doc, kCsv, QStringLiteral("Kopfzeile"), true);
  CsvPerUnit = ReadBool(doc, kCsv, QStringLiteral("PreisJeEinheit"), false);
  ExportFormat = ReadInt(doc, kCsv, QStringLiteral("Dateiformat"), 0);
  RecentFiles.clear();
  for (int i = 0; i < kMaxRecent; ++i) {
    const QString v = ReadStr(doc, kRecent, RecentKey(i), QString());
    const QStringList files = v.split(kFileSep, Qt::SkipEmptyParts);
    if (!files.isEmpty()) RecentFiles << files;
  }
}

void TAppSettings::Save() const {
  QByteArray old;
  {
    QFile f(FFileName);
    if (f.exists() && f.open(QIODevice::ReadOnly)) old = f.readAll();
  }
  TIniDoc doc(old);
  auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
  auto n = [](int32_t v) { return QString::number(v); };
  doc.Write(kGeneral, QStringLiteral("LetzterOrdner"), LastDir);
  doc.Write(kGeneral, QStringLiteral("LetzterExportOrdner"), LastExportDir);
  doc.Write(kGeneral, QStringLiteral("ZugehoerigeDateien"), b(LoadRelated));
  doc.Write(kGeneral, QStringLiteral("LangtextDurchsuchen"), b(SearchLangtext));
  doc.Write(kTable, QStringLiteral("Spalten"), GridCols);
  doc.Write(kWindow, QStringLiteral("X"), n(WinX));
  doc.Write(kWindow, QStringLiteral("Y"), n(WinY));
  doc.Write(kWindow, QStringLiteral("Breite"), n(WinWidth));
  doc.Write(kWindow, QStringLiteral("Hoehe"), n(WinHeight));
  doc.Write(kWindow, QStringLiteral("Maximiert"), b(WinMaximized));
  doc.Write(kWindow, QStringLiteral("DetailHoehe"), n(DetailHeight));
  doc.Write(kWindow, QStringLiteral("Spaltenbreiten"), ColWidths);
  doc.Write(kCsv, QStringLiteral("Spalten"), CsvCols);
  doc.Write(kCsv, QStringLiteral("Trennzeichen"), n(CsvDelimiter));
  doc.Write(kCsv, QStringLiteral("DezimalKomma"), b(CsvDecimalComma));
  doc.Write(kCsv, QStringLiteral("Zeichensatz"), n(CsvEncoding));
  doc.Write(kCsv, QStringLiteral("Langtext"), n(CsvLangMode));
  doc.Write(kCsv, QStringLiteral("Kopfzeile"), b(CsvHeader));
  doc.Write(kCsv, QStringLiteral("PreisJeEinheit"), b(CsvPerUnit));
  doc.Write(kCsv, QStringLiteral("Dateiformat"), n(ExportFormat));
  // A file without recent files gets no such section; entries no longer used are emptied.
  for (int i = 0; i < kMaxRecent; ++i) {
    QString stale;
    if (i < RecentFiles.size())
      doc.Write(kRecent, RecentKey(i), RecentFiles[i].join(kFileSep));
    else if (doc.Read(kRecent, RecentKey(i), &stale))
      doc.Write(kRecent, RecentKey(i), QString());
  }
  QSaveFile out(FFileName);
  const QByteArray bytes = doc.Bytes();
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw TDnError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:\n%1")
                       .arg(QDir::toNativeSeparators(FFileName)));
}

TAppSettings& Settings() {
  static std::unique_ptr<TAppSettings> settings = [] {
    auto s = std::make_unique<TAppSettings>();
    s->Load();
    return s;
  }();
  return *settings;
}
