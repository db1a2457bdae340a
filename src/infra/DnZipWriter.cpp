// SPDX-License-Identifier: MIT
// ZIP archives through libzip, written through our own file callbacks into a target file. A
// member whose size is not known in advance is deflated in pieces into a scratch file in the
// folder for temporary files first; libzip then copies its compressed bytes as they are.
#include "infra/DnZipWriter.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>

#include "infra/DnDeflate.h"
#include "infra/DnError.h"
#include "infra/DnTargetFile.h"

namespace {

// Deflate level of every member, set explicitly: libzip's 0 means "its default", which behaves
// like the slowest level here. Deflating is the slow half of an export (the XML is generated
// faster than zlib compresses it), so the fastest level wins: for 1,000,000 articles with 14
// columns (890 MB of XML) level 1 took about 3.2 s for a 103 MB file, level 3 3.7 s for 95 MB,
// level 6 more than twice as long for 88 MB.
constexpr zip_uint32_t kDeflateLevel = 1;

/// A failure of the scratch file, which lives in the folder for temporary files.
QString ScratchReason(const QString& reason) {
  return QStringLiteral("Fehler bei der tempor\u00E4ren Datei in \u201E%1\u201C \u2013 %2")
      .arg(QDir::toNativeSeparators(QDir::tempPath()), reason);
}

/// The German reason for a libzip error that no file operation of ours explains.
QString ReasonForZipError(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY:
      return DnOutOfMemoryText();
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPNOTSUPP:
      return QStringLiteral("Fehler beim Komprimieren (zlib-Fehler %1).")
          .arg(zip_error_code_system(error));
    default:
      return QStringLiteral("Fehler beim Erstellen des ZIP-Archivs (libzip-Fehler %1).")
          .arg(zip_error_code_zip(error));
  }
}

// --- the files under the archives ----------------------------------------------------------
//
// libzip calls the callbacks from C: no exception may leave them. A failure of our own is kept
// as the TDnError that is thrown once libzip has given up.

/// Where an archive lives, the target file (write only; the old content is never read), or the
/// scratch file of a member (written, then read back).
struct TArchiveFile {
  TDnTargetFile* Target = nullptr;  // the package
  QFile* Scratch = nullptr;         // or the scratch file of a member
  QString FileName;                 // the target's name, for messages
  std::optional<TDnError> Failure;  // the first failure of a file operation
  bool Cancelled = false;           // the target file was asked to stop
  qint64 WritePos = 0;
  qint64 WriteEnd = 0;  // bytes written so far
  qint64 ReadPos = 0;
  qint64 Size = 0;  // the committed archive
  zip_error_t Error;

  TArchiveFile() { zip_error_init(&Error); }
  ~TArchiveFile() { zip_error_fini(&Error); }
  TArchiveFile(const TArchiveFile&) = delete;
  TArchiveFile& operator=(const TArchiveFile&) = delete;

  void Write(const char* data, qint64 len) {
    if (Target) {
      Target->Write(data, len);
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
    if (Target) Target->Seek(pos);  // the scratch file seeks on the next write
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
      Target->Commit();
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
  /// The first cause of the failure of \a za: a file's, else libzip's. Throws TDnCancelled
  /// instead when the failure was a cancel.
  TDnError ZipFailure(zip_t* za) const {
    if (Cancelled) throw TDnCancelled();
    if (Failure) return *Failure;
    return TDnError(CannotWriteMessage(FileName, ReasonForZipError(zip_get_error(za))));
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
        return 0;  // an uncommitted target file or a scratch file is dropped by its owner
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&f.Error, data, len);
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
      default:
        zip_error_set(&f.Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  } catch (const TDnError& e) {
    if (!f.Failure) f.Failure = e;
    zip_error_set(&f.Error, ZIP_ER_WRITE, 0);
  } catch (const TDnCancelled&) {
    f.Cancelled = true;
    zip_error_set(&f.Error, ZIP_ER_WRITE, 0);
  } catch (...) {
    zip_error_set(&f.Error, ZIP_ER_MEMORY, 0);
  }
  return -1;
}

// --- a member deflated in pieces ----------------------------------------------------------

/// The deflated data of a scratch file as a source whose data is compressed already: libzip
/// copies it unchanged and takes size and CRC from its stat.
struct TDeflatedMember {
  TArchiveFile File;
  time_t MTime = 0;
  quint32 Crc = 0;
  qint64 Size = 0;  // uncompressed
};

zip_int64_t DeflatedMemberCallback(void* userdata, void* data, zip_uint64_t len,
                                   zip_source_cmd_t cmd) {
  TDeflatedMember& m = *static_cast<TDeflatedMember*>(userdata);
  TArchiveFile& f = m.File;
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      f.ReadPos = 0;
      return 0;
    case ZIP_SOURCE_READ:
      try {
        return f.Read(static_cast<char*>(data), qint64(len));
      } catch (const TDnError& e) {
        if (!f.Failure) f.Failure = e;
        zip_error_set(&f.Error, ZIP_ER_READ, 0);
      } catch (...) {
        zip_error_set(&f.Error, ZIP_ER_MEMORY, 0);
      }
      return -1;
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &f.Error);
      if (!st) return -1;
      zip_stat_init(st);
      st->mtime = m.MTime;
      st->size = zip_uint64_t(m.Size);
      st->comp_size = zip_uint64_t(f.Size);
      st->crc = m.Crc;
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->valid |= ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                   ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&f.Error, data, len);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&f.Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// --- archives --------------------------------------------------------------------------------

/// Owns an open archive until it is closed.
using TZip = std::unique_ptr<zip_t, void (*)(zip_t*)>;

TZip NoArchive() { return TZip(nullptr, &zip_discard); }

/// Opens an archive on \a file through a source of its own.
TZip OpenArchive(TArchiveFile& file, int flags) {
  zip_source_t* src = zip_source_function_create(&ArchiveFileCallback, &file, nullptr);
  if (!src) throw TDnError(CannotWriteMessage(file.FileName, DnOutOfMemoryText()));
  zip_error_t error;
  zip_error_init(&error);
  zip_t* za = zip_open_from_source(src, flags, &error);
  if (!za) {
    zip_source_free(src);
    const QString reason = ReasonForZipError(&error);
    zip_error_fini(&error);
    if (file.Cancelled) throw TDnCancelled();
    if (file.Failure) throw *file.Failure;
    throw TDnError(CannotWriteMessage(file.FileName, reason));
  }
  zip_error_fini(&error);
  return TZip(za, &zip_discard);
}

/// Adds \a src (owned by the archive from here on) as the next member \a name, deflated unless
/// \a deflate is false (a member copied as it is).
void AddMember(TArchiveFile& file, zip_t* za, const char* name, zip_source_t* src, bool deflate) {
  zip_int64_t index = -1;
  if (src) {
    index = zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8);
    if (index < 0) zip_source_free(src);
  }
  if (index < 0 || (deflate && zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE,
                                                        kDeflateLevel) < 0))
    throw file.ZipFailure(za);
}

}  // namespace

// --- scratch file --------------------------------------------------------------------------

struct TDnZipScratch::TImpl {
  QTemporaryFile File{QDir::tempPath() + QStringLiteral("/tessaro-XXXXXX.deflate")};
  TDeflatedMember Member;
  TDnZipPull Pull;  // between Begin and Finish, if given
  bool Finished = false;
};

TDnZipScratch::TDnZipScratch(const QString& fileName) : F(std::make_unique<TImpl>()) {
  errno = 0;
  if (!F->File.open())
    throw TDnError(
        CannotWriteMessage(fileName, ScratchReason(WriteErrorReason(errno != 0 ? errno : EIO))));
#ifdef Q_OS_UNIX
  // Without a name it vanishes with the process, however that ends.
  QFile::remove(F->File.fileName());
#endif
  F->Member.File.Scratch = &F->File;
  F->Member.File.FileName = fileName;
}

TDnZipScratch::~TDnZipScratch() = default;

void TDnZipScratch::Begin(time_t mtime, TDnZipPull pull) {
  F->Member.MTime = mtime;
  F->Pull = std::move(pull);
}

void TDnZipScratch::Add(const TDnDeflatedPiece& piece) {
  TDeflatedMember& m = F->Member;
  if (!piece.Data.isEmpty()) m.File.Write(piece.Data.constData(), piece.Data.size());
  m.Crc = DnCrc32Combine(m.Crc, piece.Crc, piece.Size);
  m.Size += piece.Size;
}

void TDnZipScratch::Finish() {
  if (F->Pull) {
    QByteArray piece;
    while (F->Pull(&piece)) {
      Add(DnDeflatePiece(piece));
      piece.clear();
    }
    F->Pull = nullptr;
  }
  F->Member.File.Write(kDnDeflateEnd, sizeof kDnDeflateEnd);
  F->Member.File.Commit();
  F->Finished = true;
}

// --- package -------------------------------------------------------------------------------

struct TDnZipWriter::TImpl {
  TArchiveFile Archive;
  std::deque<QByteArray> Data;               // the members' data until Close
  const TArchiveFile* CopiedFrom = nullptr;  // the scratch file read by Close, if any
  TZip Zip = NoArchive();

  [[noreturn]] void Fail() {
    // The file that failed first explains it best: ours, then the scratch file we copy from.
    if (Archive.Cancelled) throw TDnCancelled();
    if (!Archive.Failure && CopiedFrom && CopiedFrom->Failure) throw *CopiedFrom->Failure;
    throw Archive.ZipFailure(Zip.get());
  }
};

TDnZipWriter::TDnZipWriter(TDnTargetFile& target) : F(std::make_unique<TImpl>()) {
  F->Archive.Target = &target;
  F->Archive.FileName = target.FileName();
  F->Zip = OpenArchive(F->Archive, ZIP_CREATE | ZIP_TRUNCATE);
}

TDnZipWriter::~TDnZipWriter() = default;

void TDnZipWriter::AddDeflated(const char* name, QByteArrayView data) {
  const QByteArray& kept = F->Data.emplace_back(data.toByteArray());
  zip_t* za = F->Zip.get();
  AddMember(F->Archive, za, name,
            zip_source_buffer(za, kept.constData(), zip_uint64_t(kept.size()), 0), true);
}

void TDnZipWriter::AddCopy(const char* name, TDnZipScratch& scratch) {
  F->CopiedFrom = &scratch.F->Member.File;
  zip_t* za = F->Zip.get();
  AddMember(F->Archive, za, name,
            zip_source_function(za, &DeflatedMemberCallback, &scratch.F->Member), false);
}

void TDnZipWriter::Close() {
  if (zip_close(F->Zip.get()) != 0) F->Fail();
  F->Zip.release();  // zip_close has freed it
}
