// SPDX-License-Identifier: MIT
// DATANORM deliveries of version 4 and 5: records written as the reader takes them apart,
// the files put in a ZIP archive or a folder, and the check that reads them back.
#include "export/DnDatanormWriter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "export/DnCellBytes.h"
#include "export/DnColumns.h"
#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "infra/DnParallel.h"
#include "infra/DnTargetFile.h"
#include "infra/DnZipReader.h"
#include "infra/DnZipWriter.h"
#include "model/DnReader.h"
#include "model/DnRecordFields.h"
#include "model/DnUnits.h"

namespace {

// Published field lengths, in characters, where both versions fix them; other fields are
// written as long as they are.
constexpr int kArtNrLen = 15;
constexpr int kKurztextLen = 40;
constexpr int kMELen = 4;
constexpr int kTextkzLen = 2;
constexpr int kRabGrLen = 4;
constexpr int kTextLineLen4 = 40;  ///< a text line of version 4 (T, E and D records)
constexpr int kCurrencyLen = 3;
int EanLen(TDnFormat v) { return v == TDnFormat::dfDN4 ? 13 : 14; }

const QString kSep = QStringLiteral(" \u00B7 ");

// What happened to a value on its way into a field.
constexpr uint8_t kFlagSeparator = 1;  ///< ";" or a line break replaced
constexpr uint8_t kFlagCut = 2;        ///< cut to the field's length
constexpr uint8_t kFlagCodepage = 4;   ///< a character the code page lacks replaced
constexpr uint8_t kFlagRounded = 8;    ///< a price rounded to the cent

/// Digits with \a scale implied decimals when \a v is exact at that scale, else the number with
/// a decimal comma (which the reader takes as it stands).
QString ScaledNumber(double v, double scale) {
  const double s = v * scale;
  const double r = std::round(s);
  if (std::fabs(r - s) < 1e-6 * std::max(1.0, std::fabs(s)) && std::fabs(r) < 9e15)
    return QString::number(qint64(r));
  QString t = QString::number(v, 'f', 9);
  while (t.endsWith(u'0')) t.chop(1);
  if (t.endsWith(u'.')) t.append(u'0');
  t.replace(u'.', u',');
  return t;
}

/// A price in cents, rounded; *rounded tells whether the value had more.
qint64 CentsOf(double v, bool* rounded) {
  const double s = v * 100;
  const double r = std::round(s);
  *rounded = std::fabs(r - s) > 1e-6 * std::max(1.0, std::fabs(s));
  return qint64(r);
}
QString Cents(double v, bool* rounded) { return QString::number(CentsOf(v, rounded)); }

QString Quantity(double v) {
  QString t = QString::number(v, 'f', 3);
  while (t.endsWith(u'0')) t.chop(1);
  if (t.endsWith(u'.')) t.chop(1);
  t.replace(u'.', u',');
  return t;
}

int PriceUnitCode4(int pe) { return pe >= 1000 ? 3 : pe >= 100 ? 2 : pe >= 10 ? 1 : 0; }

/// The DATANORM 4 header's date from "DD.MM.YYYY"; today for anything else.
QString Date4(const QString& datum) {
  QDate d = QDate::fromString(datum, QStringLiteral("dd.MM.yyyy"));
  if (!d.isValid()) d = QDate::currentDate();
  return d.toString(QStringLiteral("ddMMyy"));
}

QString Date5(const QString& datum) {
  QDate d = QDate::fromString(datum, QStringLiteral("dd.MM.yyyy"));
  if (!d.isValid()) d = QDate::currentDate();
  return d.toString(QStringLiteral("yyyyMMdd"));
}

/// What a file's bytes are handed to once a piece of them is ready (see TFile::Sink).
using TSink = std::function<void(const QByteArray& piece)>;

/// Bytes gathered before a file with a sink hands them on.
constexpr qsizetype kSinkPiece = qsizetype(1) << 20;

/// One file being written: its header at once, the records as they come, its end last. With a
/// sink, the bytes go on in pieces; without one, they gather in Data.
struct TFile {
  QString Name;
  QByteArray Data;
  qint64 Lines = 0;
  TSink Sink;
  /// Hands on what has gathered.
  void Flush() {
    if (!Sink || Data.isEmpty()) return;
    Sink(Data);
    Data.truncate(0);
  }
};

/// A field of a record on its way into a line: a text still to be encoded, or bytes encoded
/// already (see TWriter::Put), which wait in the writer until the line is made.
struct TField {
  TField() = default;
  TField(QStringView text) : Text(text) {}
  TField(const QString& text) : Text(text) {}
  QStringView Text;
  qsizetype At = -1;  ///< where the bytes begin in the writer's field bytes; -1 for a text
  qsizetype Len = 0;
};

/// The price records an article needs, in the order the reader must apply them.
struct TPriceOp {
  int Kind = 1;  ///< 1 list, 2 net, 3 works, 4 recommended, 9 on request
  bool HasValue = true;
  double Value = 0;
  bool Discounts = false;  ///< carries the article's own discounts
};

class TWriter {
 public:
  TWriter(TDnCatalog& cat, const TDnDatanormOptions& opt, TDnDelivery& d)
      : C(cat), V(opt.Version), Cp(opt.Codepage), D(d) {
    for (int u = 0; u < 256; ++u) {
      const QChar c(u);
      FByte[u] = EncodeText(QStringView(&c, 1), Cp).at(0);
      FEncodable[u] = IsEncodable(c, Cp);
      FPlain[u] = u != u';' && u != u'\r' && u != u'\n' && FEncodable[u];
      const bool separator = u == u';' || u == u'\r' || u == u'\n';
      if (u < 0x80 && (FByte[u] != char(u) || !(FPlain[u] || separator))) FAsciiSame = false;
    }
    Main.Name = QStringLiteral("DATANORM.001");
    Prices.Name = QStringLiteral("DATPREIS.001");
    Groups.Name = QStringLiteral("DATANORM.WRG");
    Discounts.Name = QStringLiteral("DATANORM.RAB");
    Header(Main, QStringLiteral("Artikeldaten"));
    Header(Prices, QStringLiteral("Preise"));
    Header(Groups, QStringLiteral("Warengruppen"));
    Header(Discounts, QStringLiteral("Rabattgruppen"));
  }

  /// A writer of some of the articles of \a proto's delivery, for another thread: its main and
  /// price files without a header, its notes and articles into \a d. Which articles write a
  /// picture is told article by article (SetPictureFirst).
  TWriter(const TWriter& proto, TDnDelivery& d)
      : C(proto.C),
        V(proto.V),
        Cp(proto.Cp),
        D(d),
        FBlockFlags(proto.FBlockFlags),
        FBlockNotes(proto.FBlockNotes),
        FPicturesPlanned(true) {
    std::copy(std::begin(proto.FByte), std::end(proto.FByte), std::begin(FByte));
    std::copy(std::begin(proto.FEncodable), std::end(proto.FEncodable), std::begin(FEncodable));
    std::copy(std::begin(proto.FPlain), std::end(proto.FPlain), std::begin(FPlain));
    FAsciiSame = proto.FAsciiSame;
    Main.Name = proto.Main.Name;
    Prices.Name = proto.Prices.Name;
  }

  bool Dn5() const { return V == TDnFormat::dfDN5; }
  /// Whether the next article is the first to name its picture (a writer for another thread).
  void SetPictureFirst(bool first) { FPictureFirst = first; }
  /// The pictures that articles written on other threads named.
  void SetPicturesDone(QSet<QString> done) { FPicturesDone = std::move(done); }

  /// Whether the article number \a nr of the catalog can be written at all, looked at where it
  /// is stored: as ArtNrFits below, without making a string of it.
  bool ArtNrFits(TDnStr nr) const {
    return C.Pool().Visit(nr, [this](auto text) {
      if (text.size() > kArtNrLen) return false;
      for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = QChar(text[i]).unicode();
        if (u == u';' || u < 0x20 || !(u < 256 ? FEncodable[u] : IsEncodable(QChar(u), Cp)))
          return false;
      }
      return true;
    });
  }
  /// Whether an article number can be written at all; the reason in *why when not.
  bool ArtNrFits(QStringView nr, QString* why) const {
    if (nr.size() > kArtNrLen) {
      *why = QStringLiteral("Artikelnummer l\u00E4nger als %1 Zeichen, nicht geschrieben")
                 .arg(kArtNrLen);
      return false;
    }
    for (QChar c : nr)
      if (c == u';' || c.unicode() < 0x20 || !IsEncodable(c, Cp)) {
        *why = QStringLiteral(
            "Artikelnummer mit Zeichen, das die Datei nicht fassen kann, "
            "nicht geschrieben");
        return false;
      }
    return true;
  }

  // --- fields --------------------------------------------------------------------------------

  /// \a v made fit for a field: separators replaced, cut to \a maxLen (0: any length),
  /// characters the code page lacks marked. The flags of what was done are or-ed into *flags.
  QString Clean(QString s, int maxLen, uint8_t* flags) const {
    CleanInPlace(s, maxLen, flags);
    return s;
  }
  void CleanInPlace(QString& s, int maxLen, uint8_t* flags) const {
    // Most values need nothing: they are looked at first and changed only where needed.
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    bool separators = false;
    for (qsizetype i = 0; i < n && !separators; ++i) {
      const char16_t u = p[i].unicode();
      separators = u == u';' || u == u'\r' || u == u'\n';
    }
    if (separators) {
      for (QChar& c : s) {
        if (c == u';') {
          c = u',';
          *flags |= kFlagSeparator;
        } else if (c == u'\r' || c == u'\n') {
          c = u' ';
          *flags |= kFlagSeparator;
        }
      }
    }
    if (maxLen > 0 && s.size() > maxLen) {
      s.truncate(maxLen);
      *flags |= kFlagCut;
    }
    if (Cp != TDnCodepage::cpUtf8)
      for (QChar c : s)
        if (!(c.unicode() < 256 ? FEncodable[c.unicode()] : IsEncodable(c, Cp))) {
          *flags |= kFlagCodepage;
          break;
        }
  }

  void Note(TDnCol col, const QString& reason) {
    // The article being written goes to the end of the delivery's articles.
    if (FCurArt) D.AddNote(D.Articles.size(), col, reason);
  }
  void NoteFlags(TDnCol col, uint8_t flags) {
    if (flags == 0) return;
    if (flags & kFlagCut) Note(col, CheckReasonCut(0));
    if (flags & kFlagCodepage) Note(col, CheckReasonCodepage(Cp));
    if (flags & kFlagSeparator) Note(col, CheckReasonSeparator());
    if (flags & kFlagRounded) Note(col, CheckReasonRounded());
  }

  /// The columns looked up by the key in column \a col: they change with it.
  static std::vector<TDnCol> MadeOf(TDnCol col) {
    switch (col) {
      case TDnCol::dcRabGr:
        return {TDnCol::dcRabGrText, TDnCol::dcRabatt, TDnCol::dcEK};
      case TDnCol::dcHWG:
        return {TDnCol::dcHWGText, TDnCol::dcWGText};
      case TDnCol::dcWG:
        return {TDnCol::dcWGText};
      case TDnCol::dcTextkz:
        return {TDnCol::dcGesamttext};
      case TDnCol::dcLangtextNr:
        return {TDnCol::dcLangtext, TDnCol::dcGesamttext};
      case TDnCol::dcAnbindung:
        return {TDnCol::dcBild};
      default:
        return {};
    }
  }

  /// A field of the article being written, noted under \a col. Under a change record an empty
  /// value is written as one blank, which the reader takes as "cleared" rather than "kept".
  QString Fld(QString v, int maxLen, TDnCol col) {
    uint8_t flags = 0;
    QString s = Clean(std::move(v), maxLen, &flags);
    NoteFlags(col, flags);
    if (flags != 0)
      for (TDnCol d : MadeOf(col)) NoteFlags(d, flags);
    if (s.isEmpty() && FChange) return QStringLiteral(" ");
    return s;
  }
  /// As above for a text of the catalog. The field lasts until the next record is written.
  TField Fld(TDnStr v, int maxLen, TDnCol col) {
    if (v.IsEmpty()) return FChange ? QStringView(u" ") : QStringView();
    uint8_t flags = 0;
    const TField f = Put(v, maxLen, &flags);
    NoteFlags(col, flags);
    if (flags != 0)
      for (TDnCol d : MadeOf(col)) NoteFlags(d, flags);
    return f;
  }

  /// The text \a v of the catalog made fit for a field, as Clean does, with the flags or-ed into
  /// *flags. The field lasts until the next record is written. Most texts need no change: those
  /// are encoded straight from where they are stored; the others are cleaned in a string of the
  /// writer's own.
  TField Put(TDnStr v, int maxLen, uint8_t* flags) {
    return C.Pool().Visit(v, [&](auto text) -> TField {
      TField f;
      if (PutPlain(text, maxLen, &f)) return f;
      QString& s = Scratch();
      s.append(text);
      CleanInPlace(s, maxLen, flags);
      return QStringView(s);
    });
  }
  /// As Put for a text that is a string already.
  TField Put(const QString& v, uint8_t* flags) {
    TField f;
    if (PutPlain(QStringView(v), 0, &f)) return f;
    QString& s = Scratch();
    s = v;
    CleanInPlace(s, 0, flags);
    return QStringView(s);
  }

  /// A field of the article being written from Put's \a f and \a flags, noted under \a col as
  /// Fld does; \a empty tells whether the text was empty.
  TField Noted(const TField& f, uint8_t flags, bool empty, TDnCol col) {
    NoteFlags(col, flags);
    if (flags != 0)
      for (TDnCol d : MadeOf(col)) NoteFlags(d, flags);
    if (empty && FChange) return QStringView(u" ");
    return f;
  }

  /// Encodes \a text into *f, as the line would encode it, where Clean would leave it as it is
  /// and note nothing: short enough, without a separator, and every character in the code page.
  /// False, with nothing kept, for any other text. Characters beyond Latin-1 count only in
  /// UTF-8, and surrogates never, for their line is encoded as a whole.
  bool PutPlain(QLatin1StringView text, int maxLen, TField* f) {
    const qsizetype n = text.size();
    if (maxLen > 0 && n > maxLen) return false;
    const bool utf8 = Cp == TDnCodepage::cpUtf8;
    char* const begin = FFieldBytes.Room(size_t(utf8 ? 2 * n : n));
    char* o = begin;
    const char* p = text.data();
    qsizetype i = 0;
    // Eight ASCII characters at a time, as long as none of them is a separator: they are their
    // own bytes in every code page.
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    auto has = [](uint64_t x, uint8_t c) {
      const uint64_t v = x ^ (kOnes * c);
      return ((v - kOnes) & ~v & kHigh) != 0;
    };
    for (; FAsciiSame && i + 8 <= n; i += 8) {
      uint64_t x;
      memcpy(&x, p + i, 8);
      if ((x & kHigh) != 0 || has(x, ';') || has(x, '\r') || has(x, '\n')) break;
      memcpy(o, &x, 8);
      o += 8;
    }
    if (utf8) {
      for (; i < n; ++i) {
        const uint8_t b = uint8_t(p[i]);
        if (!FPlain[b]) return false;
        o = PutUtf8(o, b);
      }
    } else {
      for (; i < n; ++i) {
        const uint8_t b = uint8_t(p[i]);
        if (!FPlain[b]) return false;
        *o++ = FByte[b];
      }
    }
    f->At = qsizetype(FFieldBytes.Size());
    f->Len = qsizetype(o - begin);
    FFieldBytes.Advance(size_t(f->Len));
    return true;
  }
  bool PutPlain(QStringView text, int maxLen, TField* f) {
    const qsizetype n = text.size();
    if (maxLen > 0 && n > maxLen) return false;
    const bool utf8 = Cp == TDnCodepage::cpUtf8;
    char* const begin = FFieldBytes.Room(size_t(utf8 ? 3 * n : n));
    char* o = begin;
    for (QChar c : text) {
      const char16_t u = c.unicode();
      if (u < 256 ? !FPlain[u] : !utf8 || c.isSurrogate()) return false;
      if (utf8)
        o = PutUtf8(o, u);
      else
        *o++ = FByte[u];
    }
    f->At = qsizetype(FFieldBytes.Size());
    f->Len = qsizetype(o - begin);
    FFieldBytes.Advance(size_t(f->Len));
    return true;
  }

  /// \a v in digits, kept for the next record (the digits and '-' are the same in every code
  /// page).
  TField Number(qint64 v) {
    char* const begin = FFieldBytes.Room(24);
    const auto r = std::to_chars(begin, begin + 24, v);
    TField f;
    f.At = qsizetype(FFieldBytes.Size());
    f.Len = qsizetype(r.ptr - begin);
    FFieldBytes.Advance(size_t(f.Len));
    return f;
  }
  /// Quantity(\a v) as a field: a whole number, as most are, goes in as its digits.
  TField QuantityField(double v) {
    if (v == std::trunc(v) && std::fabs(v) < 1e15 && !(v == 0 && std::signbit(v)))
      return Number(qint64(v));
    QString& s = Scratch();
    s = Quantity(v);
    return QStringView(s);
  }
  /// \a u, not a surrogate, as UTF-8.
  static char* PutUtf8(char* o, char16_t u) {
    if (u < 0x80) {
      *o++ = char(u);
    } else if (u < 0x800) {
      *o++ = char(0xC0 | (u >> 6));
      *o++ = char(0x80 | (u & 0x3F));
    } else {
      *o++ = char(0xE0 | (u >> 12));
      *o++ = char(0x80 | ((u >> 6) & 0x3F));
      *o++ = char(0x80 | (u & 0x3F));
    }
    return o;
  }
  /// An empty string of the writer's own that lasts until the next record is written.
  QString& Scratch() {
    if (FScratchNext == FScratch.size()) FScratch.emplace_back();
    QString& s = FScratch[FScratchNext++];
    s.truncate(0);
    return s;
  }

  // --- lines ---------------------------------------------------------------------------------

  /// A record of \a fields, each followed by ";", as the code page has it, and a line end.
  void Line(TFile& f, std::initializer_list<TField> fields) {
    LineOf(f, fields.begin(), fields.size());
  }
  void Line(TFile& f, const QStringList& fields) {
    std::vector<TField> views(fields.begin(), fields.end());
    LineOf(f, views.data(), views.size());
  }
  void LineOf(TFile& f, const TField* fields, size_t count) {
    QByteArray& out = f.Data;
    auto bytes = [this](const TField& fl) {
      return QByteArrayView(FFieldBytes.Data() + fl.At, fl.Len);
    };
    if (Cp == TDnCodepage::cpUtf8) {
      // Lone surrogates are encoded with the whole line around them.
      bool surrogates = false;
      qsizetype most = 0;
      for (size_t i = 0; i < count; ++i) {
        most += (fields[i].At < 0 ? 3 * fields[i].Text.size() : fields[i].Len) + 1;
        if (!surrogates && fields[i].At < 0)
          for (QChar c : fields[i].Text)
            if (c.isSurrogate()) {
              surrogates = true;
              break;
            }
      }
      if (surrogates) {
        QString line;
        for (size_t i = 0; i < count; ++i) {
          if (fields[i].At < 0)
            line += fields[i].Text;
          else
            line += QString::fromUtf8(bytes(fields[i]));
          line += u';';
        }
        line += QStringLiteral("\r\n");
        out += EncodeText(line, Cp);
      } else {
        // Without surrogates, each character is encoded on its own, the same everywhere.
        const qsizetype at = out.size();
        out.resize(at + most + 2);
        char* const begin = out.data() + at;
        char* o = begin;
        for (size_t i = 0; i < count; ++i) {
          if (fields[i].At < 0) {
            for (QChar c : fields[i].Text) o = PutUtf8(o, c.unicode());
          } else if (fields[i].Len > 0) {
            memcpy(o, FFieldBytes.Data() + fields[i].At, size_t(fields[i].Len));
            o += fields[i].Len;
          }
          *o++ = ';';
        }
        *o++ = '\r';
        *o++ = '\n';
        out.resize(at + (o - begin));
      }
    } else {
      qsizetype len = 0;
      for (size_t i = 0; i < count; ++i)
        len += (fields[i].At < 0 ? fields[i].Text.size() : fields[i].Len) + 1;
      qsizetype at = out.size();
      out.resize(at + len + 2);
      char* o = out.data() + at;
      for (size_t i = 0; i < count; ++i) {
        if (fields[i].At < 0) {
          for (QChar c : fields[i].Text) {
            const char16_t u = c.unicode();
            *o++ = u < 256 ? FByte[u] : EncodeText(QStringView(&c, 1), Cp).at(0);
          }
        } else if (fields[i].Len > 0) {
          memcpy(o, FFieldBytes.Data() + fields[i].At, size_t(fields[i].Len));
          o += fields[i].Len;
        }
        *o++ = ';';
      }
      *o++ = '\r';
      *o++ = '\n';
    }
    ++f.Lines;
    FScratchNext = 0;
    FFieldBytes.Clear();
    if (f.Sink && out.size() >= kSinkPiece) f.Flush();
  }

  QChar Flag() const { return FChange ? u'A' : u'N'; }
  QString FlagText() const { return QString(Flag()); }

  void Header(TFile& f, const QString& what) {
    uint8_t ignore = 0;
    const QString lieferant = Clean(C.Lieferant, 0, &ignore);
    QString info = Clean(C.Info, 0, &ignore);
    if (Dn5()) {
      QString info1 = info, info2;
      const qsizetype sep = info.indexOf(kSep);
      if (sep >= 0) {
        info1 = info.left(sep);
        info2 = info.mid(sep + kSep.size());
      }
      if (info1.isEmpty()) info1 = what;
      Line(f, {QStringLiteral("V"), QStringLiteral("050"), QStringLiteral("A"), Date5(C.Datum),
               Clean(C.Waehrung, 0, &ignore), info1, info2, QString(), lieferant, QString(),
               QString(), QString()});
      return;
    }
    QStringList pieces = info.split(kSep, Qt::SkipEmptyParts);
    if (!lieferant.isEmpty() && (pieces.isEmpty() || pieces.first() != lieferant))
      pieces.prepend(lieferant);
    if (pieces.isEmpty()) pieces << what;
    QString text;
    static constexpr int kSlot[3] = {40, 40, 35};
    bool inSlots = pieces.size() <= 3;
    for (qsizetype i = 0; i < pieces.size() && inSlots; ++i)
      inSlots = pieces[i].size() <= kSlot[i] - (i < 2 ? 3 : 0);
    if (inSlots) {
      for (qsizetype i = 0; i < pieces.size(); ++i) text += pieces[i].leftJustified(kSlot[i], u' ');
    } else {
      text = pieces.join(QStringLiteral("   "));
    }
    text = text.leftJustified(115, u' ', true);
    const QString cur = C.Waehrung.left(kCurrencyLen).leftJustified(kCurrencyLen, u' ');
    QString line = QStringLiteral("V ") + Date4(C.Datum) + text + QStringLiteral("04") + cur;
    f.Data += EncodeText(line, Cp);
    f.Data += "\r\n";
    ++f.Lines;
  }

  void End(TFile& f) {
    if (Dn5()) Line(f, {QStringLiteral("E"), QString::number(f.Lines + 1)});
  }

  // --- blocks, groups, pictures -----------------------------------------------------------

  /// Writes text block \a key (from the insert blocks with \a insert) unless written before.
  void Block(const QString& key, bool insert) {
    const QString tag = (insert ? QStringLiteral("E") : QStringLiteral("T")) + key;
    if (FBlocksDone.contains(tag)) return;
    FBlocksDone.insert(tag);
    const auto& dict = C.Blocks(insert);
    auto it = dict.constFind(key);
    if (it == dict.constEnd() || it->empty()) return;
    if (Dn5() && insert && C.Blocks(false).contains(key)) {
      FBlockFlags[key] |= kFlagCut;  // version 5 has no insert blocks; this one cannot go along
      FBlockNotes = true;
      return;
    }
    uint8_t flags = 0;
    const QString k = Clean(key, 0, &flags);
    const QString flag = FlagText();
    if (Dn5()) {
      for (const TDnLine& l : *it)
        Line(Main, {QStringLiteral("T"), flag, k, QStringLiteral("1"), QString::number(l.No),
                    Clean(C.Str(l.Text), 0, &flags)});
    } else {
      const QString type = insert ? QStringLiteral("E") : QStringLiteral("T");
      const std::vector<TDnLine>& lines = *it;
      for (size_t i = 0; i < lines.size(); i += 2) {
        QStringList f{type,
                      flag,
                      k,
                      QString(),
                      QString::number(lines[i].No),
                      QString(),
                      Clean(C.Str(lines[i].Text), kTextLineLen4, &flags)};
        if (i + 1 < lines.size())
          f << QString::number(lines[i + 1].No) << QString()
            << Clean(C.Str(lines[i + 1].Text), kTextLineLen4, &flags);
        else
          f << QString() << QString() << QString();
        Line(Main, f);
      }
    }
    FBlockFlags[key] |= flags;
    if (flags != 0) FBlockNotes = true;
  }

  /// The text blocks an article uses: its Langtext block and those its own lines name.
  void ArticleBlocks(const TDnArticle& a, std::vector<std::pair<QString, bool>>* out) const {
    if (!a.LangtextKey.IsEmpty()) out->emplace_back(C.Str(a.LangtextKey), false);
    if (!a.HasDLines) return;
    for (const TDnDEntry& e : C.DLines(a)) {
      if (e.Kz != u'E' && e.Kz != u'T') continue;
      const QString key = C.Str(e.Key);
      out->emplace_back(key, false);
      out->emplace_back(key, true);
    }
  }

  void Picture(const QString& key) {
    if (!Dn5() || key.isEmpty()) return;
    if (FPicturesPlanned) {
      if (!FPictureFirst) return;
    } else {
      if (FPicturesDone.contains(key)) return;
      FPicturesDone.insert(key);
    }
    const QHash<QString, QString> pics = PicturesOf();
    auto it = pics.constFind(key);
    if (it == pics.constEnd()) return;
    uint8_t flags = 0;
    QString name = Clean(*it, 0, &flags), ext;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && dot + 1 < name.size()) {
      ext = name.mid(dot + 1);
      name.truncate(dot);
    }
    const QString k = Clean(key, 0, &flags);
    if (FChange) Line(Main, {QStringLiteral("G"), QStringLiteral("L"), k});
    Line(Main, {QStringLiteral("G"), QStringLiteral("N"), k, QString(), QString(), name, ext});
  }
  const QHash<QString, QString>& PicturesOf() {
    if (!FPicsLoaded) {
      FPics = C.Bilder();
      FPicsLoaded = true;
    }
    return FPics;
  }

  /// Goods groups: main groups, then groups without a main group, then the others, each sorted.
  void WriteGroups(const QSet<QString>* onlyMain, const QSet<QString>* onlyGroup,
                   const TDnCatalog* old) {
    const QHash<QString, QString> hwg = C.HWGNames(), wg = C.WGNames();
    QHash<QString, QString> oldHwg, oldWg;
    if (old) {
      oldHwg = old->HWGNames();
      oldWg = old->WGNames();
    }
    QStringList mains = hwg.keys(), groups = wg.keys();
    std::sort(mains.begin(), mains.end());
    std::sort(groups.begin(), groups.end(), [](const QString& x, const QString& y) {
      const bool ax = x.startsWith(u'|'), ay = y.startsWith(u'|');
      return ax != ay ? ax : x < y;
    });
    uint8_t flags = 0;
    for (const QString& m : mains) {
      if (onlyMain && !onlyMain->contains(m)) continue;
      if (old && oldHwg.contains(m) && oldHwg.value(m) == hwg.value(m)) continue;
      const QString name = Clean(hwg.value(m), 0, &flags), key = Clean(m, 0, &flags);
      if (Dn5())
        Line(Groups, {QStringLiteral("S"), key, QString(), name});
      else
        Line(Groups, {QStringLiteral("S"), QStringLiteral("N"), key, name, QString(), QString()});
    }
    for (const QString& g : groups) {
      if (onlyGroup && !onlyGroup->contains(g)) continue;
      if (old && oldWg.contains(g) && oldWg.value(g) == wg.value(g)) continue;
      const qsizetype bar = g.indexOf(u'|');
      const QString main = Clean(g.left(bar), 0, &flags), sub = Clean(g.mid(bar + 1), 0, &flags);
      if (sub.isEmpty()) continue;
      const QString name = Clean(wg.value(g), 0, &flags);
      if (Dn5())
        Line(Groups, {QStringLiteral("S"), main, sub, name});
      else
        Line(Groups, {QStringLiteral("S"), QStringLiteral("N"), main, QString(), sub, name});
    }
  }

  void WriteDiscountGroups(const QSet<QString>* only, const TDnCatalog* old) {
    const QHash<QString, TDnRabatt> rab = C.RabattGroups();
    QHash<QString, TDnRabatt> oldRab;
    if (old) oldRab = old->RabattGroups();
    QStringList keys = rab.keys();
    std::sort(keys.begin(), keys.end());
    uint8_t flags = 0;
    for (const QString& k : keys) {
      if (only && !only->contains(k)) continue;
      const TDnRabatt& r = rab[k];
      if (old && oldRab.contains(k)) {
        const TDnRabatt& o = oldRab[k];
        if (o.Kz == r.Kz && o.Wert == r.Wert && o.Text == r.Text) continue;
      }
      QStringList f{QStringLiteral("R")};
      if (!Dn5()) f << QStringLiteral("N");
      f << Clean(k, 0, &flags) << QString::number(r.Kz) << RabattValue(r)
        << Clean(r.Text, 0, &flags);
      Line(Discounts, f);
    }
  }

  static QString RabattValue(const TDnRabatt& r) {
    return ScaledNumber(r.Wert, r.Kz == 2 ? 1000 : 100);
  }

  // --- articles --------------------------------------------------------------------------

  /// The price records of \a a in the order that leaves the reader with its prices, its last
  /// price kind and its price hint.
  std::vector<TPriceOp> PriceOps(const TDnArticle& a, bool discounts) const {
    std::vector<TPriceOp> ops;
    const QString hint = C.Str(a.PreisHinweis);
    const int netKind = hint == u"Werkspreis"                       ? 3
                        : hint == u"Preis auf Anfrage (Richtpreis)" ? 9
                                                                    : 2;
    const TPriceOp list{1, true, a.Listenpreis, discounts};
    const TPriceOp net{netKind, true, a.Nettopreis, false};
    if (a.HasListe && a.HasNetto) {
      if (a.LastPK == 2) {
        ops.push_back(list);
        ops.push_back(net);
      } else {
        ops.push_back(net);
        ops.push_back(list);
      }
    } else if (a.HasListe) {
      ops.push_back(list);
    } else if (a.HasNetto) {
      ops.push_back(net);
    }
    if (discounts && !a.HasListe) ops.insert(ops.begin(), TPriceOp{1, true, 0, true});
    if (a.HasUVP) ops.push_back(TPriceOp{4, true, a.UVP, false});
    if (hint == u"Preis auf Anfrage") ops.push_back(TPriceOp{9, false, 0, false});
    return ops;
  }

  /// The price of \a op in cents, noted under \a col when it had to be rounded.
  TField Price(const TPriceOp& op, TDnCol col) {
    if (!op.HasValue) return TField();
    bool rounded = false;
    const qint64 cents = CentsOf(op.Value, &rounded);
    if (rounded) Note(col, CheckReasonRounded());
    return Number(cents);
  }
  static TDnCol PriceCol(const TPriceOp& op) {
    return op.Kind == 4   ? TDnCol::dcUVP
           : op.Kind == 1 ? TDnCol::dcListenpreis
                          : TDnCol::dcNettopreis;
  }

  void PriceRecord(const TDnArticle& a, QStringView nr, const TPriceOp& op) {
    TField f[12];
    size_t n = 0;
    f[n++] = QStringView(u"P");
    if (!Dn5()) f[n++] = QStringView(u"A");
    f[n++] = nr;
    f[n++] = Number(op.Kind);
    if (Dn5()) f[n++] = Number(a.PE);
    f[n++] = Price(op, PriceCol(op));
    if (Dn5()) f[n++] = TField();
    const std::vector<TDnRabatt> rab = op.Discounts ? C.ArtRabatt(a) : std::vector<TDnRabatt>();
    QString values[3];
    for (size_t i = 0; i < 3; ++i) {
      if (i < rab.size()) {
        f[n++] = Number(rab[i].Kz);
        values[i] = RabattValue(rab[i]);
        f[n++] = values[i];
      } else {
        f[n++] = TField();
        f[n++] = TField();
      }
    }
    LineOf(Prices, f, n);
  }

  /// Writes article \a a; \a old, in a change delivery, is the article as the old delivery has
  /// it (null for a new one), and \a reset asks for a delete record first.
  void Article(const TDnArticle& a, const TDnArticle* old, bool reset) {
    // The number is kept in a string of the writer's own: every record of the article names it.
    FNr.truncate(0);
    C.Pool().Visit(a.ArtNr, [this](auto text) { FNr.append(text); });
    const QStringView nr = FNr;
    FCurArt = &a;
    if (reset) Delete(nr);
    FChange = old != nullptr && !reset;
    // Only a block that had something done to it brings a note.
    if (FBlockNotes && (!a.LangtextKey.IsEmpty() || a.HasDLines)) {
      std::vector<std::pair<QString, bool>> blocks;
      ArticleBlocks(a, &blocks);
      for (const auto& [key, insert] : blocks) {
        const uint8_t flags = FBlockFlags.value(key, 0);
        NoteFlags(TDnCol::dcLangtext, flags);
        NoteFlags(TDnCol::dcGesamttext, flags);
      }
    }
    if (C.Format != V && !a.ME.IsEmpty()) {
      const QString me = C.Str(a.ME);
      if (UnitName(me, C.Format) != UnitName(me, V))
        Note(TDnCol::dcME, QStringLiteral("Mengeneinheit hei\u00DFt in %1 anders")
                               .arg(V == TDnFormat::dfDN4 ? QStringLiteral("DATANORM 4")
                                                          : QStringLiteral("DATANORM 5")));
    }
    // The unit and the short texts are made fit for their fields once; what was done to them
    // is noted for the columns made of them first, and for their own columns where they are
    // written.
    uint8_t meFlags = 0, kt1Flags = 0, kt2Flags = 0;
    const TField me = Put(a.ME, kMELen, &meFlags);
    TField kt1 = Put(a.Kurztext1, kKurztextLen, &kt1Flags);
    TField kt2 = Put(a.Kurztext2, kKurztextLen, &kt2Flags);
    // The unit's code is cut or replaced in its field: its name and the Staffeln's texts,
    // which name it, come back otherwise as well.
    NoteFlags(TDnCol::dcME, meFlags);
    if (a.StCount > 0) {
      NoteFlags(TDnCol::dcStaffelpreise, meFlags);
      NoteFlags(TDnCol::dcZuAbschlag, meFlags);
    }
    // The short text lines make the joined short text and begin the full description.
    NoteFlags(TDnCol::dcKurztext, kt1Flags | kt2Flags);
    NoteFlags(TDnCol::dcGesamttext, kt1Flags | kt2Flags);
    const bool discounts = a.RabCount > 0 || (FChange && old->RabCount > 0);
    std::vector<TPriceOp> ops = PriceOps(a, discounts);
    size_t next = 0;
    TPriceOp first{1, false, 0, false};
    if (!ops.empty() && !ops.front().Discounts) first = ops[next++];
    const QStringView flag = FChange ? QStringView(u"A") : QStringView(u"N");
    QString kt1Text, kt2Text;
    // Line 2 begins with a blank where the lines were not joined but would be without it. That
    // asks for a full first line and a second one, so only then are the lines looked at.
    if (!a.KtJoin && !a.Kurztext2.IsEmpty() && C.Pool().Size(a.Kurztext1) >= kKurztextLen) {
      kt1Text = Fld(C.Str(a.Kurztext1), kKurztextLen, TDnCol::dcKurztext1);
      kt2Text = Fld(C.Str(a.Kurztext2), kKurztextLen, TDnCol::dcKurztext2);
      if (NeedsKtJoin(kt1Text, kt2Text)) kt2Text.prepend(u' ');
      kt1 = kt1Text;
      kt2 = kt2Text;
    } else {
      kt1 = Noted(kt1, kt1Flags, a.Kurztext1.IsEmpty(), TDnCol::dcKurztext1);
      kt2 = Noted(kt2, kt2Flags, a.Kurztext2.IsEmpty(), TDnCol::dcKurztext2);
    }
    const TField priceText = Price(first, PriceCol(first));
    const TField kind = Number(first.Kind);
    if (Dn5()) {
      const TDnStr picture = !a.BildKey.IsEmpty() ? a.BildKey : a.Anbindung;
      Line(Main, {QStringView(u"A"),
                  flag,
                  nr,
                  kt1,
                  kt2,
                  Noted(me, meFlags, a.ME.IsEmpty(), TDnCol::dcMECode),
                  kind,
                  Number(a.PE),
                  priceText,
                  Fld(a.RabGr, kRabGrLen, TDnCol::dcRabGr),
                  Fld(a.HWG, 0, TDnCol::dcHWG),
                  Fld(a.WG, 0, TDnCol::dcWG),
                  Fld(a.Matchcode, 0, TDnCol::dcMatchcode),
                  Fld(a.AltKurz, 0, TDnCol::dcAltKurz),
                  Fld(a.AltArtNr, 0, TDnCol::dcAltArtNr),
                  Fld(a.Hersteller, 0, TDnCol::dcHersteller),
                  Fld(a.HerstArtNr, 0, TDnCol::dcHerstArtNr),
                  Fld(a.HerstTyp, 0, TDnCol::dcHerstTyp),
                  Fld(a.EAN, EanLen(V), TDnCol::dcEAN),
                  Fld(picture, 0, TDnCol::dcAnbindung),
                  Fld(a.VPE, 0, TDnCol::dcVPE),
                  Fld(a.Katalogseite, 0, TDnCol::dcKatalogseite),
                  Fld(a.Textkz, kTextkzLen, TDnCol::dcTextkz),
                  Fld(a.LangtextKey, 0, TDnCol::dcLangtextNr),
                  Fld(a.Kostenart, 0, TDnCol::dcKostenart),
                  StockField(a.Lager),
                  Fld(a.RefKurz, 0, TDnCol::dcRefKurz),
                  Fld(a.RefArtNr, 0, TDnCol::dcRefArtNr)});
      if (!a.BildKey.IsEmpty()) {
        // Without a picture key the field holds the Anbindung itself.
        const QString key = C.Str(a.BildKey);
        if (C.Str(a.Anbindung) != key) Note(TDnCol::dcAnbindung, CheckReasonNoField());
        Picture(key);
      } else if (!a.Anbindung.IsEmpty() && (!FPicturesPlanned || FPictureFirst)) {
        Picture(C.Str(a.Anbindung));
      }
    } else {
      Line(Main, {QStringView(u"A"), flag, nr, Fld(a.Textkz, kTextkzLen, TDnCol::dcTextkz), kt1,
                  kt2, kind, Number(PriceUnitCode4(a.PE)),
                  Noted(me, meFlags, a.ME.IsEmpty(), TDnCol::dcMECode), priceText,
                  Fld(a.RabGr, kRabGrLen, TDnCol::dcRabGr), Fld(a.HWG, 0, TDnCol::dcHWG),
                  Fld(a.LangtextKey, 0, TDnCol::dcLangtextNr)});
      const TDnStr anb = !a.Anbindung.IsEmpty() ? a.Anbindung : a.BildKey;
      const std::array<QString, 3> metall = Metall4(a);
      const bool bFields = FChange || a.HasMetall || !a.Matchcode.IsEmpty() ||
                           !a.AltArtNr.IsEmpty() || !a.Katalogseite.IsEmpty() || !a.EAN.IsEmpty() ||
                           !anb.IsEmpty() || !a.WG.IsEmpty() || !a.Kostenart.IsEmpty() ||
                           !a.VPE.IsEmpty() || !a.RefKurz.IsEmpty() || !a.RefArtNr.IsEmpty();
      if (bFields)
        Line(Main, {QStringView(u"B"), flag, nr, Fld(a.Matchcode, 0, TDnCol::dcMatchcode),
                    Fld(a.AltArtNr, 0, TDnCol::dcAltArtNr),
                    Fld(a.Katalogseite, 0, TDnCol::dcKatalogseite), metall[0], metall[1], metall[2],
                    Fld(a.EAN, EanLen(V), TDnCol::dcEAN), Fld(anb, 0, TDnCol::dcAnbindung),
                    Fld(a.WG, 0, TDnCol::dcWG), Fld(a.Kostenart, 0, TDnCol::dcKostenart),
                    Fld(a.VPE, 0, TDnCol::dcVPE), Fld(a.RefKurz, 0, TDnCol::dcRefKurz),
                    Fld(a.RefArtNr, 0, TDnCol::dcRefArtNr)});
      // What version 4 has no field for.
      for (TDnCol c : {TDnCol::dcHersteller, TDnCol::dcHerstArtNr, TDnCol::dcHerstTyp,
                       TDnCol::dcAltKurz, TDnCol::dcLager})
        if (!(a.*ColumnDef(c).Field).IsEmpty()) Note(c, CheckReasonNoField());
      if (!a.BildKey.IsEmpty() && C.BildName(a) != C.Str(a.BildKey))
        Note(TDnCol::dcBild, CheckReasonNoField());
      if (!a.RefArtNr.IsEmpty() && C.Str(a.RefArtNr) == C.Str(a.EAN))
        Note(TDnCol::dcRefArtNr, CheckReasonNoField());
      if (a.StCount > 0) {
        Note(TDnCol::dcStaffelpreise, CheckReasonNoField());
        Note(TDnCol::dcZuAbschlag, CheckReasonNoField());
      }
    }
    for (; next < ops.size(); ++next) PriceRecord(a, nr, ops[next]);
    OwnLines(a, nr, old != nullptr && !reset && old->HasDLines);
    if (Dn5()) {
      Staffeln(a, nr, old != nullptr && !reset && old->StCount > 0);
      Metall5(a, nr, old != nullptr && !reset && old->HasMetall);
    }
    ++D.Written;
    D.Articles.push_back(&a);
    FChange = false;
    FCurArt = nullptr;
  }

  /// The Lager field of version 5 as Fld writes it: "1" for a stock article, "2" for an article
  /// to order, any other \a lager as it is.
  TField StockField(TDnStr lager) {
    // The codes fit any field as they are: Fld would note nothing for them.
    if (C.Pool().Equals(lager, u"Lagerartikel")) return QStringView(u"1");
    if (C.Pool().Equals(lager, u"Bestellartikel")) return QStringView(u"2");
    return Fld(lager, 0, TDnCol::dcLager);
  }

  void OwnLines(const TDnArticle& a, QStringView nr, bool clear) {
    if (clear) Line(Main, {QStringView(u"D"), QStringView(u"L"), nr});
    if (!a.HasDLines) return;
    const std::vector<TDnDEntry> lines = C.DLines(a);
    uint8_t flags = 0;
    auto kz = [](const TDnDEntry& e) { return QStringView(&e.Kz, 1); };
    if (Dn5()) {
      for (const TDnDEntry& e : lines)
        Line(Main, {QStringView(u"D"), QStringView(u"N"), nr, Number(e.No), kz(e),
                    Put(e.Text, 0, &flags), Put(e.Key, 0, &flags)});
    } else {
      for (size_t i = 0; i < lines.size(); i += 2) {
        TField f[11] = {QStringView(u"D"),
                        QStringView(u"N"),
                        nr,
                        Number(lines[i].No),
                        kz(lines[i]),
                        Put(lines[i].Key, 0, &flags),
                        Put(lines[i].Text, kTextLineLen4, &flags)};
        if (i + 1 < lines.size()) {
          f[7] = Number(lines[i + 1].No);
          f[8] = kz(lines[i + 1]);
          f[9] = Put(lines[i + 1].Key, 0, &flags);
          f[10] = Put(lines[i + 1].Text, kTextLineLen4, &flags);
        }
        LineOf(Main, f, 11);
      }
    }
    NoteFlags(TDnCol::dcLangtext, flags);
    NoteFlags(TDnCol::dcGesamttext, flags);
  }

  void Staffeln(const TDnArticle& a, QStringView nr, bool clear) {
    if (clear) Line(Main, {QStringView(u"Z"), QStringView(u"L"), nr, TField()});
    if (a.StCount == 0) return;
    for (const TDnStaffel& s : C.Staffeln(a)) {
      const TDnCol col = s.Art == 1 ? TDnCol::dcStaffelpreise : TDnCol::dcZuAbschlag;
      uint8_t flags = 0;
      bool rounded = false;
      const qint64 wert = CentsOf(s.Wert, &rounded);
      if (rounded) flags |= kFlagRounded;
      Line(Main, {QStringView(u"Z"), QStringView(u"N"), nr, Number(s.Nr), QStringView(u"1"),
                  Put(s.Kurztext, &flags), Put(s.Langtext, &flags), Number(s.Art),
                  s.Abschlag ? QStringView(u"-") : QStringView(u"+"), Number(s.Basis), Number(s.PE),
                  Number(wert), TField(), TField(), QuantityField(s.Ab),
                  s.Bis > 0 ? QuantityField(s.Bis) : TField()});
      NoteFlags(col, flags);
    }
  }

  /// Version 4's B fields 7 to 9: the weight code ("1" for 100 units, "2" for 1,000), the base
  /// in € per 100 kg and the weight in kg with two implied decimals. Without metal the fields
  /// stay empty, or say "0" where a change record must clear what the article had.
  std::array<QString, 3> Metall4(const TDnArticle& a) {
    TDnMetall m;
    if (!a.HasMetall || !C.Metall(a, &m))
      return {FChange ? QStringLiteral("0") : QString(), QString(), QString()};
    // Version 4 names no metal: it reads back as copper.
    if (m.Name != MetallName(u"")) {
      Note(TDnCol::dcMetallzuschlag, CheckReasonNoField());
      Note(TDnCol::dcVK, CheckReasonNoField());
    }
    const int32_t menge = m.Menge >= 1000 ? 1000 : 100;
    bool rounded = false;
    const QString weight = Cents(m.Gewicht * menge / std::max(m.Menge, 1), &rounded);
    if (rounded) {
      Note(TDnCol::dcMetallgewicht, CheckReasonRounded());
      Note(TDnCol::dcMetallzuschlag, CheckReasonRounded());
      Note(TDnCol::dcVK, CheckReasonRounded());
    }
    return {menge == 100 ? QStringLiteral("1") : QStringLiteral("2"), Quantity(m.Basis), weight};
  }

  /// Version 5's metal as a Z record of form 3 (metal, price flag, price unit, base, the kg
  /// the base is for, weight with two implied decimals, the units the weight is for); a
  /// delete of form 3 where a change record must clear the metal the article had.
  void Metall5(const TDnArticle& a, QStringView nr, bool clear) {
    TDnMetall m;
    if (!a.HasMetall || !C.Metall(a, &m)) {
      if (clear)
        Line(Main, {QStringView(u"Z"), QStringView(u"L"), nr, TField(), QStringView(u"3")});
      return;
    }
    uint8_t flags = 0;
    const QString code = Clean(MetallCode(m.Name), 0, &flags);
    NoteFlags(TDnCol::dcMetallzuschlag, flags);
    bool rounded = false;
    const qint64 weight = CentsOf(m.Gewicht, &rounded);
    if (rounded) Note(TDnCol::dcMetallgewicht, CheckReasonRounded());
    const QString basis = Quantity(m.Basis);
    Line(Main, {QStringView(u"Z"), QStringView(u"N"), nr, QStringView(u"01"), QStringView(u"3"),
                code, QStringView(u"1"), QStringView(u"1"), basis, QStringView(u"100"),
                Number(weight), Number(m.Menge)});
  }

  void Delete(QStringView nr) {
    if (Dn5())
      Line(Main, {QStringView(u"B"), QStringView(u"L"), nr});
    else
      Line(Main, {QStringView(u"A"), QStringView(u"L"), nr});
  }

  void SetBlockChange(bool change) { FBlockChange = change; }
  void BlockFlagMode() { FChange = FBlockChange; }
  void EndBlockFlagMode() { FChange = false; }

  /// Whether \a f holds more than its header.
  static bool HasRecords(const TFile& f) { return f.Lines > 1; }

  /// Ends the files other than the main file; those with records and without a sink go into
  /// *\a files with their bytes, those with a sink hand on their last piece.
  void CloseOthers(std::vector<TDnDeliveryFile>* files) {
    for (TFile* f : {&Groups, &Discounts, &Prices}) {
      if (!HasRecords(*f)) continue;
      End(*f);
      if (f->Sink)
        f->Flush();
      else
        files->push_back(TDnDeliveryFile{f->Name, std::move(f->Data)});
      f->Data = QByteArray();
    }
  }

  TFile Main, Prices, Groups, Discounts;

 private:
  TDnCatalog& C;
  TDnFormat V;
  TDnCodepage Cp;
  TDnDelivery& D;
  const TDnArticle* FCurArt = nullptr;
  bool FChange = false;
  bool FBlockChange = false;
  QSet<QString> FBlocksDone;
  QSet<QString> FPicturesDone;
  QHash<QString, uint8_t> FBlockFlags;
  bool FBlockNotes = false;  ///< whether a block of FBlockFlags has a flag
  QHash<QString, QString> FPics;
  bool FPicsLoaded = false;
  char FByte[256];       ///< the byte of each character below 256 in the code page
  bool FEncodable[256];  ///< whether the code page has it
  bool FPicturesPlanned = false;
  bool FPictureFirst = false;
  bool FPlain[256];        ///< whether Clean leaves the character as it is (see PutPlain)
  bool FAsciiSame = true;  ///< whether each ASCII character but a separator is plain as its byte
  std::deque<QString> FScratch;  ///< the fields of the record being made (see Scratch)
  size_t FScratchNext = 0;
  TDnByteBuf FFieldBytes;  ///< the encoded fields of the record being made (see PutPlain)
  QString FNr;             ///< the number of the article being written
};

void Progress(const TDnExportRun& run, qint64 done, qint64 total) {
  if (run.Cancel && run.Cancel->load(std::memory_order_relaxed)) throw TDnCancelled();
  if (run.Progress) run.Progress(done, total);
}

/// Text blocks first, so that the reasons they bring are known when their articles are written.
void WriteBlocks(TWriter& w, TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                 bool whole) {
  if (whole) {
    for (bool insert : {false, true}) {
      QStringList keys = cat.Blocks(insert).keys();
      std::sort(keys.begin(), keys.end());
      for (const QString& k : keys) w.Block(k, insert);
    }
    return;
  }
  std::vector<std::pair<QString, bool>> blocks;
  for (const TDnArticle* a : articles) {
    blocks.clear();
    w.ArticleBlocks(*a, &blocks);
    for (const auto& [key, insert] : blocks) w.Block(key, insert);
  }
}

bool SameBlock(const TDnCatalog& o, const TDnCatalog& n, const QString& key, bool insert) {
  auto io = o.Blocks(insert).constFind(key);
  auto in = n.Blocks(insert).constFind(key);
  const bool ho = io != o.Blocks(insert).constEnd(), hn = in != n.Blocks(insert).constEnd();
  if (ho != hn) return false;
  if (!ho) return true;
  if (io->size() != in->size()) return false;
  for (size_t i = 0; i < io->size(); ++i)
    if ((*io)[i].No != (*in)[i].No || o.Str((*io)[i].Text) != n.Str((*in)[i].Text)) return false;
  return true;
}

QString Cell(TDnCatalog& cat, const TDnArticle& a, TDnCol c) {
  return CellValue(cat, a, c, kNumFmtInvariant, false, TLangtextMode::lmLineBreaks);
}

/// Whether every column of \a o (in \a oc) equals that of \a n (in \a nc).
bool SameArticle(TDnCatalog& oc, const TDnArticle& o, TDnCatalog& nc, const TDnArticle& n) {
  for (int i = 0; i < kDnColCount; ++i)
    if (Cell(oc, o, TDnCol(i)) != Cell(nc, n, TDnCol(i))) return false;
  return true;
}

/// Whether a change record cannot bring \a o to \a n: the reader keeps a price, a price hint or
/// a picture that the new article no longer has.
bool NeedsReset(const TDnCatalog& oc, const TDnArticle& o, const TDnCatalog& nc,
                const TDnArticle& n, TDnFormat v) {
  if ((o.HasListe && !n.HasListe) || (o.HasNetto && !n.HasNetto) || (o.HasUVP && !n.HasUVP))
    return true;
  if (!o.PreisHinweis.IsEmpty() && n.PreisHinweis.IsEmpty() && !n.HasListe && !n.HasNetto)
    return true;
  if (v == TDnFormat::dfDN4 && !o.BildKey.IsEmpty() && oc.Str(o.BildKey) != nc.Str(n.BildKey))
    return true;
  return false;
}

/// The key of column \a c, made once and shared by every row that names it.
const QString& SharedColumnKey(TDnCol c) {
  static const std::vector<QString> keys = [] {
    std::vector<QString> k;
    for (int i = 0; i < kDnColCount; ++i) k.push_back(ColumnKey(TDnCol(i)));
    return k;
  }();
  return keys[size_t(c)];
}

/// A set of columns, by their place in TDnCol.
using TColSet = std::bitset<kDnColCount>;

/// Compares article \a a, at \a pos of the delivery \a d, with \a b read back: the columns
/// in \a only, or all when it is null. A column left out must be known to be equal.
void CompareArticle(TDnCatalog& cat, const TDnArticle& a, size_t pos, TDnCatalog& back,
                    const TDnArticle& b, const TDnDelivery& d, TDnCheckReport* rows,
                    const TColSet* only = nullptr) {
  const QString nr = cat.Str(a.ArtNr);
  // The quote and markups are the office's, not the delivery's: the same on both sides.
  back.Kalkulation = cat.Kalkulation;
  for (int i = 0; i < kDnColCount; ++i) {
    if (only && !only->test(size_t(i))) continue;
    const TDnCol c = TDnCol(i);
    const QString before = Cell(cat, a, c), after = Cell(back, b, c);
    if (before == after) continue;
    QString reason = d.NoteFor(pos, c);
    if (reason.isEmpty()) reason = CheckReasonDiffers();
    rows->Add(nr, SharedColumnKey(c), reason, before, after);
  }
}

void CompareGroups(TDnCatalog& cat, TDnCatalog& back, TDnCheckReport* rows) {
  auto names = [&](const QHash<QString, QString>& x, const QHash<QString, QString>& y,
                   const QString& what, bool presence) {
    QSet<QString> keys;
    for (auto it = x.begin(); it != x.end(); ++it) keys.insert(it.key());
    for (auto it = y.begin(); it != y.end(); ++it) keys.insert(it.key());
    QStringList sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QString& k : sorted) {
      const bool same = presence ? x.contains(k) == y.contains(k) && x.value(k) == y.value(k)
                                 : x.value(k) == y.value(k);
      if (!same)
        rows->push_back(TDnCheckRow{QString(), what, CheckReasonDiffers(),
                                    k + QStringLiteral(": ") + x.value(k),
                                    k + QStringLiteral(": ") + y.value(k)});
    }
  };
  names(cat.HWGNames(), back.HWGNames(), QStringLiteral("Hauptwarengruppen"), false);
  names(cat.WGNames(), back.WGNames(), QStringLiteral("Warengruppen"), true);
  const QHash<QString, TDnRabatt> r1 = cat.RabattGroups(), r2 = back.RabattGroups();
  auto text = [](const QHash<QString, TDnRabatt>& r, const QString& k) {
    auto it = r.constFind(k);
    if (it == r.constEnd()) return QString();
    return QStringLiteral("%1: %2 %3 %4")
        .arg(k, QString::number(it->Kz), QString::number(it->Wert, 'g', 12), it->Text);
  };
  QSet<QString> keys;
  for (auto it = r1.begin(); it != r1.end(); ++it) keys.insert(it.key());
  for (auto it = r2.begin(); it != r2.end(); ++it) keys.insert(it.key());
  QStringList sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  for (const QString& k : sorted)
    if (text(r1, k) != text(r2, k))
      rows->push_back(TDnCheckRow{QString(), QStringLiteral("Rabattgruppen"), CheckReasonDiffers(),
                                  text(r1, k), text(r2, k)});
}

/// Appends \a s to \a out as a CSV field: in quotes, its quotes doubled, where it holds a
/// separator, a quote or a line break.
void AppendCsvCell(QString& out, QStringView s) {
  if (!s.contains(u';') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r')) {
    out += s;
    return;
  }
  out += u'"';
  for (QChar c : s) {
    if (c == u'"') out += u'"';
    out += c;
  }
  out += u'"';
}

// --- a delivery made step by step ---------------------------------------------------------

/// Articles written between two looks at progress and cancel.
constexpr size_t kStepArticles = 4096;

/// A delivery made in steps, so that its main file can go to the target piece by piece: each
/// step adds records to the main file, Next hands them on. The smaller files come with Close.
class TDeliveryMaker {
 public:
  TDeliveryMaker(TDnCatalog& cat, const TDnDatanormOptions& opt, TDnDelivery& d)
      : W(cat, opt, d), D(d) {}

  /// Plans the articles \a articles of \a cat, as WriteDelivery describes.
  void PlanArticles(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles, bool whole,
                    const TDnExportRun& run) {
    FFit.reserve(articles.size());
    for (const TDnArticle* a : articles) {
      // Nearly every number fits: only one that does not is made a string, for its reason.
      if (W.ArtNrFits(a->ArtNr)) {
        FFit.push_back(a);
        continue;
      }
      QString why;
      const QString nr = cat.Str(a->ArtNr);
      if (W.ArtNrFits(nr, &why)) {
        FFit.push_back(a);
      } else {
        ++D.Skipped;
        D.NotWritten.push_back(TDnCheckRow{nr, QStringLiteral("ArtNr"), why, nr, QString()});
      }
    }
    FSteps.emplace_back([this, &cat, whole] { WriteBlocks(W, cat, FFit, whole); });
    PlanPictures(cat);
    const size_t total = FFit.size();
    const size_t chunks = (total + kStepArticles - 1) / kStepArticles;
    for (size_t k = 0; k < chunks; ++k) {
      FSteps.emplace_back([this, &cat, &run, whole, k, chunks, total] {
        const size_t from = k * kStepArticles;
        Progress(run, qint64(from), qint64(total));
        // The blocks are written now, and with them what they bring to the notes.
        if (!FProto) StartArticles(chunks);
        TChunk c;
        if (FPipe)
          FPipe->Next(&c);
        else
          c = MakeChunk(k);
        TakeChunk(c);
        if (whole) return;
        const size_t to = std::min(total, from + kStepArticles);
        for (size_t i = from; i < to; ++i) {
          const TDnArticle* a = FFit[i];
          const QString hwg = cat.Str(a->HWG), wg = cat.Str(a->WG);
          FMains << hwg << wg;
          FGroups << hwg + QLatin1Char('|') + wg << QLatin1Char('|') + wg;
          FDiscounts << cat.Str(a->RabGr);
        }
      });
    }
    FSteps.emplace_back([this, &cat, &run, whole, total] {
      if (whole) {
        // Pictures no article names go along as well.
        QStringList keys = cat.Bilder().keys();
        std::sort(keys.begin(), keys.end());
        for (const QString& k : keys) W.Picture(k);
      }
      W.WriteGroups(whole ? nullptr : &FMains, whole ? nullptr : &FGroups, nullptr);
      W.WriteDiscountGroups(whole ? nullptr : &FDiscounts, nullptr);
      // Every article planned is written now, in this order: the list goes to the delivery
      // rather than a copy of it made piece by piece.
      D.Articles = std::move(FFit);
      FFit = {};
      Progress(run, qint64(total), qint64(total));
    });
  }

  /// Plans the changes from \a oldCat to \a newCat, as WriteChangeDelivery describes.
  void PlanChanges(TDnCatalog& oldCat, TDnCatalog& newCat, const TDnDatanormOptions& opt,
                   const TDnExportRun& run) {
    const qint64 total = newCat.Articles.size() + oldCat.Articles.size();
    qint64 done = 0;
    for (const TDnArticle& a : newCat.Articles) {
      if ((done++ & 4095) == 0) Progress(run, done, total);
      const QString nr = newCat.Str(a.ArtNr);
      QString why;
      if (!W.ArtNrFits(nr, &why)) {
        ++D.Skipped;
        D.NotWritten.push_back(TDnCheckRow{nr, QStringLiteral("ArtNr"), why, nr, QString()});
        continue;
      }
      const TDnArticle* o = oldCat.FindArticle(nr);
      if (o && SameArticle(oldCat, *o, newCat, a)) continue;
      FItems.push_back(TItem{&a, o, o && NeedsReset(oldCat, *o, newCat, a, opt.Version)});
    }
    // Blocks the written articles use and that the new delivery has otherwise than the old one
    // replace the old ones as a whole.
    FSteps.emplace_back([this, &oldCat, &newCat] {
      std::vector<std::pair<QString, bool>> blocks;
      for (const TItem& it : FItems) {
        blocks.clear();
        W.ArticleBlocks(*it.New, &blocks);
        for (const auto& [key, insert] : blocks) {
          if (SameBlock(oldCat, newCat, key, insert)) continue;
          W.SetBlockChange(true);
          W.BlockFlagMode();
          W.Block(key, insert);
          W.EndBlockFlagMode();
        }
      }
    });
    for (size_t from = 0; from < FItems.size(); from += kStepArticles) {
      FSteps.emplace_back([this, &run, from, done, total] {
        Progress(run, done, total);
        const size_t to = std::min(FItems.size(), from + kStepArticles);
        for (size_t i = from; i < to; ++i) {
          const TItem& it = FItems[i];
          W.Article(*it.New, it.Reset ? nullptr : it.Old, it.Reset);
        }
      });
    }
    FSteps.emplace_back([this, &oldCat, &newCat, &run, done, total] {
      qint64 at = done;
      for (const TDnArticle& a : oldCat.Articles) {
        if ((at++ & 4095) == 0) Progress(run, at, total);
        const QString nr = oldCat.Str(a.ArtNr);
        if (newCat.FindArticle(nr)) continue;
        QString why;
        if (!W.ArtNrFits(nr, &why)) continue;
        W.Delete(nr);
        ++D.Deleted;
      }
      W.WriteGroups(nullptr, nullptr, &oldCat);
      W.WriteDiscountGroups(nullptr, &oldCat);
      Progress(run, total, total);
    });
  }

  /// Runs the next step and moves the main file's new bytes to *\a piece; false once every
  /// step has run. The last piece ends with the main file's end record.
  bool Next(QByteArray* piece) {
    if (FStep >= FSteps.size()) return false;
    FSteps[FStep++]();
    if (FStep == FSteps.size()) W.End(W.Main);
    *piece = std::move(W.Main.Data);
    W.Main.Data = QByteArray();
    return true;
  }
  /// Once Next is through: the other files with records (see TWriter::CloseOthers).
  std::vector<TDnDeliveryFile> Close() {
    std::vector<TDnDeliveryFile> files;
    W.CloseOthers(&files);
    return files;
  }

  TWriter W;

 private:
  /// The records of kStepArticles articles, written on another thread.
  struct TChunk {
    TDnDelivery D;
    QByteArray Main, Prices;
    qint64 MainLines = 0, PriceLines = 0;
  };

  /// Which articles are the first to name their picture, whose record follows theirs; the
  /// main writer learns them all, for the pictures no article names.
  void PlanPictures(TDnCatalog& cat) {
    if (!W.Dn5()) return;
    FPictureFirst.assign(FFit.size(), false);
    QSet<QString> done;
    // Most keys were named before: each is looked up in a string of its own, and only a new
    // one is kept, as a copy.
    QString text;
    for (size_t i = 0; i < FFit.size(); ++i) {
      const TDnArticle& a = *FFit[i];
      const TDnStr key = !a.BildKey.IsEmpty() ? a.BildKey : a.Anbindung;
      if (key.IsEmpty()) continue;
      text.truncate(0);
      cat.Pool().Visit(key, [&text](auto view) { text.append(view); });
      if (done.contains(text)) continue;
      done.insert(text);
      FPictureFirst[i] = true;
    }
    W.SetPicturesDone(std::move(done));
  }

  /// Starts writing the articles' records, \a chunks pieces in all: on two threads, unless a
  /// single piece is not worth starting them.
  void StartArticles(size_t chunks) {
    FProto = std::make_unique<TWriter>(W, FProtoNotes);
    if (chunks > 1)
      FPipe = std::make_unique<TDnOrderedPipeline<TChunk>>(
          chunks, 2, 4, [this](size_t k) { return MakeChunk(k); });
  }

  TChunk MakeChunk(size_t k) {
    TChunk c;
    TWriter w(*FProto, c.D);
    const size_t from = k * kStepArticles, to = std::min(FFit.size(), from + kStepArticles);
    c.D.Articles.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
      if (!FPictureFirst.empty()) w.SetPictureFirst(FPictureFirst[i]);
      w.Article(*FFit[i], nullptr, false);
    }
    c.Main = std::move(w.Main.Data);
    c.Prices = std::move(w.Prices.Data);
    c.MainLines = w.Main.Lines;
    c.PriceLines = w.Prices.Lines;
    return c;
  }

  /// Adds chunk \a c to the delivery, as if its articles had been written here.
  void TakeChunk(TChunk& c) {
    // The main file's bytes were handed on before this step: the chunk's bytes become them.
    if (W.Main.Data.isEmpty())
      W.Main.Data = std::move(c.Main);
    else
      W.Main.Data += c.Main;
    W.Main.Lines += c.MainLines;
    W.Prices.Data += c.Prices;
    W.Prices.Lines += c.PriceLines;
    if (W.Prices.Sink && W.Prices.Data.size() >= kSinkPiece) W.Prices.Flush();
    D.Written += c.D.Written;
    // The chunk's articles are those planned next (FFit): the list goes to the delivery as a
    // whole once all are written.
    const size_t base = FTaken;
    FTaken += c.D.Articles.size();
    std::vector<uint16_t> reason(size_t(c.D.Reasons.size()));
    for (qsizetype i = 0; i < c.D.Reasons.size(); ++i) {
      qsizetype j = D.Reasons.indexOf(c.D.Reasons[i]);
      if (j < 0) {
        j = D.Reasons.size();
        D.Reasons << c.D.Reasons[i];
      }
      reason[size_t(i)] = uint16_t(j);
    }
    for (const TDnDelivery::TNote& n : c.D.Notes)
      D.Notes.push_back(TDnDelivery::TNote{uint32_t(base + n.Pos), n.Col, reason[n.Reason]});
  }

  struct TItem {
    const TDnArticle* New;
    const TDnArticle* Old;
    bool Reset;
  };
  TDnDelivery& D;
  std::vector<std::function<void()>> FSteps;
  size_t FStep = 0;
  std::vector<const TDnArticle*> FFit;
  size_t FTaken = 0;  ///< articles of chunks taken so far
  std::vector<TItem> FItems;
  QSet<QString> FMains, FGroups, FDiscounts;
  std::vector<bool> FPictureFirst;
  TDnDelivery FProtoNotes;  // notes of the prototype writer: none are made there
  std::unique_ptr<TWriter> FProto;
  // Last: its threads stop before anything they read goes.
  std::unique_ptr<TDnOrderedPipeline<TChunk>> FPipe;
};

/// The delivery of \a m in memory, its main file first.
void MakeInMemory(TDeliveryMaker& m, TDnDelivery& d) {
  QByteArray main, piece;
  while (m.Next(&piece)) main += piece;
  d.Files.push_back(TDnDeliveryFile{QStringLiteral("DATANORM.001"), std::move(main)});
  for (TDnDeliveryFile& f : m.Close()) d.Files.push_back(std::move(f));
}

// --- the target --------------------------------------------------------------------------

/// Where a delivery went: a ZIP archive or a folder, and the names of its files.
struct TSaved {
  QString Target;
  bool Zip = false;
  QStringList Names;
  QStringList Paths() const {
    if (Zip) return {Target};
    QStringList paths;
    for (const QString& n : Names) paths << QDir(Target).filePath(n);
    return paths;
  }
};

/// The folder \a target, created if missing.
QDir PrepareFolder(const QString& target) {
  if (target.isEmpty()) throw TDnError(QStringLiteral("Kein Ziel angegeben."));
  const QFileInfo fi(target);
  if (fi.exists() && !fi.isDir())
    throw TDnError(QStringLiteral("Das Ziel \u201E%1\u201C ist eine Datei, kein Ordner.")
                       .arg(QDir::toNativeSeparators(target)));
  if (!fi.exists() && !QDir().mkpath(target))
    throw TDnError(QStringLiteral("Der Ordner \u201E%1\u201C kann nicht angelegt werden.")
                       .arg(QDir::toNativeSeparators(target)));
  return QDir(target);
}

/// Removes the files of an earlier delivery in \a dir that this one, of the files \a names,
/// has no file for: they would be read along with it.
void RemoveStale(const QDir& dir, const QStringList& names) {
  QSet<QString> written;
  for (const QString& n : names) written.insert(n.toUpper());
  for (const QString& name : dir.entryList(QDir::Files)) {
    const QString upper = name.toUpper();
    if (written.contains(upper) || !IsDatanormExt(name)) continue;
    if (!upper.startsWith(u"DATANORM.") && !upper.startsWith(u"DATPREIS.")) continue;
    QFile::remove(dir.filePath(name));
  }
}

void CheckCancel(const TDnExportRun& run) {
  if (run.Cancel && run.Cancel->load(std::memory_order_relaxed)) throw TDnCancelled();
}

/// Makes the delivery of \a m straight into \a target: the main file goes on piece by piece
/// (into the ZIP archive's member, or into its file in the folder), so that it is never in
/// memory as a whole. Nothing at the target changes before every file is complete.
TSaved SaveStreamed(TDeliveryMaker& m, const QString& target, const TDnExportRun& run) {
  if (target.isEmpty()) throw TDnError(QStringLiteral("Kein Ziel angegeben."));
  TSaved s{target, IsZipTarget(target), {QStringLiteral("DATANORM.001")}};
  if (s.Zip) {
    TDnTargetFile file(target);
    file.SetCancel(run.Cancel);
    TDnZipWriter zip(file);
    TDnZipScratch scratch(target);
    scratch.Begin(time(nullptr), [&m](QByteArray* piece) { return m.Next(piece); });
    scratch.Finish();
    const std::vector<TDnDeliveryFile> others = m.Close();
    zip.AddCopy("DATANORM.001", scratch);
    for (const TDnDeliveryFile& f : others) {
      zip.AddDeflated(f.Name.toLatin1().constData(), f.Data);
      s.Names << f.Name;
    }
    CheckCancel(run);
    zip.Close();
    return s;
  }
  const QDir dir = PrepareFolder(target);
  TDnTargetFile mainFile(dir.filePath(s.Names.front()));
  mainFile.SetCancel(run.Cancel);
  TDnTargetFile prices(dir.filePath(m.W.Prices.Name));
  prices.SetCancel(run.Cancel);
  m.W.Prices.Sink = [&prices](const QByteArray& piece) {
    prices.Write(piece.constData(), piece.size());
  };
  QByteArray piece;
  while (m.Next(&piece)) mainFile.Write(piece.constData(), piece.size());
  const bool hasPrices = TWriter::HasRecords(m.W.Prices);
  const std::vector<TDnDeliveryFile> others = m.Close();
  std::vector<std::unique_ptr<TDnTargetFile>> small;
  for (const TDnDeliveryFile& f : others) {
    auto t = std::make_unique<TDnTargetFile>(dir.filePath(f.Name));
    t->SetCancel(run.Cancel);
    t->Write(f.Data.constData(), f.Data.size());
    small.push_back(std::move(t));
    s.Names << f.Name;
  }
  if (hasPrices) s.Names << m.W.Prices.Name;
  CheckCancel(run);
  mainFile.Commit();
  for (auto& t : small) t->Commit();
  if (hasPrices) prices.Commit();
  RemoveStale(dir, s.Names);
  return s;
}

// --- reading back piece by piece ------------------------------------------------------------

/// Reads up to a number of bytes into a buffer; 0 at the end.
using TReadFn = std::function<qint64(char* buf, qint64 max)>;

/// The lines of a file read piece by piece.
class TLines {
 public:
  explicit TLines(TReadFn read) : FRead(std::move(read)) {}
  /// The next line without its line end; the view lasts until the next call. False at the end.
  bool Next(QByteArrayView* line) {
    for (;;) {
      const qsizetype nl = FBuf.indexOf('\n', FPos);
      if (nl >= 0 || (FEof && FPos < FBuf.size())) {
        const qsizetype end = nl >= 0 ? nl : FBuf.size();
        qsizetype len = end - FPos;
        if (len > 0 && FBuf[FPos + len - 1] == '\r') --len;
        *line = QByteArrayView(FBuf.constData() + FPos, len);
        FPos = end + 1;
        return true;
      }
      if (FEof) return false;
      FBuf.remove(0, FPos);
      FPos = 0;
      const qsizetype had = FBuf.size();
      FBuf.resize(had + kPiece);
      const qint64 n = FRead(FBuf.data() + had, kPiece);
      FBuf.resize(had + qsizetype(n));
      FEof = n == 0;
    }
  }

 private:
  static constexpr qint64 kPiece = qint64(1) << 20;
  TReadFn FRead;
  QByteArray FBuf;
  qsizetype FPos = 0;
  bool FEof = false;
};

/// A file of the delivery at \a s, read piece by piece.
TReadFn OpenSaved(const TSaved& s, const QString& name) {
  if (s.Zip) {
    auto r = std::make_shared<TDnZipMemberReader>(s.Target, name);
    return [r](char* buf, qint64 max) { return r->Read(buf, max); };
  }
  const QString path = QDir(s.Target).filePath(name);
  auto f = std::make_shared<QFile>(path);
  if (!f->open(QIODevice::ReadOnly))
    throw TDnError(QStringLiteral("\u201E%1\u201C kann nicht wieder gelesen werden: %2")
                       .arg(QDir::toNativeSeparators(path), f->errorString()));
  return [f, path](char* buf, qint64 max) {
    const qint64 n = f->read(buf, max);
    if (n < 0)
      throw TDnError(QStringLiteral("\u201E%1\u201C kann nicht wieder gelesen werden: %2")
                         .arg(QDir::toNativeSeparators(path), f->errorString()));
    return n;
  };
}

/// A small file of the delivery at \a s as a whole; empty when the delivery has none of the name.
QByteArray ReadSavedWhole(const TSaved& s, const QString& name) {
  if (!s.Names.contains(name)) return {};
  TReadFn read = OpenSaved(s, name);
  QByteArray all;
  for (;;) {
    const qsizetype had = all.size();
    all.resize(had + (qsizetype(1) << 16));
    const qint64 n = read(all.data() + had, qint64(1) << 16);
    all.resize(had + qsizetype(n));
    if (n == 0) return all;
  }
}

/// Whether the texts \a a of \a x and \a b of \a y are equal, without copying them.
bool SameStr(const TDnCatalog& x, TDnStr a, const TDnCatalog& y, TDnStr b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
  if (x.Pool().Size(a) != y.Pool().Size(b)) return false;
  return x.Pool().Visit(a, [&](auto u) {
    return y.Pool().Visit(
        b, [&](auto v) { return QtPrivate::compareStrings(u, v, Qt::CaseSensitive) == 0; });
  });
}

/// The text fields of an article that the columns are made of.
constexpr TDnStr TDnArticle::*kTextFields[] = {
    &TDnArticle::ArtNr,       &TDnArticle::Kurztext1,    &TDnArticle::Kurztext2,
    &TDnArticle::Textkz,      &TDnArticle::ME,           &TDnArticle::PreisHinweis,
    &TDnArticle::RabGr,       &TDnArticle::HWG,          &TDnArticle::WG,
    &TDnArticle::LangtextKey, &TDnArticle::Matchcode,    &TDnArticle::AltKurz,
    &TDnArticle::AltArtNr,    &TDnArticle::Katalogseite, &TDnArticle::EAN,
    &TDnArticle::Anbindung,   &TDnArticle::Kostenart,    &TDnArticle::VPE,
    &TDnArticle::Lager,       &TDnArticle::RefKurz,      &TDnArticle::Hersteller,
    &TDnArticle::HerstArtNr,  &TDnArticle::HerstTyp,     &TDnArticle::RefArtNr,
    &TDnArticle::BildKey};

/// A quick test that an article came back as it was: every field the columns are made of is
/// equal, and so are the blocks, groups, discount group and picture it names. When it holds,
/// all 40 columns are equal; when not, the columns themselves are compared.
class TQuickSame {
 public:
  explicit TQuickSame(TDnCatalog& cat) : C(cat) {}

  bool Same(const TDnArticle& a, TDnCatalog& back, const TDnArticle& b) {
    for (TDnStr TDnArticle::*f : kTextFields)
      if (!SameStr(C, a.*f, back, b.*f)) return false;
    if (a.Listenpreis != b.Listenpreis || a.Nettopreis != b.Nettopreis || a.UVP != b.UVP ||
        a.PE != b.PE || a.RabCount != b.RabCount || a.LastPK != b.LastPK || a.KtJoin != b.KtJoin ||
        a.HasListe != b.HasListe || a.HasNetto != b.HasNetto || a.HasUVP != b.HasUVP ||
        a.HasDLines != b.HasDLines || a.StCount != b.StCount)
      return false;
    // Units and the currency come from the catalog: the Staffeln's texts name them.
    const bool unitsAlike = C.Format == back.Format;
    if (!unitsAlike &&
        !Looked(FUnits, a.ME.Bits(), 0, [&] { return C.Einheit(a) == back.Einheit(b); }))
      return false;
    if (a.StCount > 0 && (!unitsAlike || C.Waehrung != back.Waehrung)) return false;
    if (a.HasDLines && !SameLines(a, back, b)) return false;
    if (a.RabCount > 0) {
      const std::vector<TDnRabatt> x = C.ArtRabatt(a), y = back.ArtRabatt(b);
      for (size_t i = 0; i < x.size(); ++i)
        if (x[i].Kz != y[i].Kz || x[i].Wert != y[i].Wert) return false;
    }
    if (a.StCount > 0) {
      const std::vector<TDnStaffel> x = C.Staffeln(a), y = back.Staffeln(b);
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (x[i].Nr != y[i].Nr || x[i].Art != y[i].Art || x[i].Abschlag != y[i].Abschlag ||
            x[i].Basis != y[i].Basis || x[i].PE != y[i].PE || x[i].Wert != y[i].Wert ||
            x[i].Ab != y[i].Ab || x[i].Bis != y[i].Bis || x[i].Kurztext != y[i].Kurztext ||
            x[i].Langtext != y[i].Langtext)
          return false;
    }
    // What the groups, the picture and the discount group give depends only on their keys,
    // found equal above: each key is looked up once per catalog read back.
    if (!Looked(FGroups, a.HWG.Bits(), a.WG.Bits(),
                [&] { return C.HWGText(a) == back.HWGText(b) && C.WGText(a) == back.WGText(b); }))
      return false;
    if (!Looked(FPictures, a.BildKey.Bits(), 0, [&] { return C.BildName(a) == back.BildName(b); }))
      return false;
    if (!Looked(FDiscounts, a.RabGr.Bits(), 0, [&] { return SameDiscountGroup(a, back, b); }))
      return false;
    if (!a.LangtextKey.IsEmpty() && !SameBlocks(C.Str(a.LangtextKey), back)) return false;
    return true;
  }

  /// The columns whose cells may differ between \a a and \a b, for an article that Same
  /// found changed: a column is left out only where every input its cell is made of (see
  /// CellValue) is equal on both sides, so that comparing the rest reports exactly what
  /// comparing all would. Columns made of more than that are always in.
  TColSet MayDiffer(const TDnArticle& a, TDnCatalog& back, const TDnArticle& b) {
    auto same = [&](const TDnStr TDnArticle::*f) { return SameStr(C, a.*f, back, b.*f); };
    const bool kurz =
        same(&TDnArticle::Kurztext1) && same(&TDnArticle::Kurztext2) && a.KtJoin == b.KtJoin;
    // The Langtext is made of the block its key names and of the own lines with the blocks
    // they name; the Gesamttext looks up the key's block even when the key is empty.
    const bool lang = same(&TDnArticle::LangtextKey) && a.HasDLines == b.HasDLines &&
                      (!a.HasDLines || SameLines(a, back, b)) &&
                      SameBlocks(C.Str(a.LangtextKey), back);
    const bool discounts = a.RabCount == b.RabCount && SameDiscounts(a, back, b);
    TColSet cols;
    for (int i = 0; i < kDnColCount; ++i) {
      const TDnCol c = TDnCol(i);
      bool alike = false;
      if (const TDnStr TDnArticle::*f = ColumnDef(c).Field) {
        alike = same(f);
      } else {
        switch (c) {
          case TDnCol::dcKurztext:
            alike = kurz;
            break;
          case TDnCol::dcLangtext:
            alike = lang;
            break;
          case TDnCol::dcGesamttext:
            alike = lang && kurz && same(&TDnArticle::Textkz);
            break;
          case TDnCol::dcME:
            alike = same(&TDnArticle::ME) && C.Format == back.Format;
            break;
          case TDnCol::dcPE:
            alike = a.PE == b.PE;
            break;
          case TDnCol::dcListenpreis:
            alike = a.HasListe == b.HasListe && SameBits(a.Listenpreis, b.Listenpreis);
            break;
          case TDnCol::dcNettopreis:
            alike = a.HasNetto == b.HasNetto && SameBits(a.Nettopreis, b.Nettopreis);
            break;
          case TDnCol::dcUVP:
            alike = a.HasUVP == b.HasUVP && SameBits(a.UVP, b.UVP);
            break;
          case TDnCol::dcRabatt:
            alike = discounts;
            break;
          case TDnCol::dcEK:
            alike = discounts && a.HasListe == b.HasListe && a.HasNetto == b.HasNetto &&
                    a.LastPK == b.LastPK && SameBits(a.Listenpreis, b.Listenpreis) &&
                    SameBits(a.Nettopreis, b.Nettopreis);
            break;
          // What the groups, the picture and the discount group give depends on their keys and
          // the catalog's tables only, as in Same.
          case TDnCol::dcHWGText:
          case TDnCol::dcWGText:
            alike = same(&TDnArticle::HWG) && same(&TDnArticle::WG) &&
                    Looked(FGroups, a.HWG.Bits(), a.WG.Bits(), [&] {
                      return C.HWGText(a) == back.HWGText(b) && C.WGText(a) == back.WGText(b);
                    });
            break;
          case TDnCol::dcBild:
            alike = same(&TDnArticle::BildKey) && Looked(FPictures, a.BildKey.Bits(), 0, [&] {
                      return C.BildName(a) == back.BildName(b);
                    });
            break;
          case TDnCol::dcRabGrText:
            alike = same(&TDnArticle::RabGr) && Looked(FDiscounts, a.RabGr.Bits(), 0, [&] {
                      return SameDiscountGroup(a, back, b);
                    });
            break;
          default:
            break;  // Staffeln, metal and sales price: always compared
        }
      }
      if (!alike) cols.set(size_t(i));
    }
    return cols;
  }

  /// Forgets which blocks and keys were found equal: for another catalog read back.
  void Forget() {
    FBlocks.clear();
    FUnits.clear();
    FGroups.clear();
    FPictures.clear();
    FDiscounts.clear();
  }

 private:
  using TKeys = std::map<std::pair<uint64_t, uint64_t>, bool>;
  /// What \a same says for the key (\a k1, \a k2) of the catalog written from, asked once.
  template <typename F>
  static bool Looked(TKeys& keys, uint64_t k1, uint64_t k2, F&& same) {
    const auto key = std::make_pair(k1, k2);
    auto it = keys.find(key);
    if (it == keys.end()) it = keys.emplace(key, same()).first;
    return it->second;
  }

  /// Whether the discount group that \a a names is found on both sides with the same values.
  bool SameDiscountGroup(const TDnArticle& a, TDnCatalog& back, const TDnArticle& b) const {
    TDnRabatt x, y;
    return C.FindRabatt(a, &x) == back.FindRabatt(b, &y) && x.Kz == y.Kz && x.Wert == y.Wert &&
           x.Text == y.Text;
  }

  /// Whether two numbers are the same bits: then they are written the same, where == would
  /// take 0 and -0 as one.
  static bool SameBits(double x, double y) {
    return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
  }

  /// Whether the discounts that CellValue shows for both (Rabatte) are the same, for articles
  /// with as many own discounts.
  bool SameDiscounts(const TDnArticle& a, TDnCatalog& back, const TDnArticle& b) {
    auto alike = [](const TDnRabatt& x, const TDnRabatt& y) {
      return x.Kz == y.Kz && SameBits(x.Wert, y.Wert);
    };
    if (a.RabCount > 0) {
      const std::vector<TDnRabatt> x = C.ArtRabatt(a), y = back.ArtRabatt(b);
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!alike(x[i], y[i])) return false;
      return true;
    }
    if (!SameStr(C, a.RabGr, back, b.RabGr)) return false;
    TDnRabatt x, y;
    const bool hx = C.FindRabatt(a, &x), hy = back.FindRabatt(b, &y);
    return hx == hy && (!hx || alike(x, y));
  }

  bool SameLines(const TDnArticle& a, TDnCatalog& back, const TDnArticle& b) {
    const std::vector<TDnDEntry> x = C.DLines(a), y = back.DLines(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (x[i].No != y[i].No || x[i].Kz != y[i].Kz || !SameStr(C, x[i].Key, back, y[i].Key) ||
          !SameStr(C, x[i].Text, back, y[i].Text))
        return false;
      if ((x[i].Kz == u'E' || x[i].Kz == u'T') && !SameBlocks(C.Str(x[i].Key), back)) return false;
    }
    return true;
  }

  /// Whether the text block and the insert block \a key are equal in both catalogs.
  bool SameBlocks(const QString& key, TDnCatalog& back) {
    auto it = FBlocks.constFind(key);
    if (it != FBlocks.constEnd()) return *it;
    bool same = true;
    for (bool insert : {false, true}) {
      const auto& x = C.Blocks(insert);
      const auto& y = back.Blocks(insert);
      auto ix = x.constFind(key);
      auto iy = y.constFind(key);
      const bool hx = ix != x.constEnd() && !ix->empty(), hy = iy != y.constEnd() && !iy->empty();
      if (hx != hy) {
        same = false;
      } else if (hx) {
        same = same && ix->size() == iy->size();
        for (size_t i = 0; same && i < ix->size(); ++i)
          same = (*ix)[i].No == (*iy)[i].No && SameStr(C, (*ix)[i].Text, back, (*iy)[i].Text);
      }
    }
    FBlocks.insert(key, same);
    return same;
  }

  TDnCatalog& C;
  QHash<QString, bool> FBlocks;
  TKeys FUnits, FGroups, FPictures, FDiscounts;
};

/// The field \a n (from 0) of a record line, as bytes; empty when the line has fewer fields.
QByteArrayView RawField(QByteArrayView line, int n) {
  qsizetype from = 0;
  for (int i = 0; i < n; ++i) {
    from = line.indexOf(';', from);
    if (from < 0) return {};
    ++from;
  }
  qsizetype to = line.indexOf(';', from);
  if (to < 0) to = line.size();
  return line.sliced(from, to - from);
}

/// The lines that all articles may need (text blocks, pictures and the like) as they were read
/// so far, by the key they are filed under, so that a run takes only those its articles name.
/// The reading thread adds, the checking threads take; all under one lock.
class TSharedLines {
 public:
  explicit TSharedLines(TDnCodepage cp) : Cp(cp) {}

  /// Starts the record \a line (of kind \a kind); continuation lines go on with Append.
  void Start(char kind, QByteArrayView line) {
    std::lock_guard<std::mutex> lock(FMutex);
    // Text blocks, insert blocks and pictures name their key in the third field; the reader
    // takes it trimmed. Anything else goes along with every run.
    const int32_t i = int32_t(FStart.size());
    FStart.push_back(FData.size());
    FNext.push_back(-1);
    FData.append(line.data(), line.size());
    FData.append("\r\n");
    QString key;
    if (kind == 'T' || kind == 'E' || kind == 'G')
      key = DecodeBytes(RawField(line, 2), Cp).trimmed();
    if (key.isNull()) {
      FAlways.push_back(i);
      return;
    }
    TSlot& slot = FindSlot(key, true);
    if (slot.First < 0)
      slot.First = i;
    else
      FNext[size_t(slot.Last)] = i;
    slot.Last = i;
  }
  void Append(QByteArrayView line) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FStart.empty()) {
      FAlways.push_back(0);
      FStart.push_back(0);
      FNext.push_back(-1);
    }
    FData.append(line.data(), line.size());
    FData.append("\r\n");
  }
  qsizetype Count() {
    std::lock_guard<std::mutex> lock(FMutex);
    return qsizetype(FStart.size());
  }
  /// The first \a count lines kept that go with every run or are filed under one of \a keys,
  /// in the order they were read.
  QByteArray Select(const QSet<QString>& keys, qsizetype count) {
    std::lock_guard<std::mutex> lock(FMutex);
    std::vector<int32_t> pick;
    for (int32_t i : FAlways)
      if (i < count) pick.push_back(i);
    for (const QString& k : keys) {
      const TSlot& slot = FindSlot(k, false);
      for (int32_t i = slot.First; i >= 0; i = FNext[size_t(i)])
        if (i < count) pick.push_back(i);
    }
    std::sort(pick.begin(), pick.end());
    QByteArray out;
    for (int32_t i : pick) {
      const qsizetype from = FStart[size_t(i)];
      const qsizetype to = size_t(i) + 1 < FStart.size() ? FStart[size_t(i) + 1] : FData.size();
      out.append(FData.constData() + from, to - from);
    }
    return out;
  }

 private:
  /// A key and the first and last of its lines (chained through FNext).
  struct TSlot {
    uint32_t Hash = 0;
    uint32_t KeyLen = 0;
    qsizetype KeyAt = -1;  ///< in FKeys; -1 for a free slot
    int32_t First = -1;
    int32_t Last = -1;
  };

  /// The slot of \a key; a new one with \a add, else a free one when the key is unknown.
  TSlot& FindSlot(const QString& key, bool add) {
    if (add && 2 * (FKeyCount + 1) > FSlots.size()) Grow();
    if (FSlots.empty()) {
      static TSlot none;  // an unknown key: no lines (only asked for when nothing is added)
      return none;
    }
    const uint32_t hash = uint32_t(qHash(key));
    const size_t mask = FSlots.size() - 1;
    for (size_t h = hash & mask;; h = (h + 1) & mask) {
      TSlot& s = FSlots[h];
      if (s.KeyAt < 0) {
        if (!add) return s;
        s.Hash = hash;
        s.KeyAt = FKeys.size();
        s.KeyLen = uint32_t(key.size());
        FKeys += key;
        ++FKeyCount;
        return s;
      }
      if (s.Hash == hash && QStringView(FKeys).sliced(s.KeyAt, s.KeyLen) == key) return s;
    }
  }
  void Grow() {
    std::vector<TSlot> old(std::max<size_t>(64, FSlots.size() * 2));
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (const TSlot& s : old) {
      if (s.KeyAt < 0) continue;
      size_t h = s.Hash & mask;
      while (FSlots[h].KeyAt >= 0) h = (h + 1) & mask;
      FSlots[h] = s;
    }
  }

  TDnCodepage Cp;
  std::mutex FMutex;
  QByteArray FData;               ///< the lines one after another, each with its line end
  std::vector<qsizetype> FStart;  ///< where line i begins in FData
  std::vector<int32_t> FNext;     ///< the next line of the same key, -1 for none
  std::vector<int32_t> FAlways;   ///< the lines that go with every run
  QString FKeys;                  ///< the keys one after another
  std::vector<TSlot> FSlots;      ///< open addressing over the keys
  size_t FKeyCount = 0;
};

/// The keys of text blocks, insert blocks and pictures article \a a of \a cat names. The
/// articles of a run mostly name a few keys again and again: a handle in \a seen (one set per
/// catalog) is not looked up a second time.
void AddKeys(const TDnCatalog& cat, const TDnArticle& a, QSet<QString>* keys,
             std::unordered_set<uint64_t>* seen) {
  auto add = [&](TDnStr s) {
    if (!s.IsEmpty() && seen->insert(s.Bits()).second) keys->insert(cat.Str(s));
  };
  for (TDnStr s : {a.LangtextKey, a.BildKey, a.Anbindung}) add(s);
  if (!a.HasDLines) return;
  for (const TDnDEntry& e : cat.DLines(a)) add(e.Key);
}

/// Reads a delivery back in runs of articles, each into a catalog of its own that holds the
/// header, the run's article and price records, the groups and those blocks and pictures read
/// so far that its articles name, and compares every article with the one it was written from;
/// so the check never holds a second catalog as large as the one written. Runs are read and
/// compared on two threads while the reading thread cuts the next ones.
class TStreamCheck {
 public:
  TStreamCheck(TDnCatalog& cat, const TDnDelivery& d, const TDnDatanormOptions& opt,
               const TDnExportRun& run)
      : C(cat),
        D(d),
        Dn5(opt.Version == TDnFormat::dfDN5),
        Cp(opt.Codepage),
        Run(run),
        Shared(Cp) {}

  TDnCheckReport Check(TLines& main, TLines* prices, const QByteArray& groups,
                       const QByteArray& discounts, bool whole) {
    Prices = prices;
    Groups = groups;
    Discounts = discounts;
    // The columns of the catalog written from are read on two threads: no Langtext is cached
    // meanwhile.
    struct TSharedMode {
      TDnCatalog& Cat;
      bool Was;
      ~TSharedMode() { Cat.SetShared(Was); }
    } mode{C, C.IsShared()};
    C.SetShared(true);
    try {
      Read(main);
    } catch (...) {
      StopWorkers();
      throw;
    }
    StopWorkers();
    if (FError) std::rethrow_exception(FError);

    TDnCheckReport rows;
    for (const TDnCheckRow& r : D.NotWritten) rows.push_back(r);
    // Only the first article out of order is told.
    bool orderTold = false;
    for (TRunResult& r : Results) {
      size_t skip = size_t(-1);
      if (r.OrderRow >= 0) {
        if (orderTold) skip = size_t(r.OrderRow);
        orderTold = true;
      }
      rows.Append(r.Rows, skip);
      r.Rows = TDnCheckReport();
    }
    Results.clear();
    if (Dn5 && EndCount != Lines)
      rows.push_back(TDnCheckRow{QString(), QStringLiteral("Satzzahl"), CheckReasonDiffers(),
                                 QString::number(Lines),
                                 EndCount < 0 ? QString() : QString::number(EndCount)});
    if (whole && Last) CompareGroups(C, *Last, &rows);
    return rows;
  }

 private:
  static constexpr qsizetype kRunArticles = 4096;
  /// Runs cut but not yet taken by a checking thread.
  static constexpr size_t kQueued = 2;

  struct TRun {
    size_t Index = 0;
    qsizetype Base = 0;
    qsizetype Count = 0;
    QByteArray Lines;
    QByteArray PriceLines;
    qsizetype SharedCount = 0;
    bool Last = false;
  };
  struct TRunResult {
    TDnCheckReport Rows;
    qsizetype OrderRow = -1;  ///< the row about the order, if the run has one
  };

  void Read(TLines& main) {
    QByteArrayView line;
    if (Prices && Prices->Next(&line)) PriceHeader = line.toByteArray() + "\r\n";
    bool shared = true;
    TRun cur;
    while (main.Next(&line)) {
      if (++Lines == 1) {
        Header = line.toByteArray() + "\r\n";
        continue;
      }
      const char k = line.size() >= 2 && line[1] == ';' ? line[0] : 0;
      if (Dn5 && k == 'E') {
        const QList<QByteArray> f = line.toByteArray().split(';');
        bool ok = false;
        if (f.size() > 1) EndCount = f[1].trimmed().toLongLong(&ok);
        if (!ok) EndCount = -1;
        continue;
      }
      if (k != 0) {
        shared = k == 'T' || k == 'G' || k == 'S' || k == 'R' || (!Dn5 && k == 'E');
        if (k == 'A') {
          if (cur.Count == kRunArticles) Dispatch(cur, false);
          ++cur.Count;
          RunNumbers.insert(DecodeBytes(RawField(line, 2), Cp).trimmed());
        }
        if (shared) {
          Shared.Start(k, line);
          continue;
        }
      }
      if (shared) {
        Shared.Append(line);
        continue;
      }
      if (cur.Lines.isEmpty()) cur.Lines = Header;
      cur.Lines.append(line.data(), line.size());
      cur.Lines.append("\r\n");
    }
    Dispatch(cur, true);
  }

  /// The article number of a price record.
  QString PriceNr(QByteArrayView line) const {
    return DecodeBytes(RawField(line, Dn5 ? 1 : 2), Cp);
  }

  /// Hands run \a cur on to the checking threads and starts the next one in it.
  void Dispatch(TRun& cur, bool last) {
    CheckCancel(Run);
    TRun r;
    r.Index = NextIndex++;
    r.Base = NextBase;
    r.Count = cur.Count;
    r.Lines = std::move(cur.Lines);
    r.Last = last;
    r.SharedCount = Shared.Count();
    if (Prices) {
      QByteArray data = PriceHeader;
      for (;;) {
        if (!HavePending) {
          QByteArrayView line;
          if (!Prices->Next(&line)) break;
          Pending = line.toByteArray();
          HavePending = true;
        }
        if (!last && !RunNumbers.contains(PriceNr(Pending))) break;
        data += Pending;
        data += "\r\n";
        HavePending = false;
      }
      r.PriceLines = std::move(data);
    }
    RunNumbers.clear();
    NextBase += cur.Count;
    cur = TRun();
    if (FWorkers.empty()) {
      // A delivery of one run is checked here: starting threads is not worth it.
      if (last) {
        TQuickSame quick(C);
        Process(r, quick);
        return;
      }
      StartWorkers();
    }
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait(lock, [&] { return FQueue.size() < kQueued || FError; });
    if (FError) {
      const std::exception_ptr e = FError;
      lock.unlock();
      std::rethrow_exception(e);
    }
    if (Results.size() <= r.Index) Results.resize(r.Index + 1);
    FQueue.push_back(std::move(r));
    lock.unlock();
    FChanged.notify_all();
  }

  void StartWorkers() {
    for (int i = 0; i < 2; ++i) FWorkers.emplace_back([this] { Work(); });
  }
  void StopWorkers() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FDone = true;
    }
    FChanged.notify_all();
    for (std::thread& t : FWorkers) t.join();
    FWorkers.clear();
  }

  void Work() {
    TQuickSame quick(C);
    for (;;) {
      TRun r;
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [&] { return !FQueue.empty() || FDone || FError; });
        if (FError || FQueue.empty()) return;
        r = std::move(FQueue.front());
        FQueue.pop_front();
      }
      FChanged.notify_all();
      try {
        Process(r, quick);
      } catch (...) {
        {
          std::lock_guard<std::mutex> lock(FMutex);
          if (!FError) FError = std::current_exception();
        }
        FChanged.notify_all();
        return;
      }
    }
  }

  /// Reads run \a r back and compares it; the rows go to its place in Results.
  void Process(TRun& r, TQuickSame& quick) {
    TRunResult res;
    std::unique_ptr<TDnCatalog> back = ReadRun(r);
    quick.Forget();
    Compare(r, *back, quick, &res);
    std::lock_guard<std::mutex> lock(FMutex);
    if (Results.size() <= r.Index) Results.resize(r.Index + 1);
    Results[r.Index] = std::move(res);
    if (r.Last) Last = std::move(back);
  }

  std::unique_ptr<TDnCatalog> ReadRun(TRun& r) {
    auto back = std::make_unique<TDnCatalog>();
    // The run's lines begin with the header.
    back->ReadSource(QStringLiteral("DATANORM.001"), r.Lines.isEmpty() ? Header : r.Lines, {}, 0,
                     100, nullptr, Cp);
    r.Lines = QByteArray();
    // The blocks and pictures the run's articles name, as written and as read back.
    QSet<QString> keys;
    std::unordered_set<uint64_t> seen;
    for (qsizetype j = 0; j < r.Count && size_t(r.Base + j) < D.Articles.size(); ++j)
      AddKeys(C, *D.Articles[size_t(r.Base + j)], &keys, &seen);
    seen.clear();
    for (const TDnArticle& b : back->Articles) AddKeys(*back, b, &keys, &seen);
    const QByteArray shared = Shared.Select(keys, r.SharedCount);
    if (!shared.isEmpty())
      back->ReadSource(QStringLiteral("DATANORM.001"), Header + shared, {}, 0, 100, nullptr, Cp);
    if (!Groups.isEmpty())
      back->ReadSource(QStringLiteral("DATANORM.WRG"), Groups, {}, 0, 100, nullptr, Cp);
    if (!Discounts.isEmpty())
      back->ReadSource(QStringLiteral("DATANORM.RAB"), Discounts, {}, 0, 100, nullptr, Cp);
    if (Prices)
      back->ReadSource(QStringLiteral("DATPREIS.001"), r.PriceLines, {}, 0, 100, nullptr, Cp);
    r.PriceLines = QByteArray();
    back->FinishReading();
    return back;
  }

  void Compare(const TRun& r, TDnCatalog& back, TQuickSame& quick, TRunResult* res) {
    TDnCheckReport& rows = res->Rows;
    for (qsizetype j = 0; j < r.Count; ++j) {
      const size_t at = size_t(r.Base + j);
      if (at >= D.Articles.size()) break;
      const TDnArticle& a = *D.Articles[at];
      const TDnArticle* b = j < back.Articles.size() ? &back.Articles[j] : nullptr;
      if (!b || !SameStr(C, a.ArtNr, back, b->ArtNr)) {
        const QString nr = C.Str(a.ArtNr);
        if (b && res->OrderRow < 0) {
          res->OrderRow = qsizetype(rows.size());
          rows.Add(nr, u"Reihenfolge", CheckReasonDiffers(), QString::number(at + 1),
                   back.Str(b->ArtNr));
        }
        b = back.FindArticle(nr);
        if (!b) {
          rows.Add(nr, u"ArtNr", CheckReasonDiffers(), nr, {});
          continue;
        }
      }
      if (quick.Same(a, back, *b)) continue;
      const TColSet cols = quick.MayDiffer(a, back, *b);
      CompareArticle(C, a, at, back, *b, D, &rows, &cols);
    }
    // Articles read beyond those written: the count tells them.
    for (qsizetype j = r.Count; j < back.Articles.size(); ++j) {
      const QString nr = back.Str(back.Articles[j].ArtNr);
      rows.Add(nr, u"ArtNr", CheckReasonDiffers(), {}, nr);
    }
  }

  TDnCatalog& C;
  const TDnDelivery& D;
  bool Dn5;
  TDnCodepage Cp;
  const TDnExportRun& Run;
  TSharedLines Shared;
  TLines* Prices = nullptr;
  QByteArray Groups, Discounts, Header, PriceHeader, Pending;
  bool HavePending = false;
  QSet<QString> RunNumbers;
  qint64 Lines = 0, EndCount = -1;
  size_t NextIndex = 0;
  qsizetype NextBase = 0;

  std::mutex FMutex;
  std::condition_variable FChanged;
  std::deque<TRun> FQueue;
  bool FDone = false;
  std::exception_ptr FError;
  std::vector<std::thread> FWorkers;
  std::vector<TRunResult> Results;
  std::unique_ptr<TDnCatalog> Last;
};

/// Reads the delivery at \a s back and compares it with the articles it was written from.
TDnCheckReport CheckSaved(TDnCatalog& cat, const TDnDelivery& d, const TSaved& s, bool whole,
                          const TDnDatanormOptions& opt, const TDnExportRun& run) {
  TLines mainLines(OpenSaved(s, QStringLiteral("DATANORM.001")));
  std::optional<TLines> prices;
  if (s.Names.contains(QStringLiteral("DATPREIS.001")))
    prices.emplace(OpenSaved(s, QStringLiteral("DATPREIS.001")));
  TStreamCheck check(cat, d, opt, run);
  return check.Check(mainLines, prices ? &*prices : nullptr,
                     ReadSavedWhole(s, QStringLiteral("DATANORM.WRG")),
                     ReadSavedWhole(s, QStringLiteral("DATANORM.RAB")), whole);
}

}  // namespace

QString CheckReasonCut(int) { return QStringLiteral("gek\u00FCrzt auf die Feldl\u00E4nge"); }
QString CheckReasonCodepage(TDnCodepage cp) {
  return QStringLiteral("Zeichen fehlt in %1, ersetzt").arg(CodepageName(cp));
}
QString CheckReasonSeparator() {
  return QStringLiteral("Semikolon oder Zeilenumbruch im Wert ersetzt");
}
QString CheckReasonRounded() { return QStringLiteral("auf Cent gerundet"); }
QString CheckReasonNoField() { return QStringLiteral("DATANORM 4 hat kein Feld daf\u00FCr"); }
QString CheckReasonDiffers() { return QStringLiteral("anders wieder eingelesen"); }

TDnDelivery WriteDelivery(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                          bool whole, const TDnDatanormOptions& opt, const TDnExportRun& run) {
  TDnDelivery d;
  TDeliveryMaker m(cat, opt, d);
  m.PlanArticles(cat, articles, whole, run);
  MakeInMemory(m, d);
  return d;
}

TDnDelivery WriteChangeDelivery(TDnCatalog& oldCat, TDnCatalog& newCat,
                                const TDnDatanormOptions& opt, const TDnExportRun& run) {
  TDnDelivery d;
  TDeliveryMaker m(newCat, opt, d);
  m.PlanChanges(oldCat, newCat, opt, run);
  MakeInMemory(m, d);
  return d;
}

bool IsZipTarget(const QString& target) {
  return target.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

QStringList SaveDelivery(const TDnDelivery& d, const QString& target, const TDnExportRun& run) {
  if (target.isEmpty()) throw TDnError(QStringLiteral("Kein Ziel angegeben."));
  if (IsZipTarget(target)) {
    TDnTargetFile file(target);
    file.SetCancel(run.Cancel);
    TDnZipWriter zip(file);
    for (const TDnDeliveryFile& f : d.Files) zip.AddDeflated(f.Name.toLatin1().constData(), f.Data);
    CheckCancel(run);
    zip.Close();
    return {target};
  }
  const QDir dir = PrepareFolder(target);
  std::vector<std::unique_ptr<TDnTargetFile>> files;
  QStringList paths, names;
  for (const TDnDeliveryFile& f : d.Files) {
    const QString path = dir.filePath(f.Name);
    auto t = std::make_unique<TDnTargetFile>(path);
    t->SetCancel(run.Cancel);
    t->Write(f.Data.constData(), f.Data.size());
    files.push_back(std::move(t));
    paths << path;
    names << f.Name;
  }
  CheckCancel(run);
  for (auto& t : files) t->Commit();
  RemoveStale(dir, names);
  return paths;
}

TDnCheckReport CheckDelivery(TDnCatalog& cat, TDnCatalog& back, const TDnDelivery& d, bool whole,
                             TDnFormat version) {
  Q_UNUSED(version);
  TDnCheckReport rows;
  for (const TDnCheckRow& r : d.NotWritten) rows.push_back(r);
  for (size_t pos = 0; pos < d.Articles.size(); ++pos) {
    const TDnArticle* a = d.Articles[pos];
    const QString nr = cat.Str(a->ArtNr);
    const TDnArticle* b = back.FindArticle(nr);
    if (!b) {
      rows.push_back(TDnCheckRow{nr, QStringLiteral("ArtNr"), CheckReasonDiffers(), nr, QString()});
      continue;
    }
    CompareArticle(cat, *a, pos, back, *b, d, &rows);
  }
  const qsizetype n = std::min<qsizetype>(back.Articles.size(), qsizetype(d.Articles.size()));
  for (qsizetype i = 0; i < n; ++i)
    if (!SameStr(back, back.Articles[i].ArtNr, cat, d.Articles[size_t(i)]->ArtNr)) {
      rows.push_back(TDnCheckRow{cat.Str(d.Articles[size_t(i)]->ArtNr),
                                 QStringLiteral("Reihenfolge"), CheckReasonDiffers(),
                                 QString::number(i + 1), back.Str(back.Articles[i].ArtNr)});
      break;
    }
  for (qsizetype i = qsizetype(d.Articles.size()); i < back.Articles.size(); ++i)
    rows.push_back(TDnCheckRow{back.Str(back.Articles[i].ArtNr), QStringLiteral("ArtNr"),
                               CheckReasonDiffers(), QString(), back.Str(back.Articles[i].ArtNr)});
  if (whole) CompareGroups(cat, back, &rows);
  return rows;
}
TDnCheckReport CheckChangeDelivery(TDnCatalog& newCat, TDnCatalog& merged, const TDnDelivery& d,
                                   TDnFormat version) {
  Q_UNUSED(version);
  TDnCheckReport rows;
  for (const TDnCheckRow& r : d.NotWritten) rows.push_back(r);
  QSet<QString> skipped;
  for (const TDnCheckRow& r : d.NotWritten) skipped.insert(r.ArtNr);
  // Where each article written stands in the delivery, for its notes; the others have none.
  std::unordered_map<const TDnArticle*, size_t> written;
  for (size_t pos = 0; pos < d.Articles.size(); ++pos) written.emplace(d.Articles[pos], pos);
  for (const TDnArticle& a : newCat.Articles) {
    const QString nr = newCat.Str(a.ArtNr);
    if (skipped.contains(nr)) continue;
    const TDnArticle* b = merged.FindArticle(nr);
    if (!b) {
      rows.push_back(TDnCheckRow{nr, QStringLiteral("ArtNr"), CheckReasonDiffers(), nr, QString()});
      continue;
    }
    auto it = written.find(&a);
    CompareArticle(newCat, a, it == written.end() ? size_t(-1) : it->second, merged, *b, d, &rows);
  }
  for (const TDnArticle& b : merged.Articles) {
    const QString nr = merged.Str(b.ArtNr);
    if (!newCat.FindArticle(nr))
      rows.push_back(TDnCheckRow{nr, QStringLiteral("ArtNr"), QStringLiteral("nicht gel\u00F6scht"),
                                 QString(), nr});
  }
  return rows;
}

QByteArray CheckReportCsv(const TDnCheckReport& rows) {
  QString out = QStringLiteral("Artikelnummer;Spalte;Grund;Vorher;Nachher\r\n");
  for (size_t i = 0; i < rows.size(); ++i) {
    const TDnCheckReport::TView r = rows.View(i);
    for (QStringView f : {r.ArtNr, r.Key, r.Reason, r.Before}) {
      AppendCsvCell(out, f);
      out += u';';
    }
    AppendCsvCell(out, r.After);
    out += QStringLiteral("\r\n");
  }
  return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QString CheckSummary(qsizetype checked, const TDnCheckReport& rows) {
  const TDnNumFmt fmt{u',', u'.'};
  const QString n = FormatDecimal(double(checked), 0, 0, fmt);
  if (rows.empty())
    return QStringLiteral("gepr\u00FCft: %1 Artikel wieder eingelesen, keine Abweichung").arg(n);
  std::map<QStringView, std::pair<qsizetype, QStringList>> byReason;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TDnCheckReport::TView r = rows.View(i);
    auto& e = byReason[r.Reason];
    ++e.first;
    const QStringView who = r.ArtNr.isEmpty() ? r.Key : r.ArtNr;
    if (e.second.size() < 5 && !e.second.contains(who)) e.second << who.toString();
  }
  QString out = QStringLiteral("gepr\u00FCft: %1 Artikel wieder eingelesen, %2 Abweichungen:")
                    .arg(n, FormatDecimal(double(rows.size()), 0, 0, fmt));
  for (const auto& [reason, e] : byReason)
    out += QStringLiteral("\n  %1: %2 (%3)")
               .arg(reason, FormatDecimal(double(e.first), 0, 0, fmt),
                    e.second.join(QStringLiteral(", ")));
  return out;
}

qsizetype ExportDatanorm(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                         bool whole, const QString& target, const TDnDatanormOptions& opt,
                         TDnCheckReport* rows, const TDnExportRun& run) {
  TDnDelivery d;
  TSaved saved;
  {
    TDeliveryMaker m(cat, opt, d);
    m.PlanArticles(cat, articles, whole, run);
    saved = SaveStreamed(m, target, run);
  }
  // The delivery is in place now: a cancel would leave it unchecked rather than undo it.
  TDnExportRun checkRun = run;
  checkRun.Cancel = nullptr;
  *rows = CheckSaved(cat, d, saved, whole, opt, checkRun);
  return d.Written;
}

qsizetype ExportChangeDatanorm(TDnCatalog& oldCat, const QStringList& oldFiles, TDnCatalog& newCat,
                               const QString& target, const TDnDatanormOptions& opt,
                               TDnCheckReport* rows, qsizetype* deleted, const TDnExportRun& run) {
  TDnDelivery d;
  TSaved saved;
  {
    TDeliveryMaker m(newCat, opt, d);
    m.PlanChanges(oldCat, newCat, opt, run);
    saved = SaveStreamed(m, target, run);
  }
  // As above: once the delivery is in place, it is checked to the end.
  TDnCatalog merged;
  merged.LoadFiles(oldFiles, {});
  merged.LoadFiles(saved.Paths(), {});
  *rows = CheckChangeDelivery(newCat, merged, d, opt.Version);
  if (deleted) *deleted = d.Deleted;
  return d.Written;
}

void TDnDelivery::AddNote(size_t pos, TDnCol col, const QString& reason) {
  for (auto it = Notes.rbegin(); it != Notes.rend() && it->Pos == pos; ++it)
    if (it->Col == uint8_t(col)) return;
  qsizetype i = Reasons.indexOf(reason);
  if (i < 0) {
    i = Reasons.size();
    Reasons << reason;
  }
  Notes.push_back(TNote{uint32_t(pos), uint8_t(col), uint16_t(i)});
}

QString TDnDelivery::NoteFor(size_t pos, TDnCol col) const {
  auto it = std::lower_bound(Notes.begin(), Notes.end(), pos,
                             [](const TNote& n, size_t p) { return n.Pos < p; });
  for (; it != Notes.end() && it->Pos == pos; ++it)
    if (it->Col == uint8_t(col)) return Reasons[it->Reason];
  return QString();
}

TDnCheckReport::TDnCheckReport(std::initializer_list<TDnCheckRow> rows) {
  for (const TDnCheckRow& r : rows) push_back(r);
}

TDnCheckReport::TView TDnCheckReport::View(size_t i) const {
  const TRow& r = FRows[i];
  return TView{Text(r.Text[0]), Text(r.Text[1]), Text(r.Text[2]), Text(r.Text[3]), Text(r.Text[4])};
}

TDnCheckRow TDnCheckReport::operator[](size_t i) const {
  // Empty texts come back as null strings, as rows made field by field have them.
  auto str = [](QStringView v) { return v.isEmpty() ? QString() : v.toString(); };
  const TView v = View(i);
  return TDnCheckRow{str(v.ArtNr), str(v.Key), str(v.Reason), str(v.Before), str(v.After)};
}

void TDnCheckReport::Add(QStringView nr, QStringView key, QStringView reason, QStringView before,
                         QStringView after) {
  FRows.push_back(TRow{{TextId(nr), TextId(key), TextId(reason), TextId(before), TextId(after)}});
}

void TDnCheckReport::Append(const TDnCheckReport& other, size_t skip) {
  for (size_t i = 0; i < other.size(); ++i) {
    if (i == skip) continue;
    const TView v = other.View(i);
    Add(v.ArtNr, v.Key, v.Reason, v.Before, v.After);
  }
}

uint32_t TDnCheckReport::TextId(QStringView t) {
  const size_t count = FAt.size() - 1;
  if (2 * (count + 1) > FSlots.size()) Grow();
  const size_t mask = FSlots.size() - 1;
  for (size_t h = qHash(t) & mask;; h = (h + 1) & mask) {
    const uint32_t slot = FSlots[h];
    if (slot == 0) {
      FChars += t;
      FAt.push_back(FChars.size());
      FSlots[h] = uint32_t(count + 1);
      return uint32_t(count);
    }
    if (Text(slot - 1) == t) return slot - 1;
  }
}

void TDnCheckReport::Grow() {
  FSlots.assign(std::max<size_t>(64, FSlots.size() * 2), 0);
  const size_t mask = FSlots.size() - 1;
  for (size_t id = 0; id + 1 < FAt.size(); ++id) {
    size_t h = qHash(Text(uint32_t(id))) & mask;
    while (FSlots[h] != 0) h = (h + 1) & mask;
    FSlots[h] = uint32_t(id + 1);
  }
}
