// SPDX-License-Identifier: MIT
// The CSV writer, and the target file that both writers fill: a temporary file in the target's
// folder (without a name where the system allows it) that replaces the target only once it is
// complete.
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <condition_variable>
#include <algorithm>
#include <map>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "export/DnExport.h"

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

// --- target file ---------------------------------------------------------------------------
//
// The XLSX writer uses the target file too, through the free functions below, which
// DnXlsxWriter.cpp declares again.

/// The file being written. Until Commit nothing is visible at the target's name: a failure or
/// a missing Commit leaves the previous file as it was and no temporary file behind.
class TDnTargetFile {
 public:
  explicit TDnTargetFile(const QString& fileName);
  TDnTargetFile(const TDnTargetFile&) = delete;
  TDnTargetFile& operator=(const TDnTargetFile&) = delete;

  void Write(const char* data, qint64 len);
  void Seek(qint64 pos);
  qint64 Pos() const { return FPos; }
  void Commit();

 private:
  void Flush();
  /// Counts \a len bytes passed to the file and flushes them to the disk now and then.
  void Written(qint64 len);
  /// Throws the German error for the failure that the last file operation reported.
  [[noreturn]] void Fail(int err);

  QString FName;
  QSaveFile FFile;
  QByteArray FBuf;       // written but not yet passed to the file
  qint64 FPos = 0;       // logical position: the file's position plus FBuf
  qint64 FUnsynced = 0;  // bytes passed to the file since the last flush to the disk
};

/// "Die Datei „…“ kann nicht geschrieben werden: " + \a reason.
QString CannotWriteMessage(const QString& fileName, const QString& reason) {
  return QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: %2")
      .arg(QDir::toNativeSeparators(fileName), reason);
}

/// The German reason for a system error number.
QString WriteErrorReason(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("Der Ordner existiert nicht.");
    case EACCES:
    case EPERM:
      return QStringLiteral("Keine Schreibberechtigung.");
    case EROFS:
      return QStringLiteral("Der Datentr\u00E4ger ist schreibgesch\u00FCtzt.");
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return QStringLiteral("Auf dem Datentr\u00E4ger ist nicht genug Platz.");
    case EFBIG:
      return QStringLiteral(
          "Die Datei \u00FCberschreitet die zul\u00E4ssige Dateigr\u00F6\u00DFe.");
    case EISDIR:
      return QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner.");
    case EBUSY:
    case ETXTBSY:
      return QStringLiteral("Die Datei wird von einem anderen Programm verwendet.");
    case ENAMETOOLONG:
      return QStringLiteral("Der Dateiname ist zu lang.");
    case EINVAL:
      return QStringLiteral("Der Dateiname ist ung\u00FCltig.");
    case EIO:
      return QStringLiteral("Ein-/Ausgabefehler des Datentr\u00E4gers.");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("Zu viele ge\u00F6ffnete Dateien.");
    case ENOMEM:
      return QStringLiteral("Nicht gen\u00FCgend Arbeitsspeicher.");
    default:
      return QStringLiteral("Systemfehler %1.").arg(err);
  }
}

namespace {

// Small writes (the ZIP writer's headers and compressed blocks) are collected up to this size;
// larger ones go straight to the file.
constexpr qsizetype kFileBufSize = qsizetype(1) << 20;
// QSaveFile flushes the new file to the disk before it replaces the target, so that a crash
// cannot leave a hollow file in its place. Flushing every so many bytes on the way keeps that
// wait at the end short; the CSV writer does it in its writing thread, off the critical path.
constexpr qint64 kSyncEvery = qint64(16) << 20;

/// The German reason when the system left no error number (other platforms): by Qt's category.
QString ReasonForFileError(QFileDevice::FileError e) {
  switch (e) {
    case QFileDevice::OpenError:
      return QStringLiteral("Die Datei kann nicht angelegt werden.");
    case QFileDevice::PermissionsError:
      return QStringLiteral("Keine Schreibberechtigung.");
    case QFileDevice::RenameError:
    case QFileDevice::CopyError:
      return QStringLiteral("Die vorhandene Datei kann nicht ersetzt werden.");
    case QFileDevice::ResourceError:
      return QStringLiteral("Auf dem Datentr\u00E4ger ist nicht genug Platz.");
    default:
      return QStringLiteral("Fehler beim Schreiben.");
  }
}

}  // namespace

TDnTargetFile::TDnTargetFile(const QString& fileName) : FName(fileName), FFile(fileName) {
  // Name the common mistakes precisely before the system reduces them to one error number.
  if (fileName.isEmpty())
    throw TDnError(CannotWriteMessage(fileName, QStringLiteral("Kein Dateiname angegeben.")));
  const QFileInfo target(fileName);
  const QFileInfo folder(target.absolutePath());
  if (folder.exists() && !folder.isDir())
    throw TDnError(
        CannotWriteMessage(fileName, QStringLiteral("\u201E%1\u201C ist kein Ordner.")
                                         .arg(QDir::toNativeSeparators(folder.filePath()))));
  if (!folder.exists())
    throw TDnError(CannotWriteMessage(fileName, QStringLiteral("Der Ordner existiert nicht.")));
  if (target.isDir())
    throw TDnError(CannotWriteMessage(
        fileName, QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner.")));

  // Writing straight into the target would destroy the previous file on failure.
  FFile.setDirectWriteFallback(false);
  errno = 0;
  if (!FFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) Fail(errno);
  FBuf.reserve(kFileBufSize);
}

void TDnTargetFile::Write(const char* data, qint64 len) {
  if (len <= 0) return;
  if (FBuf.size() + len > kFileBufSize) Flush();
  if (len >= kFileBufSize) {
    errno = 0;
    if (FFile.write(data, len) != len) Fail(errno);
    Written(len);
  } else {
    FBuf.append(data, qsizetype(len));
  }
  FPos += len;
}

void TDnTargetFile::Seek(qint64 pos) {
  Flush();
  errno = 0;
  if (!FFile.seek(pos)) Fail(errno);
  FPos = pos;
}

void TDnTargetFile::Commit() {
  Flush();
  errno = 0;
  if (!FFile.commit()) Fail(errno);
}

void TDnTargetFile::Flush() {
  if (FBuf.isEmpty()) return;
  errno = 0;
  if (FFile.write(FBuf) != FBuf.size()) Fail(errno);
  Written(FBuf.size());
  FBuf.resize(0);
}

void TDnTargetFile::Written(qint64 len) {
#ifdef Q_OS_LINUX
  FUnsynced += len;
  if (FUnsynced < kSyncEvery) return;
  FUnsynced = 0;
  errno = 0;
  if (::fdatasync(FFile.handle()) != 0) Fail(errno);
#else
  Q_UNUSED(len);  // QSaveFile's commit flushes everything at once
#endif
}

void TDnTargetFile::Fail(int err) {
  const QFileDevice::FileError e = FFile.error();
  // A file that failed once must never replace the target, whatever the caller does next.
  FFile.cancelWriting();
  FBuf.clear();
  throw TDnError(
      CannotWriteMessage(FName, err != 0 ? WriteErrorReason(err) : ReasonForFileError(e)));
}

TDnTargetFile* OpenTargetFile(const QString& fileName) { return new TDnTargetFile(fileName); }
void CloseTargetFile(TDnTargetFile* f) { delete f; }  // QSaveFile drops an uncommitted file
void WriteTargetFile(TDnTargetFile& f, const char* data, qint64 len) { f.Write(data, len); }
void SeekTargetFile(TDnTargetFile& f, qint64 pos) { f.Seek(pos); }
qint64 TargetFilePos(const TDnTargetFile& f) { return f.Pos(); }
void CommitTargetFile(TDnTargetFile& f) { f.Commit(); }

// --- CSV -----------------------------------------------------------------------------------
//
// Asking the catalog for the cell texts and putting the rows together is most of the work. Two
// threads build and encode batches of a few thousand rows; the calling thread writes the
// batches in their order. Only a few batches wait at any time, so memory stays small whatever
// the number of articles.

namespace {

constexpr size_t kCsvBatchRows = 2048;
constexpr size_t kCsvBatchesAhead = 8;  // bounds the memory of finished, unwritten batches

/// Appends \a text as one field. With \a crLf every LF is written as CR LF (a field with an LF
/// is enclosed anyway, so the quoting decision is the same before and after).
void AppendCsvField(QString& out, QStringView text, QChar delimiter, bool crLf) {
  bool enclose = !text.isEmpty() && (text.front() == u' ' || text.back() == u' ');
  if (!enclose)
    for (QChar c : text)
      if (c == delimiter || c == u'"' || c == u'\n' || c == u'\r') {
        enclose = true;
        break;
      }
  if (!enclose) {
    out += text;
    return;
  }
  out += u'"';
  qsizetype run = 0;  // start of the characters not yet copied
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'"') {
      out += text.sliced(run, i + 1 - run);
      out += u'"';
      run = i + 1;
    } else if (c == u'\n' && crLf) {
      out += text.sliced(run, i - run);
      out += u"\r\n";
      run = i + 1;
    }
  }
  out += text.sliced(run);
  out += u'"';
}

}  // namespace

QString CsvField(const QString& text, QChar delimiter) {
  QString out;
  AppendCsvField(out, text, delimiter, false);
  return out;
}

void WriteCsv(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
              const QString& fileName, const TCsvOptions& opt) {
  const TDnNumFmt fmt{opt.DecimalComma ? u',' : u'.', QChar()};
  const size_t colCount = opt.Cols.size();
  // Only the long text gets CR LF inside its field; the full text keeps its single LFs.
  std::vector<bool> crLf;
  for (TDnCol c : opt.Cols)
    crLf.push_back(c == TDnCol::dcLangtext && opt.LangMode == TLangtextMode::lmLineBreaks);

  TDnTargetFile file(fileName);
  if (opt.Encoding == TCsvEncoding::ceUtf8Bom) file.Write("\xEF\xBB\xBF", 3);

  const size_t total = articles.size();
  const size_t batches = (total + kCsvBatchRows - 1) / kCsvBatchRows;
  QString header;
  if (opt.Header) {
    for (size_t i = 0; i < colCount; ++i) {
      if (i > 0) header += opt.Delimiter;
      const TDnCol c = opt.Cols[i];
      QString name = LongName(c);
      if (opt.PricePerUnit && PriceCols.Has(c)) name += QStringLiteral(" je ME");
      AppendCsvField(header, name, opt.Delimiter, false);
    }
    header += u"\r\n";
  }
  auto encode = [&opt](const QString& text) {
    return opt.Encoding == TCsvEncoding::ceWin1252 ? EncodeWin1252(text) : text.toUtf8();
  };
  const QByteArray headerBytes = encode(header);
  file.Write(headerBytes.constData(), headerBytes.size());

  // The long text fills the catalog's cache on first use; once filled, every value that the
  // rows need is only read, so two threads can build rows at the same time.
  for (TDnCol c : opt.Cols)
    if (c == TDnCol::dcLangtext) {
      for (const TDnArticle* a : articles) cat.Langtext(*a);
      break;
    }

  std::mutex mutex;
  std::condition_variable changed;
  std::map<size_t, QByteArray> ready;  // finished batches waiting for their turn
  size_t nextBatch = 0, written = 0;
  bool stop = false;
  std::exception_ptr buildError;
  auto build = [&] {
    QString text;
    try {
      for (;;) {
        size_t b;
        {
          std::unique_lock<std::mutex> lock(mutex);
          changed.wait(lock, [&] { return stop || nextBatch < written + kCsvBatchesAhead; });
          if (stop || nextBatch >= batches) return;
          b = nextBatch++;
        }
        text.resize(0);
        const size_t end = std::min(total, (b + 1) * kCsvBatchRows);
        for (size_t r = b * kCsvBatchRows; r < end; ++r) {
          const TDnArticle& a = *articles[r];
          for (size_t i = 0; i < colCount; ++i) {
            if (i > 0) text += opt.Delimiter;
            AppendCsvField(text, CellValue(cat, a, opt.Cols[i], fmt, opt.PricePerUnit, opt.LangMode),
                           opt.Delimiter, crLf[i]);
          }
          text += u"\r\n";
        }
        QByteArray bytes = encode(text);
        {
          std::lock_guard<std::mutex> lock(mutex);
          ready.emplace(b, std::move(bytes));
        }
        changed.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!buildError) buildError = std::current_exception();
        stop = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> builders;
  struct TJoin {
    std::mutex& Mutex;
    std::condition_variable& Changed;
    bool& Stop;
    std::vector<std::thread>& Threads;
    ~TJoin() {
      {
        std::lock_guard<std::mutex> lock(Mutex);
        Stop = true;  // only matters when an exception leaves early
      }
      Changed.notify_all();
      for (std::thread& t : Threads)
        if (t.joinable()) t.join();
    }
  } join{mutex, changed, stop, builders};
  try {
    const int count = batches > 1 ? 2 : 1;
    for (int t = 0; t < count; ++t) builders.emplace_back(build);
  } catch (const std::system_error&) {
    throw TDnError(CannotWriteMessage(
        fileName, QStringLiteral("Es kann kein weiterer Thread gestartet werden.")));
  }
  // This thread writes the batches in their order.
  for (size_t b = 0; b < batches; ++b) {
    QByteArray bytes;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return stop || ready.count(b) > 0; });
      if (ready.count(b) == 0) break;  // a builder failed
      bytes = std::move(ready[b]);
      ready.erase(b);
    }
    file.Write(bytes.constData(), bytes.size());
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++written;
    }
    changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  changed.notify_all();
  for (std::thread& t : builders) t.join();
  if (buildError) {
    try {
      std::rethrow_exception(buildError);
    } catch (const TDnError&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw TDnError(
          CannotWriteMessage(fileName, QStringLiteral("Nicht gen\u00FCgend Arbeitsspeicher.")));
    }
  }
  file.Commit();
}
