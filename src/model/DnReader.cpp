// SPDX-License-Identifier: MIT
// Loading pipeline: collecting inputs (ZIP members included), reading order, per-file reading
// with line repair, and the summary lines of the read log.
#include "model/DnReader.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <type_traits>
#include <vector>

#include "infra/DnByteScan.h"
#include "infra/DnError.h"
#include "infra/DnInputFile.h"
#include "infra/DnParallel.h"
#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

namespace {

const QString kArrow = QStringLiteral(" \u203A ");

struct TSrc {
  QString Name;
  QByteArray Data;    // ZIP members
  TDnFileBytes File;  // whole files
  int Order = 0;
  QByteArrayView View() const {
    return File.Data ? QByteArrayView(File.Data.get(), File.Size) : QByteArrayView(Data);
  }
};

QString AsciiUpper(QStringView s) {
  QString out = s.toString();
  for (QChar& c : out)
    if (c >= u'a' && c <= u'z') c = QChar(char16_t(c.unicode() - 32));
  return out;
}

QStringView BaseName(QStringView path) {
  const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.sliced(slash + 1);
}

bool IsZipName(QStringView path) { return path.endsWith(u".zip", Qt::CaseInsensitive); }

/// The most raw input the reader accepts in one load: a third of the machine's memory, since
/// the catalog built from it needs about twice as much again.
qint64 InputBudget() {
  const qint64 memory = DnPhysicalMemory();
  return memory > 0 ? memory / 3 : qint64(4) << 30;
}

QString Mb(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

[[noreturn]] void TooLarge(const QString& name, qint64 bytes) {
  throw TDnError(QStringLiteral("Die Datei \u201E%1\u201C ist mit %2 MB zu gro\u00DF f\u00FCr den "
                                "Arbeitsspeicher dieses Rechners.")
                     .arg(name, Mb(bytes)));
}

[[noreturn]] void CannotRead(const QString& path, const QString& reason) {
  throw TDnError(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), reason));
}

void ReadWholeFile(const QString& path, qint64* budget, TSrc* src) {
  TDnInputFile file;
  QString reason;
  if (!file.Open(path, &reason)) CannotRead(path, reason);
  const qint64 size = file.Size();
  if (size > *budget) TooLarge(QFileInfo(path).fileName(), size);
  bool read = false;
  try {
    read = file.ReadAll(&src->File, &reason);
  } catch (const std::bad_alloc&) {
    TooLarge(QFileInfo(path).fileName(), size);
  }
  if (!read) CannotRead(path, reason);
  *budget -= src->File.Size;
}

QString ZipErrorText(int code) {
  switch (code) {
    case ZIP_ER_NOENT:
      return QStringLiteral("Die Datei wurde nicht gefunden.");
    case ZIP_ER_NOZIP:
      return QStringLiteral("Die Datei ist kein ZIP-Archiv.");
    case ZIP_ER_INCONS:
      return QStringLiteral("Das ZIP-Archiv ist besch\u00E4digt.");
    case ZIP_ER_OPEN:
      return QStringLiteral("Das ZIP-Archiv kann nicht ge\u00F6ffnet werden.");
    case ZIP_ER_READ:
      return QStringLiteral("Lesefehler im ZIP-Archiv.");
    case ZIP_ER_CRC:
      return QStringLiteral("Die Pr\u00FCfsumme stimmt nicht, die Daten sind besch\u00E4digt.");
    case ZIP_ER_ZLIB:
      return QStringLiteral("Die komprimierten Daten sind besch\u00E4digt.");
    case ZIP_ER_COMPNOTSUPP:
      return QStringLiteral("Das Kompressionsverfahren wird nicht unterst\u00FCtzt.");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return QStringLiteral("Der Eintrag ist verschl\u00FCsselt.");
    case ZIP_ER_MEMORY:
      return DnOutOfMemoryText();
    case ZIP_ER_EOF:
      return QStringLiteral("Das ZIP-Archiv endet vorzeitig.");
    default:
      return QStringLiteral("ZIP-Fehler %1.").arg(code);
  }
}

void CollectZip(const QString& path, std::vector<TSrc>& out, qint64* budget) {
  const QFileInfo fi(path);
  if (fi.isDir()) CannotRead(path, DnReadErrorText(EISDIR, path));
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  if (!z) {
    if (err == ZIP_ER_OPEN && !fi.exists()) err = ZIP_ER_NOENT;
    CannotRead(path, ZipErrorText(err));
  }
  struct Closer {
    zip_t* Z;
    ~Closer() { zip_discard(Z); }
  } closer{z};
  const zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* rawName = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!rawName) continue;
    const QString member = QString::fromUtf8(rawName);
    if (!IsDatanormExt(member)) continue;
    const QString name = fi.fileName() + kArrow + member;
    auto memberError = [&](int code) {
      CannotRead(path, QStringLiteral("Der Eintrag \u201E%1\u201C kann nicht entpackt werden: %2")
                           .arg(member, ZipErrorText(code)));
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) memberError(zip_get_error(z)->zip_err);
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(*budget))
      TooLarge(name, qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 60)));
    zip_file_t* zf = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (!zf) memberError(zip_get_error(z)->zip_err);
    struct FileCloser {
      zip_file_t* F;
      ~FileCloser() { zip_fclose(F); }
    } fileCloser{zf};
    TSrc src;
    src.Name = name;
    src.Order = SourceOrder(member);
    // Grow step by step instead of trusting the stated size: a damaged or hostile archive may
    // claim little and expand to much more.
    qint64 done = 0;
    try {
      src.Data.resize(qsizetype(
          std::min<zip_uint64_t>((st.valid & ZIP_STAT_SIZE) ? st.size : 0, zip_uint64_t(*budget))));
      for (;;) {
        if (done == src.Data.size()) {
          const qint64 grow = std::max<qint64>(1 << 20, done / 2);
          if (done + grow > *budget + (1 << 20)) {
            // Probe whether anything is left before refusing.
            char probe;
            const zip_int64_t more = zip_fread(zf, &probe, 1);
            if (more == 0) break;
            if (more < 0) memberError(zip_file_get_error(zf)->zip_err);
            TooLarge(name, done + 1);
          }
          src.Data.resize(done + grow);
        }
        const zip_int64_t n =
            zip_fread(zf, src.Data.data() + done, zip_uint64_t(src.Data.size() - done));
        if (n < 0) memberError(zip_file_get_error(zf)->zip_err);
        if (n == 0) break;
        done += n;
      }
    } catch (const std::bad_alloc&) {
      TooLarge(name, done);
    }
    src.Data.truncate(done);
    src.Data.squeeze();
    *budget -= done;
    out.push_back(std::move(src));
  }
}

/// Physical lines of one input, over its raw bytes. CR LF, LF and CR each end a line; lines of
/// only blanks, control characters and end-of-file marks are counted but skipped.
class TLineReader {
 public:
  TLineReader(const char* data, qsizetype size) : FData(data), FSize(size) {}
  bool Next(const char** begin, qsizetype* len) {
    for (;;) {
      if (FPos >= FSize) return false;
      const char* p = FData + FPos;
      const char* end = FData + FSize;
      const char* e = p;
      // 16 bytes at a time up to the first CR or LF.
      while (end - e >= 16) {
        if (const uint32_t m = DnMatch16(e, '\r', '\n')) {
          e += std::countr_zero(m);
          break;
        }
        e += 16;
      }
      while (e < end && *e != '\r' && *e != '\n') ++e;
      const qsizetype n = e - p;
      FPos += n;
      if (FPos < FSize && FData[FPos] == '\r') ++FPos;
      if (FPos < FSize && FData[FPos] == '\n') ++FPos;
      ++FLineCount;
      bool blank = true;
      for (qsizetype i = 0; i < n && blank; ++i) blank = static_cast<uint8_t>(p[i]) <= 0x20;
      if (blank) continue;
      *begin = p;
      *len = n;
      return true;
    }
  }
  qsizetype Pos() const { return FPos; }
  int LineCount() const { return FLineCount; }

 private:
  const char* FData;
  qsizetype FSize;
  qsizetype FPos = 0;
  int FLineCount = 0;
};

bool BytesRecordStart(const char* p, qsizetype n) {
  if (n < 2 || p[0] < 'A' || p[0] > 'Z') return false;
  return p[1] == ';' || (p[0] == 'V' && p[1] == ' ');
}

/// The reason inside the log line "Satz nicht lesbar (…)", as a phrase within the sentence.
QString ExceptionText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("nicht genug Arbeitsspeicher");
  if (auto* dn = dynamic_cast<const TDnError*>(&e)) return dn->Message();
  return QString::fromLocal8Bit(e.what());
}

/// A count with thousands points: "12.345".
QString CountText(qint64 n) {
  QString digits = QString::number(n);
  for (qsizetype i = digits.size() - 3; i > (n < 0 ? 1 : 0); i -= 3) digits.insert(i, u'.');
  return digits;
}

/// Inputs from this size on are split and decoded on a helper thread while the records read
/// so far are applied: below it, starting the thread costs more than it saves.
constexpr qint64 kPipelineFrom = qint64(4) << 20;

/// One line of an input as the helper thread prepares it, in the order of the input.
struct TPrepared {
  enum TKind : uint8_t {
    kRecord,  ///< a record: decoded, continuation lines joined, split at every ';'
    kOther,   ///< a line without record type: decoded, continuation lines joined
    kStaffel  ///< a Z record to be read from its bytes first (TDnRecordParser::ReadStaffelBytes)
  };
  const char* Bytes;  ///< the line's bytes (for kStaffel)
  qsizetype ByteLen;
  const char* Rest;  ///< where the lines still to be read begin once this one is done
  qint64 Position;   ///< the reading position for the progress once this one is done
  uint32_t Text;     ///< offset of the decoded text in the batch's Text
  uint32_t TextLen;
  uint32_t Field;  ///< the first of its fields in the batch's Fields
  uint32_t FieldCount;
  uint32_t Repair;  ///< the first of its repaired line breaks in the batch's Repairs
  uint32_t RepairCount;
  int32_t Line;
  uint32_t Hash;  ///< of the article number the record looks up, 0 for none
  TKind Kind;
};

/// A repaired line break: the line it was on and the start of the joined record, for the first
/// 20 of a load (empty after those).
struct TRepairNote {
  int32_t Line;
  QString Text;
};

/// A growing array of a batch (its decoded text, its fields). Unlike a std::vector it leaves
/// what it grows into as it is, so that a line is decoded, or a record's fields are written,
/// straight into the room at its end; and it keeps kSlack elements past its end that can always
/// be read, so that a scan of the text may look at 16 units at once up to the last one.
template <typename T>
class TBatchBuffer {
 public:
  static constexpr size_t kSlack = 16;
  const T* data() const { return FData.get(); }
  T* data() { return FData.get(); }
  const T& operator[](size_t i) const { return FData[i]; }
  size_t size() const { return FSize; }
  size_t capacity() const { return FCap; }
  void clear() { FSize = 0; }
  void reserve(size_t n) {
    if (n + kSlack > FCap) Grow(n + kSlack);
  }
  /// Room for \a n more elements at the end, not yet counted in size(); valid until the next
  /// growth.
  T* Room(size_t n) {
    if (FSize + n + kSlack > FCap) Grow(std::max(FSize + n + kSlack, 2 * FCap));
    return FData.get() + FSize;
  }
  /// Sets the size to \a n elements, at most what Room has made room for.
  void Resize(size_t n) { FSize = n; }

 private:
  static_assert(std::is_trivially_copyable_v<T>);
  void Grow(size_t cap) {
    // Filled with zeros once here, so that a scan past the end never reads undefined memory.
    std::unique_ptr<T[]> bigger(new T[cap]());
    if (FSize) std::memcpy(static_cast<void*>(bigger.get()), FData.get(), FSize * sizeof(T));
    FData = std::move(bigger);
    FCap = cap;
  }
  std::unique_ptr<T[]> FData;
  size_t FSize = 0, FCap = 0;
};

/// A run of consecutive lines prepared on the helper thread. Fields are spans of Text.
struct TPreparedBatch {
  std::vector<TPrepared> Lines;
  TBatchBuffer<char16_t> Text;
  using TSpan = TDnFieldSpan;
  TBatchBuffer<TSpan> Fields;
  std::vector<TRepairNote> Repairs;
  bool Last = false;  ///< the input ends after this batch
};

/// Batches that have been applied, handed back to be filled again: the helper thread then
/// writes to memory that is mapped and mostly in the cache, instead of fresh pages for each batch.
class TBatchSpares {
 public:
  /// Keeps \a b unless one unusually long line made it much larger than a batch.
  void Give(TPreparedBatch&& b, qsizetype bytes) {
    if (b.Text.capacity() > size_t(4 * bytes)) return;
    std::lock_guard<std::mutex> lock(FMutex);
    FSpare.push_back(std::move(b));
  }
  /// A batch given back, or a new one.
  TPreparedBatch Take() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FSpare.empty()) return TPreparedBatch();
    TPreparedBatch b = std::move(FSpare.back());
    FSpare.pop_back();
    return b;
  }

 private:
  std::mutex FMutex;
  std::vector<TPreparedBatch> FSpare;
};

/// Splits, decodes and repairs the lines of one input batch by batch, exactly as the reading
/// loop of TDnReader::ReadSource does line by line; the log lines and counts that belong to
/// them are left to the one who applies the batches, in order.
class TLinePreparer {
 public:
  TLinePreparer(QByteArrayView data, TDnFormat fmt, TDnCodepage cp, int32_t repairedBefore)
      : FData(data),
        FFmt(fmt),
        FCp(cp),
        FRepaired(repairedBefore),
        FReader(data.data(), data.size()) {
    FHave = FReader.Next(&FCur, &FCurLen);
    FCurLine = FReader.LineCount();
  }

  /// The next batch of about \a bytes of input, made in \a b (emptied first, its memory kept);
  /// an empty one, marked Last, at the end.
  TPreparedBatch Make(TPreparedBatch b, qsizetype bytes) {
    b.Lines.clear();
    b.Text.clear();
    b.Fields.clear();
    b.Repairs.clear();
    b.Lines.reserve(size_t(bytes / 128));
    b.Text.reserve(size_t(bytes));
    b.Fields.reserve(size_t(bytes / 6));
    const char* const limit = FHave ? FCur + bytes : nullptr;
    while (FHave && FCur < limit) Prepare(b);
    b.Last = !FHave;
    return b;
  }

 private:
  /// Decodes \a n bytes at \a p onto the end of \a b's Text; returns the number of units.
  size_t DecodeOnto(const char* p, qsizetype n, TPreparedBatch& b) {
    const size_t at = b.Text.size();
    const size_t len = size_t(DecodeInto(p, n, FCp, b.Text.Room(size_t(n))));
    b.Text.Resize(at + len);
    return len;
  }

  void Prepare(TPreparedBatch& b) {
    const bool curIsRecord = BytesRecordStart(FCur, FCurLen);
    const char* nxt = nullptr;
    qsizetype nxtLen = 0;
    bool haveNext = FReader.Next(&nxt, &nxtLen);
    TPrepared r{};
    r.Bytes = FCur;
    r.ByteLen = FCurLen;
    r.Line = FCurLine;
    r.Repair = uint32_t(b.Repairs.size());
    if (FFmt == TDnFormat::dfDN5 && curIsRecord && FCur[0] == 'Z' &&
        (!haveNext || BytesRecordStart(nxt, nxtLen))) {
      r.Kind = TPrepared::kStaffel;
    } else {
      // The line goes straight into the batch's text; continuation lines are joined to it
      // there, as the reading loop joins them: the text so far without the blanks at its end,
      // one blank, the next line without the blanks around it.
      const size_t at = b.Text.size();
      DecodeOnto(FCur, FCurLen, b);
      while (haveNext && !BytesRecordStart(nxt, nxtLen)) {
        const char16_t* text = b.Text.data();
        size_t end = b.Text.size();
        while (end > at && text[end - 1] <= 0x20) --end;
        b.Text.Resize(end);
        char16_t* room = b.Text.Room(size_t(nxtLen) + 1);
        room[0] = u' ';
        const size_t len = size_t(DecodeInto(nxt, nxtLen, FCp, room + 1));
        size_t from = 0, to = len;
        while (from < to && room[1 + from] <= 0x20) ++from;
        while (to > from && room[to] <= 0x20) --to;
        std::memmove(room + 1, room + 1 + from, (to - from) * sizeof(char16_t));
        b.Text.Resize(end + 1 + (to - from));
        ++FRepaired;
        b.Repairs.push_back(TRepairNote{
            FReader.LineCount() - 1,
            FRepaired <= 20 ? QString(reinterpret_cast<const QChar*>(b.Text.data() + at),
                                      qsizetype(std::min<size_t>(40, b.Text.size() - at)))
                            : QString()});
        haveNext = FReader.Next(&nxt, &nxtLen);
      }
      r.Kind = curIsRecord ? TPrepared::kRecord : TPrepared::kOther;
      r.Text = uint32_t(at);
      r.TextLen = uint32_t(b.Text.size() - at);
      if (curIsRecord) Split(r, b);
    }
    r.RepairCount = uint32_t(b.Repairs.size()) - r.Repair;
    r.Position = qint64(FReader.Pos()) + 1;
    r.Rest = haveNext ? nxt : FData.data() + FData.size();
    b.Lines.push_back(r);
    FHave = haveNext;
    FCur = nxt;
    FCurLen = nxtLen;
    FCurLine = FReader.LineCount();
  }

  /// The fields of the record at the end of \a b's Text as TDnRecordParser::ParseRecord splits
  /// them, and the hash of the article number that the record will look up.
  void Split(TPrepared& r, TPreparedBatch& b) {
    r.Field = uint32_t(b.Fields.size());
    const char16_t* chars = b.Text.data() + r.Text;
    const uint32_t n = r.TextLen;
    // The fields are written into room for a few dozen at a time: a damaged input may hold
    // one huge record, for which room for every possible field would be far too much.
    constexpr size_t kFieldsAhead = 64;
    TPreparedBatch::TSpan* out = b.Fields.Room(kFieldsAhead);
    TPreparedBatch::TSpan* stop = out + kFieldsAhead;
    // The ';' of 16 units at a time as bits, those past the record cleared; the text keeps
    // room behind its end for the last look.
    auto semicolons = [chars, n](uint32_t at) {
      const uint32_t m = DnMatchUnits16(chars + at, u';');
      return n - at >= 16 ? m : m & ((uint32_t(1) << (n - at)) - 1);
    };
    uint32_t at = 0;
    uint32_t m = semicolons(0);
    uint32_t start = 0;
    // Each field with what applying it needs beside its text, worked out here, off the
    // reading thread.
    for (;;) {
      while (m == 0 && at + 16 < n) {
        at += 16;
        m = semicolons(at);
      }
      uint32_t end = n;
      if (m) {
        end = at + uint32_t(std::countr_zero(m));
        m &= m - 1;
      }
      // Trimmed as TrimView trims: most fields have no blanks at either end.
      const char16_t* f = chars + start;
      uint32_t from = 0, to = end - start;
      while (from < to && f[from] <= 0x20) ++from;
      while (to > from && f[to - 1] <= 0x20) --to;
      const uint32_t len = to - from;
      // Empty and longer texts never fit in a handle: no call for them. The field lies
      // in the text, which can be read 16 units past its end.
      const uint64_t inHandle =
          len == 0 || len > 14 ? 0 : TDnStrPool::InHandleReadAhead(f + from, len);
      if (out == stop) {
        b.Fields.Resize(b.Fields.size() + kFieldsAhead);
        out = b.Fields.Room(kFieldsAhead);
        stop = out + kFieldsAhead;
      }
      *out++ = {r.Text + start, end - start, r.Text + start + from, len, inHandle};
      if (end == n) break;
      start = end + 1;
    }
    b.Fields.Resize(b.Fields.size() + kFieldsAhead - size_t(stop - out));
    r.FieldCount = uint32_t(b.Fields.size()) - r.Field;
    const int keyField = DnKeyField(chars[0], FFmt);
    if (keyField == 0 || r.FieldCount < uint32_t(keyField)) return;
    const TPreparedBatch::TSpan f = b.Fields[r.Field + uint32_t(keyField) - 1];
    const QStringView key(b.Text.data() + f.TrimFrom, f.TrimLen);
    if (!key.isEmpty()) r.Hash = TDnStrPool::Hash(key);  // a hash of 0 is just not fetched ahead
  }

  QByteArrayView FData;
  TDnFormat FFmt;
  TDnCodepage FCp;
  int32_t FRepaired;
  TLineReader FReader;
  const char* FCur = nullptr;
  qsizetype FCurLen = 0;
  bool FHave = false;
  int FCurLine = 0;
};

}  // namespace

QString SourceFormatName(TDnFormat fmt) {
  return fmt == TDnFormat::dfDN5 ? QStringLiteral("DATANORM 5") : QStringLiteral("DATANORM 4");
}

QString SourceSummary(const TDnSourceInfo& s) {
  return QStringLiteral("%1: %2, %3, %4 S\u00E4tze%5")
      .arg(s.Name, SourceFormatName(s.Format), CodepageName(s.Codepage), QString::number(s.Records),
           s.Datum.isEmpty() ? QString() : QStringLiteral(", Stand ") + s.Datum);
}

int SourceOrder(QStringView fileName) {
  const QString name = AsciiUpper(BaseName(fileName));
  if (name.startsWith(u"DATPREIS")) return 2;
  if (name.endsWith(u".WRG") || name.endsWith(u".RAB")) return 1;
  return 0;
}

bool IsDatanormExt(QStringView fileName) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QString ext = AsciiUpper(fileName.sliced(dot));
  if (ext == u".WRG" || ext == u".RAB") return true;
  if (ext.size() != 4) return false;
  for (int i = 1; i < 4; ++i)
    if (ext[i] < u'0' || ext[i] > u'9') return false;
  return true;
}

bool LooksLikeDatanorm(const QString& path) {
  if (IsZipName(path)) return true;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(4);
  if (head.size() < 2) return false;
  return head[0] >= 'A' && head[0] <= 'Z' && (head[1] == ';' || head[1] == ' ');
}

QStringList FindRelatedFiles(const QString& path) {
  QStringList result{path};
  auto add = [&result](const QString& p) {
    auto it =
        std::lower_bound(result.begin(), result.end(), p, [](const QString& a, const QString& b) {
          return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    if (it != result.end() && QString::compare(*it, p, Qt::CaseInsensitive) == 0) return;
    result.insert(it, p);
  };
  auto stem = [](const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return AsciiUpper(dot < 0 ? QStringView(fileName) : QStringView(fileName).first(dot));
  };
  const QFileInfo fi(path);
  const QString own = stem(fi.fileName());
  if (own != u"DATANORM" && own != u"DATPREIS") return result;
  const QDir dir = fi.dir();
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& name : names) {
    const QString s = stem(name);
    if (s != u"DATANORM" && s != u"DATPREIS") continue;
    if (!IsDatanormExt(name)) continue;
    const QString full = fi.path() == u"." && !path.startsWith(u"./") ? name : dir.filePath(name);
    if (QFileInfo(full).size() <= 0 || !LooksLikeDatanorm(full)) continue;
    add(full);
  }
  return result;
}

TDnReader::TDnReader(TDnCatalog& cat) : FCat(cat), FParser(cat), FPipelineFrom(kPipelineFrom) {}

void TDnReader::LoadFiles(const QStringList& files, const TDnProgress& progress,
                          const std::atomic<bool>* cancel) {
  auto stop = [cancel] {
    if (cancel && cancel->load(std::memory_order_relaxed)) throw TDnCancelled();
  };
  const TDnProgress report = !cancel ? progress : [&](int p, const QString& m) {
    stop();
    if (progress) progress(p, m);
  };
  // Blocks prepared ahead pay off only when a catalog fills many of them; a small one is read
  // before the helper thread would have started.
  constexpr qint64 kPrefaultFrom = qint64(16) << 20;
  qint64 onDisk = 0;
  for (const QString& path : files) onDisk += std::max<qint64>(0, QFileInfo(path).size());
  std::optional<TDnPrefaultScope> prefault;
  if (onDisk >= kPrefaultFrom) prefault.emplace();
  std::vector<TSrc> inputs;
  qint64 budget = FCat.FInputBudget > 0 ? FCat.FInputBudget : InputBudget();
  for (const QString& path : files) {
    stop();
    if (IsZipName(path)) {
      CollectZip(path, inputs, &budget);
    } else {
      TSrc src;
      src.Name = QFileInfo(path).fileName();
      ReadWholeFile(path, &budget, &src);
      src.Order = SourceOrder(path);
      inputs.push_back(std::move(src));
    }
  }
  std::stable_sort(inputs.begin(), inputs.end(), [](const TSrc& a, const TSrc& b) {
    if (a.Order != b.Order) return a.Order < b.Order;
    return AsciiUpper(a.Name) < AsciiUpper(b.Name);
  });
  qint64 total = 0;
  for (const TSrc& s : inputs) total += s.View().size();
  // An article record with its texts takes a few hundred bytes, more with Staffeln: size
  // the index once for about that many. Where there are more, it grows as it goes.
  FCat.IndexReserve(total / 320);
  qint64 done = 0;
  for (TSrc& s : inputs) {
    int lo = 0, hi = 100;
    if (total >= 1) {
      lo = int(done * 100 / total);
      hi = int((done + s.View().size()) * 100 / total);
    }
    stop();
    ReadSource(s.Name, s.View(), report, lo, hi, s.File.Data ? &s.File : nullptr);
    done += s.View().size();
    s.Data = QByteArray();  // the raw bytes are not needed any more
    s.File = TDnFileBytes();
  }
  inputs.clear();
  Finish();
}

void TDnReader::Finish() {
  if (FCat.CntDeleted > 0) {
    FParser.ForgetLastArticle();
    FCat.Articles.SweepDeleted();
    FCat.FIndex.Clear();
    FCat.FIndexCount = 0;
    for (qsizetype i = 0; i < FCat.Articles.size(); ++i)
      FCat.IndexInsert(TDnStrPool::Hash(FCat.Str(FCat.Articles[i].ArtNr)), uint32_t(i + 1));
  }

  // Steps that came out of order or were changed in between are put in order once here, so
  // that reading them later costs no sorting.
  for (TDnArticle& a : FCat.Articles)
    if (!a.StSorted) FCat.NormalizeStaffeln(a);

  for (const TDnSourceInfo& s : FCat.Sources) {
    if (FCat.Format == TDnFormat::dfUnknown && s.Format != TDnFormat::dfUnknown)
      FCat.Format = s.Format;
    if (FCat.Lieferant.isEmpty()) FCat.Lieferant = s.Lieferant;
    if (FCat.Datum.isEmpty()) FCat.Datum = s.Datum;
    if (FCat.Info.isEmpty()) FCat.Info = s.Info;
  }
  for (const TDnSourceInfo& s : FCat.Sources) FCat.Log.insert(0, SourceSummary(s));
  FParser.LogUnread();
  if (FCat.CntRepaired > 20)
    FCat.Log << QStringLiteral("\u2026 insgesamt %1 zerrissene S\u00E4tze repariert")
                    .arg(FCat.CntRepaired);
  FParser.LogInvalidTotals();
  if (FCat.CntRenamed > 0)
    FCat.Log << QStringLiteral("%1 Artikelnummern ge\u00E4ndert").arg(FCat.CntRenamed);
  if (FCat.CntPreiseOhneArtikel > 0)
    FCat.Log << QStringLiteral("%1 Preiss\u00E4tze ohne passenden Artikel")
                    .arg(FCat.CntPreiseOhneArtikel);
  if (FCat.CntStaffelnOhneArtikel > 0)
    FCat.Log << QStringLiteral("%1 Staffels\u00E4tze ohne passenden Artikel")
                    .arg(FCat.CntStaffelnOhneArtikel);
  if (FCat.CntStaffelnOhnePreis > 0)
    FCat.Log << QStringLiteral("%1 Staffels\u00E4tze ohne Preis (Wert 0) \u00FCbergangen")
                    .arg(CountText(FCat.CntStaffelnOhnePreis));
}

void TDnReader::ReadSource(const QString& name, QByteArrayView data, const TDnProgress& progress,
                           int lo, int hi, TDnFileBytes* file,
                           std::optional<TDnCodepage> codepage) {
  TDnSourceInfo src;
  src.Name = name;
  src.Codepage = codepage ? *codepage : DetectCodepage(data);
  const TDnCodepage cp = src.Codepage;
  if (cp == TDnCodepage::cpUtf8 && data.size() > 2 && uint8_t(data[0]) == 0xEF &&
      uint8_t(data[1]) == 0xBB && uint8_t(data[2]) == 0xBF)
    data = data.sliced(3);

  TDnFormat fmt = TDnFormat::dfDN4;
  if (data.startsWith("V;")) {
    fmt = TDnFormat::dfDN5;
  } else if (!data.startsWith("V ")) {
    FCat.Log << name + QStringLiteral(": kein Vorlaufsatz (V) \u2013 wird als DATANORM 4 gelesen.");
  }
  src.Format = fmt;

  const qsizetype length = data.size();
  const QString message = QStringLiteral("Lese ") + name + QStringLiteral(" \u2026");
  int lastProgress = -1;
  qint64 progressAt = 0;
  // Once a line is done: the progress, and the memory of the lines before given back.
  auto lineDone = [&](qint64 position, const char* rest) {
    if (progress && length > 0 && position >= progressAt) {
      int p = int(lo + qint64(hi - lo) * position / length);
      if (p > hi) p = hi;  // the position runs one past the end
      if (p != lastProgress) {
        lastProgress = p;
        progress(p, message);
      }
      // The first position at which the percentage is higher: no division for the lines before.
      progressAt = hi > lo ? (qint64(p + 1 - lo) * length + (hi - lo) - 1) / (hi - lo)
                           : std::numeric_limits<qint64>::max();
    }
    // Only the lines from the next one on are still to be read.
    if (file) file->ReleaseBefore(rest - file->Data.get());
  };
  QString buf;  // decoded current record when no repair was needed
  auto decode = [cp](const char* p, qsizetype n, QString& out) {
    out.resize(n);
    out.truncate(DecodeInto(p, n, cp, reinterpret_cast<char16_t*>(out.data())));
  };
  auto unreadable = [&](const std::exception& e, QStringView record) {
    FCat.Log << QStringLiteral("%1: Satz nicht lesbar (%2): %3")
                    .arg(name, ExceptionText(e), record.left(60).toString());
  };
  // Steps can be as many as all other records together: one that needs no repair is read
  // from its bytes where it can be, without decoding the whole line. False when it must be
  // read the general way.
  auto readStaffel = [&](const char* cur, qsizetype curLen, int line) {
    try {
      return FParser.ReadStaffelBytes(cur, curLen, cp, src, line);
    } catch (const std::exception& e) {
      decode(cur, curLen, buf);
      unreadable(e, buf);
      return true;
    }
  };
  auto parse = [&](QStringView record, int line) {
    try {
      FParser.ParseRecord(fmt, record, src, line);
    } catch (const std::exception& e) {
      unreadable(e, record);
    }
  };
  auto repairedBreak = [&](int line, const QString& joined) {
    ++FCat.CntRepaired;
    if (FCat.CntRepaired <= 20)
      FCat.Log << QStringLiteral("%1, Zeile %2: Zeilenumbruch im Satz repariert (%3 \u2026)")
                      .arg(name, QString::number(line), joined.left(40));
  };
  auto otherLine = [&](QStringView record) {
    FCat.Log << QStringLiteral("%1: Zeile ohne Satzart \u00FCbersprungen: %2")
                    .arg(name, record.left(60).toString());
  };
  FParser.StartSource();

  // A large input: a helper thread splits, decodes and repairs the lines a batch ahead, while
  // this one applies them in their order.
  constexpr qsizetype kBatchBytes = qsizetype(128) << 10;
  std::optional<TLinePreparer> preparer;
  TBatchSpares spares;  // before the pipeline, whose thread uses it
  std::optional<TDnOrderedPipeline<TPreparedBatch>> pipeline;
  if (length >= FPipelineFrom) {
    preparer.emplace(data, fmt, cp, FCat.CntRepaired);
    try {
      pipeline.emplace(std::numeric_limits<size_t>::max(), 1, 3, [&preparer, &spares](size_t) {
        return preparer->Make(spares.Take(), kBatchBytes);
      });
    } catch (const std::system_error&) {
      pipeline.reset();  // no thread to be had: read line by line here
    }
  }
  if (pipeline) {
    TPreparedBatch batch;
    // How many lines ahead the index slot of an article is fetched into the cache.
    constexpr size_t kAhead = 8;
    do {
      spares.Give(std::move(batch), kBatchBytes);
      if (!pipeline->Next(&batch)) break;
      const std::vector<TPrepared>& lines = batch.Lines;
      const char16_t* text = batch.Text.data();
      for (size_t i = 0; i < std::min(kAhead, lines.size()); ++i)
        if (lines[i].Hash) FCat.IndexPrefetch(lines[i].Hash);
      for (size_t i = 0; i < lines.size(); ++i) {
        if (i + kAhead < lines.size() && lines[i + kAhead].Hash)
          FCat.IndexPrefetch(lines[i + kAhead].Hash);
        const TPrepared& r = lines[i];
        for (uint32_t k = r.Repair; k < r.Repair + r.RepairCount; ++k)
          repairedBreak(batch.Repairs[k].Line, batch.Repairs[k].Text);
        const QStringView record(text + r.Text, r.TextLen);
        if (r.Kind == TPrepared::kStaffel) {
          if (!readStaffel(r.Bytes, r.ByteLen, r.Line)) {
            decode(r.Bytes, r.ByteLen, buf);
            parse(buf, r.Line);
          }
        } else if (r.Kind == TPrepared::kOther) {
          otherLine(record);
        } else {
          try {
            FParser.ParseFields(fmt, record, text, batch.Fields.data() + r.Field, r.FieldCount, src,
                                r.Line, r.Hash);
          } catch (const std::exception& e) {
            unreadable(e, record);
          }
        }
        lineDone(r.Position, r.Rest);
      }
    } while (!batch.Last);
    pipeline.reset();
  } else {
    TLineReader reader(data.data(), length);
    QString joined;  // the record when continuation lines were joined to it
    const char* cur = nullptr;
    qsizetype curLen = 0;
    bool have = reader.Next(&cur, &curLen);
    int curLine = reader.LineCount();
    QString next;
    while (have) {
      const bool curIsRecord = BytesRecordStart(cur, curLen);
      const char* nxt = nullptr;
      qsizetype nxtLen = 0;
      bool haveNext = reader.Next(&nxt, &nxtLen);
      int nextLine = reader.LineCount();
      bool read = false;
      if (fmt == TDnFormat::dfDN5 && curIsRecord && cur[0] == 'Z' &&
          (!haveNext || BytesRecordStart(nxt, nxtLen)))
        read = readStaffel(cur, curLen, curLine);
      if (!read) {
        decode(cur, curLen, buf);
        bool repaired = false;
        while (haveNext && !BytesRecordStart(nxt, nxtLen)) {
          if (!repaired) {
            joined = buf;
            repaired = true;
          }
          decode(nxt, nxtLen, next);
          joined.truncate(TrimRightView(joined).size());
          joined += QLatin1Char(' ');
          joined += TrimView(next);
          repairedBreak(reader.LineCount() - 1, joined);
          haveNext = reader.Next(&nxt, &nxtLen);
        }
        nextLine = reader.LineCount();
        QStringView record = repaired ? QStringView(joined) : QStringView(buf);
        if (curIsRecord)
          parse(record, curLine);
        else
          otherLine(record);
      }
      lineDone(qint64(reader.Pos()) + 1, haveNext ? nxt : data.data() + length);
      have = haveNext;
      cur = nxt;
      curLen = nxtLen;
      curLine = nextLine;
    }
  }
  if (fmt == TDnFormat::dfDN5) {
    if (src.EndCount > 0 && src.EndCount != src.Records + 1)
      FCat.Log << QStringLiteral(
                      "%1: laut Endesatz %2 Zeilen, gelesen %3 \u2013 Datei m\u00F6glicherweise "
                      "unvollst\u00E4ndig")
                      .arg(name, QString::number(src.EndCount), QString::number(src.Records + 1));
    else if (src.EndCount == 0 && src.Records > 0)
      FCat.Log
          << name + QStringLiteral(
                        ": kein Endesatz (E) \u2013 Datei m\u00F6glicherweise unvollst\u00E4ndig");
  }
  FCat.Sources.append(src);
}
