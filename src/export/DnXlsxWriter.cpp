// SPDX-License-Identifier: MIT
// The XLSX writer: a SpreadsheetML package of seven deflated members with the one worksheet
// "Artikel", and the export entry that picks the writer.
//
// The worksheet of a big catalog runs to gigabytes of XML, so it is never held as a whole: a
// producer thread generates it row by row in pieces of about a megabyte, and libzip deflates
// each piece in the calling thread as it arrives, into a scratch archive. The package is then
// put together from the six small members and the worksheet's compressed bytes (WriteXlsx says
// why in two steps). It goes through the writers' shared target file (DnCsvWriter.cpp), so a
// failure leaves the previous file as it was.
#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "export/DnExport.h"

namespace {

// Excel keeps at most this many characters in a cell.
constexpr qsizetype kMaxCellChars = 32767;

// Deflate level of every member, set explicitly: libzip's 0 means "its default", which behaves
// like the slowest level here. Deflating is the slow half of the work (the XML is generated
// faster than zlib compresses it), so the fastest level wins: for 1,000,000 articles with 14
// columns (890 MB of XML) level 1 took about 3.2 s for a 103 MB file, level 3 3.7 s for 95 MB,
// level 6 more than twice as long for 88 MB.
constexpr zip_uint32_t kDeflateLevel = 1;

// The worksheet is handed to libzip in pieces of about this many UTF-16 units, and at most
// kQueuedChunks encoded pieces wait between the two threads, so memory stays at a few MB.
constexpr qsizetype kSheetChunkChars = qsizetype(1) << 20;
constexpr size_t kQueuedChunks = 4;

// --- fixed members -------------------------------------------------------------------------

// clang-format off
#define DN_XML_DECL "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
#define DN_NS_MAIN "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
#define DN_NS_DOCREL "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
#define DN_NS_PKGREL "http://schemas.openxmlformats.org/package/2006/relationships"

constexpr char kContentTypesXml[] =
    DN_XML_DECL
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\""
    " ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\""
    " ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

constexpr char kPackageRelsXml[] =
    DN_XML_DECL
    "<Relationships xmlns=\"" DN_NS_PKGREL "\">"
    "<Relationship Id=\"rId1\" Type=\"" DN_NS_DOCREL "/officeDocument\""
    " Target=\"xl/workbook.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"" DN_NS_PKGREL "/metadata/core-properties\""
    " Target=\"docProps/core.xml\"/>"
    "</Relationships>";

constexpr char kWorkbookRelsXml[] =
    DN_XML_DECL
    "<Relationships xmlns=\"" DN_NS_PKGREL "\">"
    "<Relationship Id=\"rId1\" Type=\"" DN_NS_DOCREL "/worksheet\""
    " Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"" DN_NS_DOCREL "/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// Cell formats: 0 default, 1 header (bold on light grey), 2 prices (#,##0.00##), 3 long texts
// with line breaks (top-aligned, wrapped).
constexpr char kStylesXml[] =
    DN_XML_DECL
    "<styleSheet xmlns=\"" DN_NS_MAIN "\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00##\"/></numFmts>"
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "</fonts>"
    "<fills count=\"3\">"
    "<fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\">"
    "<fgColor rgb=\"FFE7E6E6\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>"
    "<cellXfs count=\"4\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\""
    " applyFont=\"1\" applyFill=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\""
    " applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
    "<alignment vertical=\"top\" wrapText=\"1\"/></xf>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Standard\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";
// clang-format on

QByteArray CoreXml(const TDnCatalog& cat, const QDateTime& nowUtc) {
  QString title;
  AppendXmlEscaped(title, QString(QStringLiteral("DATANORM ") + cat.Lieferant + u' ' + cat.Datum));
  QByteArray out(
      DN_XML_DECL
      "<cp:coreProperties"
      " xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
      " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
      " xmlns:dcterms=\"http://purl.org/dc/terms/\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<dc:title>");
  out += title.toUtf8();
  out += "</dc:title><dc:creator>Tessaro</dc:creator><dcterms:created xsi:type=\"dcterms:W3CDTF\">";
  out += nowUtc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toLatin1();
  out += "</dcterms:created></cp:coreProperties>";
  return out;
}

/// \a lastLetters and \a lastRow give the filter range; with \a header false there is none.
QByteArray WorkbookXml(bool header, const QString& lastLetters, qsizetype lastRow) {
  QByteArray out(DN_XML_DECL
                 "<workbook xmlns=\"" DN_NS_MAIN "\" xmlns:r=\"" DN_NS_DOCREL
                 "\">"
                 "<bookViews><workbookView/></bookViews>"
                 "<sheets><sheet name=\"Artikel\" sheetId=\"1\" r:id=\"rId1\"/></sheets>");
  if (header) {
    out +=
        "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
        "hidden=\"1\">Artikel!$A$1:$";
    out += lastLetters.toLatin1();
    out += '$';
    out += QByteArray::number(lastRow);
    out += "</definedName></definedNames>";
  }
  out += "</workbook>";
  return out;
}

// --- worksheet -----------------------------------------------------------------------------

/// Whether the text of a numeric column's cell "reads as a number with a decimal point", that
/// is, as a decimal number whose separator, if it has one, is a point: an optional minus,
/// digits, and optionally a point followed by digits. With the invariant format CellValue writes
/// prices ("1234.50") and price units ("1", "100") this way, so both become numbers. A discount
/// text never qualifies ("10.00 %", "x 0.850"); the writer leaves dcRabatt out anyway.
bool IsPlainNumber(QStringView s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  if (i < n && s[i] == u'-') ++i;
  const qsizetype intStart = i;
  while (i < n && s[i] >= u'0' && s[i] <= u'9') ++i;
  if (i == intStart) return false;
  if (i == n) return true;
  if (s[i] != u'.') return false;
  const qsizetype fracStart = ++i;
  while (i < n && s[i] >= u'0' && s[i] <= u'9') ++i;
  return i > fracStart && i == n;
}

/// The column width: the table width in Excel's character units, long texts wide, all clamped.
QString ColumnWidthText(TDnCol c) {
  double w = (c == TDnCol::dcLangtext || c == TDnCol::dcGesamttext)
                 ? 80.0
                 : double(ColumnWidth(c)) / 6.5;
  w = std::clamp(w, 8.0, 80.0);
  return QString::number(w, 'f', 1);
}

/// Generates the worksheet XML and hands it out in chunks to \a flush (a QString holding whole
/// elements, which flush empties). Touches the catalog through CellValue only.
template <typename TFlush>
void BuildSheet(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                const TCsvOptions& opt, const std::vector<QString>& letters, const QString& range,
                TFlush&& flush) {
  const bool lineBreaks = opt.LangMode == TLangtextMode::lmLineBreaks;
  const size_t colCount = opt.Cols.size();
  QString x;
  x.reserve(kSheetChunkChars + 65536);
  x += QStringLiteral(DN_XML_DECL "<worksheet xmlns=\"" DN_NS_MAIN "\" xmlns:r=\"" DN_NS_DOCREL
                                  "\"><dimension ref=\"");
  x += range;
  x += u"\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">";
  if (opt.Header)
    x += u"<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
         u"<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>";
  x += u"</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols>";
  for (size_t i = 0; i < colCount; ++i) {
    const QString pos = QString::number(i + 1);
    x += u"<col min=\"";
    x += pos;
    x += u"\" max=\"";
    x += pos;
    x += u"\" width=\"";
    x += ColumnWidthText(opt.Cols[i]);
    x += u"\" customWidth=\"1\"/>";
  }
  x += u"</cols><sheetData>";

  qsizetype row = 0;
  if (opt.Header) {
    row = 1;
    x += u"<row r=\"1\">";
    for (size_t i = 0; i < colCount; ++i) {
      const TDnCol c = opt.Cols[i];
      QString name = LongName(c);
      if (opt.PricePerUnit && PriceCols.Has(c)) name += QStringLiteral(" je ME");
      x += u"<c r=\"";
      x += letters[i];
      x += u"1\" s=\"1\" t=\"inlineStr\"><is><t>";
      AppendXmlEscaped(x, name);
      x += u"</t></is></c>";
    }
    x += u"</row>";
  }

  // Per column: whether its numbers become <v> cells, with which style, and whether its
  // texts wrap.
  struct TColPlan {
    TDnCol Col;
    bool Numeric;
    bool Price;
    bool Wrap;
  };
  std::vector<TColPlan> plan;
  plan.reserve(colCount);
  for (TDnCol c : opt.Cols)
    plan.push_back({c, NumericCols.Has(c) && c != TDnCol::dcRabatt, PriceCols.Has(c),
                    lineBreaks && (c == TDnCol::dcLangtext || c == TDnCol::dcGesamttext)});

  for (const TDnArticle* a : articles) {
    ++row;
    const QString rowText = QString::number(row);
    x += u"<row r=\"";
    x += rowText;
    x += u"\">";
    for (size_t i = 0; i < colCount; ++i) {
      const TColPlan& p = plan[i];
      const QString value =
          CellValue(cat, *a, p.Col, kNumFmtInvariant, opt.PricePerUnit, opt.LangMode);
      if (value.isEmpty()) continue;
      x += u"<c r=\"";
      x += letters[i];
      x += rowText;
      if (p.Numeric && IsPlainNumber(value)) {
        x += p.Price ? QStringView(u"\" s=\"2\"><v>") : QStringView(u"\"><v>");
        x += value;
        x += u"</v></c>";
      } else {
        x += p.Wrap ? QStringView(u"\" s=\"3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">")
                    : QStringView(u"\" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
        AppendXmlEscaped(x, value);
        x += u"</t></is></c>";
      }
    }
    x += u"</row>";
    if (x.size() >= kSheetChunkChars) flush(x);
  }

  x += u"</sheetData>";
  if (opt.Header) {
    x += u"<autoFilter ref=\"";
    x += range;
    x += u"\"/>";
  }
  x += u"<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.78\" bottom=\"0.78\" header=\"0.3\" "
       u"footer=\"0.3\"/></worksheet>";
  flush(x);
}

// --- between the two threads ---------------------------------------------------------------

/// Thrown in the producer thread when compression has stopped and its chunks are not wanted.
struct TProducerStopped {};

/// A bounded queue of encoded worksheet chunks from the producer thread to libzip's reads.
class TChunkQueue {
 public:
  /// Producer: waits while the queue is full. False when the consumer gave up.
  bool Push(QByteArray chunk) {
    std::unique_lock<std::mutex> lock(FMutex);
    FCanPush.wait(lock, [&] { return FChunks.size() < kQueuedChunks || FAborted; });
    if (FAborted) return false;
    FChunks.push_back(std::move(chunk));
    FCanPop.notify_one();
    return true;
  }
  /// Producer: no more chunks; \a error is what stopped it early, if anything.
  void Finish(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(FMutex);
    FFinished = true;
    FError = std::move(error);
    FCanPop.notify_one();
  }
  /// Consumer: waits for the next chunk. False at the end or when the producer failed.
  bool Pop(QByteArray* chunk) {
    std::unique_lock<std::mutex> lock(FMutex);
    FCanPop.wait(lock, [&] { return !FChunks.empty() || FFinished; });
    if (FError || FChunks.empty()) return false;
    *chunk = std::move(FChunks.front());
    FChunks.pop_front();
    FCanPush.notify_one();
    return true;
  }
  /// Consumer: stops the producer at its next push.
  void Abort() {
    std::lock_guard<std::mutex> lock(FMutex);
    FAborted = true;
    FChunks.clear();
    FCanPush.notify_one();
  }
  /// The producer's failure; meaningful once Pop has returned false.
  std::exception_ptr Error() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FError;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FCanPush;
  std::condition_variable FCanPop;
  std::deque<QByteArray> FChunks;
  bool FFinished = false;
  bool FAborted = false;
  std::exception_ptr FError;
};

// --- libzip sources --------------------------------------------------------------------------
//
// libzip calls these in the calling thread, from C: no exception may leave them. A failure of
// our own is kept as the TDnError that WriteXlsx throws once libzip has given up.

/// The worksheet as a data source that reads the queue.
struct TSheetSource {
  TChunkQueue* Queue = nullptr;
  time_t MTime = 0;
  QByteArray Chunk;
  qsizetype ChunkPos = 0;
  bool Opened = false;
  zip_error_t Error;
};

zip_int64_t SheetSourceCallback(void* userdata, void* data, zip_uint64_t len,
                                zip_source_cmd_t cmd) {
  TSheetSource& s = *static_cast<TSheetSource*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      // Chunks are gone once read: there is no second pass.
      if (s.Opened) {
        zip_error_set(&s.Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
      }
      s.Opened = true;
      return 0;
    case ZIP_SOURCE_READ: {
      zip_uint64_t done = 0;
      try {
        while (done < len) {
          if (s.ChunkPos >= s.Chunk.size()) {
            s.Chunk.clear();
            s.ChunkPos = 0;
            if (!s.Queue->Pop(&s.Chunk)) break;
            continue;
          }
          const zip_uint64_t n =
              std::min<zip_uint64_t>(len - done, zip_uint64_t(s.Chunk.size() - s.ChunkPos));
          memcpy(static_cast<char*>(data) + done, s.Chunk.constData() + s.ChunkPos, size_t(n));
          done += n;
          s.ChunkPos += qsizetype(n);
        }
      } catch (...) {
        zip_error_set(&s.Error, ZIP_ER_MEMORY, 0);
        return -1;
      }
      if (done == 0 && s.Queue->Error()) {
        zip_error_set(&s.Error, ZIP_ER_INTERNAL, 0);  // the producer's error is thrown instead
        return -1;
      }
      return zip_int64_t(done);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s.Error);
      if (!st) return -1;
      zip_stat_init(st);
      st->mtime = s.MTime;
      st->comp_method = ZIP_CM_STORE;  // what is handed out is not compressed yet
      st->encryption_method = ZIP_EM_NONE;
      st->valid |= ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s.Error, data, len);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&s.Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

/// A failure of the scratch file, which lives in the folder for temporary files.
QString ScratchReason(const QString& reason) {
  return QStringLiteral("Fehler bei der tempor\u00E4ren Datei in \u201E%1\u201C \u2013 %2")
      .arg(QDir::toNativeSeparators(QDir::tempPath()), reason);
}

/// Where an archive lives: the target file (write only; the old content is never read) or the
/// scratch file of the compressed worksheet (written, then read back).
struct TArchiveFile {
  TDnTargetFile* Target = nullptr;  // the package
  QFile* Scratch = nullptr;         // or the scratch archive
  QString FileName;                 // the target's name, for messages
  std::optional<TDnError>* Failure = nullptr;
  qint64 WritePos = 0;
  qint64 WriteEnd = 0;  // bytes written so far
  qint64 ReadPos = 0;
  qint64 Size = 0;  // the committed archive
  zip_error_t Error;

  void Write(const char* data, qint64 len) {
    if (Target) {
      WriteTargetFile(*Target, data, len);
    } else {
      errno = 0;
      if ((Scratch->pos() != WritePos && !Scratch->seek(WritePos)) ||
          Scratch->write(data, len) != len)
        ScratchFailed(errno);
    }
    WritePos += len;
    WriteEnd = std::max(WriteEnd, WritePos);
  }
  void SeekWrite(qint64 pos) {
    if (Target) SeekTargetFile(*Target, pos);  // the scratch file seeks on the next write
    WritePos = pos;
  }
  qint64 Read(char* data, qint64 len) {
    len = std::min(len, Size - ReadPos);
    if (len <= 0) return 0;
    errno = 0;
    if ((Scratch->pos() != ReadPos && !Scratch->seek(ReadPos)) || Scratch->read(data, len) != len)
      ScratchFailed(errno);
    ReadPos += len;
    return len;
  }
  void Commit() {
    if (Target) {
      CommitTargetFile(*Target);
    } else {
      errno = 0;
      if (!Scratch->flush()) ScratchFailed(errno);
    }
    Size = WriteEnd;
  }
  [[noreturn]] void ScratchFailed(int err) {
    throw TDnError(CannotWriteMessage(
        FileName, ScratchReason(err != 0 ? WriteErrorReason(err)
                                         : QStringLiteral("Fehler beim Schreiben oder Lesen."))));
  }
};

zip_int64_t ArchiveFileCallback(void* userdata, void* data, zip_uint64_t len,
                                zip_source_cmd_t cmd) {
  TArchiveFile& f = *static_cast<TArchiveFile*>(userdata);
  try {
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        f.ReadPos = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return f.Read(static_cast<char*>(data), qint64(len));
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t pos = zip_source_seek_compute_offset(
            zip_uint64_t(f.ReadPos), zip_uint64_t(f.Size), data, len, &f.Error);
        if (pos < 0) return -1;
        f.ReadPos = pos;
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return f.ReadPos;
      case ZIP_SOURCE_STAT: {
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &f.Error);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = zip_uint64_t(f.Size);  // the target's old content counts as empty
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_BEGIN_WRITE:
        f.WritePos = f.WriteEnd = 0;
        return 0;
      case ZIP_SOURCE_WRITE:
        f.Write(static_cast<const char*>(data), qint64(len));
        return zip_int64_t(len);
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t pos = zip_source_seek_compute_offset(
            zip_uint64_t(f.WritePos), zip_uint64_t(f.WriteEnd), data, len, &f.Error);
        if (pos < 0) return -1;
        f.SeekWrite(pos);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return f.WritePos;
      case ZIP_SOURCE_COMMIT_WRITE:
        f.Commit();
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        return 0;  // an uncommitted target or scratch file is discarded by WriteXlsx
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&f.Error, data, len);
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
      default:
        zip_error_set(&f.Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  } catch (const TDnError& e) {
    if (!*f.Failure) *f.Failure = e;
    zip_error_set(&f.Error, ZIP_ER_WRITE, 0);
  } catch (...) {
    zip_error_set(&f.Error, ZIP_ER_MEMORY, 0);
  }
  return -1;
}

/// The German reason for a libzip error that no file operation of ours explains.
QString ReasonForZipError(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY:
      return QStringLiteral("Nicht gen\u00FCgend Arbeitsspeicher.");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPNOTSUPP:
      return QStringLiteral("Fehler beim Komprimieren (zlib-Fehler %1).")
          .arg(zip_error_code_system(error));
    default:
      return QStringLiteral("Fehler beim Erstellen des ZIP-Archivs (libzip-Fehler %1).")
          .arg(zip_error_code_zip(error));
  }
}

/// Owns an open archive until it is closed.
using TZip = std::unique_ptr<zip_t, void (*)(zip_t*)>;

/// Opens an archive on \a file through a source of its own.
TZip OpenArchive(TArchiveFile& file, int flags) {
  zip_source_t* src = zip_source_function_create(&ArchiveFileCallback, &file, nullptr);
  if (!src)
    throw TDnError(
        CannotWriteMessage(file.FileName, QStringLiteral("Nicht gen\u00FCgend Arbeitsspeicher.")));
  zip_error_t error;
  zip_error_init(&error);
  zip_t* za = zip_open_from_source(src, flags, &error);
  if (!za) {
    zip_source_free(src);
    const QString reason = ReasonForZipError(&error);
    zip_error_fini(&error);
    if (*file.Failure) throw **file.Failure;
    throw TDnError(CannotWriteMessage(file.FileName, reason));
  }
  zip_error_fini(&error);
  return TZip(za, &zip_discard);
}

/// Adds \a src (owned by the archive from here on) as the next member.
zip_int64_t AddMember(zip_t* za, const char* name, zip_source_t* src) {
  if (!src) return -1;
  const zip_int64_t index = zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8);
  if (index < 0) zip_source_free(src);
  return index;
}

}  // namespace

// --- public --------------------------------------------------------------------------------

QString ColumnLetter(int position) {
  QString out;
  for (int n = position + 1; n > 0; n /= 26) {
    --n;
    out.prepend(QChar(u'A' + n % 26));
  }
  return out;
}

// Besides the characters that XML must escape, everything that XML 1.0 cannot hold at all is
// dropped: control characters but tab and LF (CR too, so that line breaks stay single LFs),
// U+FFFE, U+FFFF and halves of surrogate pairs without their partner. The last also keeps the
// UTF-8 of the member valid; a pair cut in two by the length limit loses its first half.
void AppendXmlEscaped(QString& out, QStringView text) {
  if (text.size() > kMaxCellChars) text = text.first(kMaxCellChars);
  const qsizetype n = text.size();
  qsizetype run = 0;  // start of the characters not yet copied
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x20 && c != u'&' && c != u'<' && c != u'>' && c != u'"' &&
        (c < 0xD800 || c > 0xDFFF) && c < 0xFFFE)
      continue;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1].unicode() >= 0xDC00 &&
        text[i + 1].unicode() <= 0xDFFF) {
      ++i;  // a complete pair stays
      continue;
    }
    if (c == u'\t' || c == u'\n') continue;
    out += text.sliced(run, i - run);
    run = i + 1;
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      default:
        break;  // dropped
    }
  }
  out += text.sliced(run);
}

void WriteXlsx(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
               const QString& fileName, const TCsvOptions& opt) {
  if (opt.Cols.empty()) throw TDnError(QStringLiteral("Keine Spalten ausgew\u00E4hlt."));

  std::vector<QString> letters;
  letters.reserve(opt.Cols.size());
  for (size_t i = 0; i < opt.Cols.size(); ++i) letters.push_back(ColumnLetter(int(i)));
  const qsizetype lastRow =
      std::max<qsizetype>(1, qsizetype(articles.size()) + (opt.Header ? 1 : 0));
  const QString range = QStringLiteral("A1:") + letters.back() + QString::number(lastRow);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  std::optional<TDnError> failure;  // the first failure of a file operation
  auto zipFailure = [&](zip_t* za) {
    if (failure) return *failure;
    return TDnError(CannotWriteMessage(fileName, ReasonForZipError(zip_get_error(za))));
  };

  // A problem with the target shows before the long part of the work.
  std::unique_ptr<TDnTargetFile, void (*)(TDnTargetFile*)> target(OpenTargetFile(fileName),
                                                                  &CloseTargetFile);

  // Two steps, because libzip writes a member's local header before its data and, for data of
  // unknown size, reserves ZIP64 fields in it. Office is picky about ZIP64 fields on members
  // that do not need them. So the worksheet is first deflated into a scratch archive while the
  // producer thread generates it, and then copied, still compressed, into the package, where
  // its size is known and its headers are the classic ones like those of the other members.
  // The copy is cheap: the compressed worksheet is about a tenth of the XML.

  // Step 1: the worksheet alone, into a scratch archive in the folder for temporary files.
  QTemporaryFile scratchFile(QDir::tempPath() + QStringLiteral("/tessaro-XXXXXX.zip"));
  errno = 0;
  if (!scratchFile.open())
    throw TDnError(
        CannotWriteMessage(fileName, ScratchReason(WriteErrorReason(errno != 0 ? errno : EIO))));
#ifdef Q_OS_UNIX
  // Without a name it vanishes with the process, however that ends.
  QFile::remove(scratchFile.fileName());
#endif
  TArchiveFile scratch;
  scratch.Scratch = &scratchFile;
  scratch.FileName = fileName;
  scratch.Failure = &failure;
  zip_error_init(&scratch.Error);

  {
    TChunkQueue queue;
    TSheetSource sheet;
    sheet.Queue = &queue;
    sheet.MTime = time_t(now.toSecsSinceEpoch());
    zip_error_init(&sheet.Error);
    TZip stage1 = OpenArchive(scratch, ZIP_CREATE | ZIP_TRUNCATE);
    const zip_int64_t index =
        AddMember(stage1.get(), "xl/worksheets/sheet1.xml",
                  zip_source_function(stage1.get(), &SheetSourceCallback, &sheet));
    if (index < 0 || zip_set_file_compression(stage1.get(), zip_uint64_t(index), ZIP_CM_DEFLATE,
                                              kDeflateLevel) < 0)
      throw zipFailure(stage1.get());

    // The producer is the only thread that touches the catalog until it has been joined.
    auto produce = [&] {
      std::exception_ptr error;
      try {
        BuildSheet(cat, articles, opt, letters, range, [&](QString& x) {
          if (!queue.Push(x.toUtf8())) throw TProducerStopped();
          x.resize(0);  // keeps the capacity
        });
      } catch (const TProducerStopped&) {
        // Compression has failed and reports its own cause.
      } catch (const TDnError&) {
        error = std::current_exception();
      } catch (const std::bad_alloc&) {
        error = std::make_exception_ptr(TDnError(
            CannotWriteMessage(fileName, QStringLiteral("Nicht gen\u00FCgend Arbeitsspeicher."))));
      } catch (...) {
        error = std::make_exception_ptr(TDnError(CannotWriteMessage(
            fileName, QStringLiteral("Das Tabellenblatt konnte nicht erzeugt werden."))));
      }
      queue.Finish(error);
    };
    std::thread producer;
    try {
      producer = std::thread(produce);
    } catch (const std::system_error&) {
      throw TDnError(CannotWriteMessage(
          fileName, QStringLiteral("Es kann kein weiterer Thread gestartet werden.")));
    }
    struct TJoin {
      TChunkQueue& Queue;
      std::thread& Thread;
      ~TJoin() {
        Queue.Abort();  // lets a producer that still waits to push end
        Thread.join();
      }
    } join{queue, producer};

    if (zip_close(stage1.get()) != 0) {
      // The first cause wins: the producer's error, then a file's, then libzip's.
      queue.Abort();
      if (std::exception_ptr e = queue.Error()) std::rethrow_exception(e);
      throw zipFailure(stage1.get());
    }
    stage1.release();  // zip_close has freed it
  }

  // Step 2: the package, with the worksheet's compressed bytes copied as they are.
  TZip sheetArchive = OpenArchive(scratch, ZIP_RDONLY);
  TArchiveFile package;
  package.Target = target.get();
  package.FileName = fileName;
  package.Failure = &failure;
  zip_error_init(&package.Error);
  TZip za = OpenArchive(package, ZIP_CREATE | ZIP_TRUNCATE);

  const QByteArray core = CoreXml(cat, now);
  const QByteArray workbook = WorkbookXml(opt.Header, letters.back(), lastRow);
  const std::pair<const char*, QByteArrayView> fixed[] = {
      {"[Content_Types].xml", QByteArrayView(kContentTypesXml)},
      {"_rels/.rels", QByteArrayView(kPackageRelsXml)},
      {"docProps/core.xml", QByteArrayView(core)},
      {"xl/workbook.xml", QByteArrayView(workbook)},
      {"xl/_rels/workbook.xml.rels", QByteArrayView(kWorkbookRelsXml)},
      {"xl/styles.xml", QByteArrayView(kStylesXml)},
  };
  for (const auto& [name, xml] : fixed) {
    const zip_int64_t index = AddMember(
        za.get(), name, zip_source_buffer(za.get(), xml.data(), zip_uint64_t(xml.size()), 0));
    if (index < 0 ||
        zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel) < 0)
      throw zipFailure(za.get());
  }
  // Start 0 and length -1 take the compressed data unchanged.
  if (AddMember(za.get(), "xl/worksheets/sheet1.xml",
                zip_source_zip(za.get(), sheetArchive.get(), 0, 0, 0, -1)) < 0)
    throw zipFailure(za.get());
  if (zip_close(za.get()) != 0) throw zipFailure(za.get());
  za.release();
}

void ExportArticles(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                    const QString& fileName, const TCsvOptions& opt) {
  if (opt.FileFormat == TExportFormat::efCsv)
    WriteCsv(cat, articles, fileName, opt);
  else
    WriteXlsx(cat, articles, fileName, opt);
}
