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
#include <variant>

#include "infra/DnError.h"

namespace {

/// An INI document kept as lines, so that saving changes only our keys.
class TIniDoc {
 public:
  // Strips the byte-order mark and splits on LF, then removes a trailing CR. This reads both LF
  // and CR LF files.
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
      // An existing key is rewritten in its place, so other lines keep their order.
      FLines[line] = entry;
      return;
    }
    qsizetype start = FindSection(section);
    if (start < 0) {
      // A missing section is added at the end, with this key as its only entry.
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
    // Always writes the UTF-8 byte-order mark, and CR LF after every line.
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
    // The search stops at the next section header. The first match wins, so a duplicate key
    // further down is neither read nor rewritten.
    for (qsizetype i = start + 1; i < FLines.size() && !IsSection(FLines[i]); ++i) {
      const qsizetype eq = FLines[i].indexOf(u'=');
      // eq > 0 excludes lines without '=' and lines starting with it.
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
  // Hex needs more than the bare "0x". "0x" alone goes to the decimal parse, fails, and gives the
  // default.
  if (v.size() > 2 && (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)))
    n = v.mid(2).toLongLong(&ok, 16);
  else
    n = v.toLongLong(&ok, 10);
  // The range check is done in 64 bits, so "4294967295" gives the default instead of wrapping.
  if (!ok || n < INT32_MIN || n > INT32_MAX) return def;
  return int32_t(n);
}

bool ReadBool(const TIniDoc& doc, const QString& section, const QString& key, bool def) {
  // Any nonzero number reads as true. Text such as "true" fails to parse and gives \a def.
  return ReadInt(doc, section, key, def ? 1 : 0) != 0;
}

QString ReadStr(const TIniDoc& doc, const QString& section, const QString& key,
                const QString& def) {
  QString v;
  // A key that is present but empty reads as the empty string, not as \a def.
  return doc.Read(section, key, &v) ? v : def;
}

// Sections of the settings file.
const QString kGeneral = QStringLiteral("Allgemein");
const QString kTable = QStringLiteral("Tabelle");
const QString kWindow = QStringLiteral("Hauptfenster");
const QString kCsv = QStringLiteral("CSV");
const QString kPrices = QStringLiteral("Kalkulation");
// Keys of their own, which versions without the menu of recent files skip.
const QString kRecent = QStringLiteral("Zuletzt");
// The export columns unchecked by hand: a key of its own, which older versions skip and which a
// file gets only once it has a value.
const QString kCsvColsOff = QStringLiteral("SpaltenAbgewaehlt");
// Separates the files of one set in a value: a character that no Windows path can hold.
constexpr char16_t kFileSep = u'|';

/// One value of the settings file: its section, its key and the field that holds it. The
/// field's default is the one TAppSettings starts with; the file lists the keys in this order.
struct TSettingKey {
  // Refers to the section constants above; they are defined earlier in this file, so they are
  // initialised before this table.
  const QString& Section;
  const char16_t* Key;
  // The member pointer's type chooses which reader and writer the visit calls.
  std::variant<QString TAppSettings::*, bool TAppSettings::*, int32_t TAppSettings::*> Field;
};

// Write appends each new key after its section's last key. So for a new file this order becomes
// the file's order.
const TSettingKey kSettingKeys[] = {
    {kGeneral, u"LetzterOrdner", &TAppSettings::LastDir},
    {kGeneral, u"LetzterExportOrdner", &TAppSettings::LastExportDir},
    {kGeneral, u"ZugehoerigeDateien", &TAppSettings::LoadRelated},
    {kGeneral, u"LangtextDurchsuchen", &TAppSettings::SearchLangtext},
    {kTable, u"Spalten", &TAppSettings::GridCols},
    {kTable, u"DeutscheSortierung", &TAppSettings::GermanOrder},
    {kTable, u"SucheSchreibweisen", &TAppSettings::SearchFolding},
    {kWindow, u"X", &TAppSettings::WinX},
    {kWindow, u"Y", &TAppSettings::WinY},
    {kWindow, u"Breite", &TAppSettings::WinWidth},
    {kWindow, u"Hoehe", &TAppSettings::WinHeight},
    {kWindow, u"Maximiert", &TAppSettings::WinMaximized},
    {kWindow, u"DetailHoehe", &TAppSettings::DetailHeight},
    {kWindow, u"Spaltenbreiten", &TAppSettings::ColWidths},
    {kCsv, u"Spalten", &TAppSettings::CsvCols},
    {kCsv, u"Trennzeichen", &TAppSettings::CsvDelimiter},
    {kCsv, u"DezimalKomma", &TAppSettings::CsvDecimalComma},
    {kCsv, u"Zeichensatz", &TAppSettings::CsvEncoding},
    {kCsv, u"Langtext", &TAppSettings::CsvLangMode},
    {kCsv, u"Kopfzeile", &TAppSettings::CsvHeader},
    {kCsv, u"PreisJeEinheit", &TAppSettings::CsvPerUnit},
    {kCsv, u"Dateiformat", &TAppSettings::ExportFormat},
    {kCsv, u"DatanormZeichensatz", &TAppSettings::DatanormEncoding},
    {kPrices, u"Metallnotierung", &TAppSettings::MetalQuote},
    {kPrices, u"NotierungVom", &TAppSettings::MetalQuoteDate},
    {kPrices, u"Bezugskosten", &TAppSettings::MetalDelivery},
    {kPrices, u"Aufschlag", &TAppSettings::Markup},
    {kPrices, u"Rabattgruppen", &TAppSettings::GroupMarkups},
};

// Merges the lambdas into one visitor with an overloaded call operator, one overload per
// alternative of Field.
template <typename... F>
struct TOverload : F... {
  using F::operator()...;
};
template <typename... F>
TOverload(F...) -> TOverload<F...>;

// RecentKey(0) gives "Datei1".
QString RecentKey(int i) { return QStringLiteral("Datei%1").arg(i + 1); }

}  // namespace

// The path is fixed at construction; AppDataDir also creates the folder.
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
  // A missing or unreadable file leaves every field as it is.
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return;
  const TIniDoc doc(f.readAll());
  // Defaults come from a fresh object, not from the current values. A damaged value therefore
  // resets rather than keeping what was loaded before.
  const TAppSettings d;  // defaults for missing or damaged values
  for (const TSettingKey& k : kSettingKeys) {
    const QString key = QString::fromUtf16(k.Key);
    std::visit(TOverload{
                   [&](QString TAppSettings::*f) { this->*f = ReadStr(doc, k.Section, key, d.*f); },
                   [&](bool TAppSettings::*f) { this->*f = ReadBool(doc, k.Section, key, d.*f); },
                   [&](int32_t TAppSettings::*f) { this->*f = ReadInt(doc, k.Section, key, d.*f); },
               },
               k.Field);
  }
  // Read outside the table because Save writes this key only in some cases; a missing key reads as
  // empty.
  CsvColsOff = ReadStr(doc, kCsv, kCsvColsOff, QString());
  RecentFiles.clear();
  for (int i = 0; i < kMaxRecent; ++i) {
    const QString v = ReadStr(doc, kRecent, RecentKey(i), QString());
    // Entries emptied by Save give no set, so the list closes up: if only Datei1 and Datei3 hold
    // files, RecentFiles has two sets.
    const QStringList files = v.split(kFileSep, Qt::SkipEmptyParts);
    if (!files.isEmpty()) RecentFiles << files;
  }
}

void TAppSettings::Save() const {
  // Others' sections and keys survive because the new text is built on the old file. An unreadable
  // file starts from an empty document.
  QByteArray old;
  {
    QFile f(FFileName);
    if (f.exists() && f.open(QIODevice::ReadOnly)) old = f.readAll();
  }
  TIniDoc doc(old);
  for (const TSettingKey& k : kSettingKeys) {
    const QString key = QString::fromUtf16(k.Key);
    std::visit(
        TOverload{
            [&](QString TAppSettings::*f) { doc.Write(k.Section, key, this->*f); },
            [&](bool TAppSettings::*f) {
              doc.Write(k.Section, key, this->*f ? QStringLiteral("1") : QStringLiteral("0"));
            },
            [&](int32_t TAppSettings::*f) { doc.Write(k.Section, key, QString::number(this->*f)); },
        },
        k.Field);
  }
  QString offBefore;
  // Clearing empties an existing entry but never creates one.
  if (!CsvColsOff.isEmpty() || doc.Read(kCsv, kCsvColsOff, &offBefore))
    doc.Write(kCsv, kCsvColsOff, CsvColsOff);
  // A file without recent files gets no such section; entries no longer used are emptied.
  for (int i = 0; i < kMaxRecent; ++i) {
    QString stale;
    // Entries beyond the list are emptied only when the file already has them, never created.
    if (i < RecentFiles.size())
      doc.Write(kRecent, RecentKey(i), RecentFiles[i].join(kFileSep));
    else if (doc.Read(kRecent, RecentKey(i), &stale))
      doc.Write(kRecent, RecentKey(i), QString());
  }
  // QSaveFile writes to a temporary file and replaces the target only in commit. Until then, and
  // on failure, the old file stays as it was.
  QSaveFile out(FFileName);
  const QByteArray bytes = doc.Bytes();
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw TDnError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:\n%1")
                       .arg(QDir::toNativeSeparators(FFileName)));
}

TAppSettings& Settings() {
  // A function-local static is initialised once, on the first call, and Load runs inside that
  // initialisation.
  static std::unique_ptr<TAppSettings> settings = [] {
    auto s = std::make_unique<TAppSettings>();
    s->Load();
    return s;
  }();
  return *settings;
}
