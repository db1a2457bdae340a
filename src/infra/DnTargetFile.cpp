// SPDX-License-Identifier: MIT
#include "infra/DnTargetFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "infra/DnError.h"

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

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

QString CannotWriteMessage(const QString& fileName, const QString& reason) {
  return QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: %2")
      .arg(QDir::toNativeSeparators(fileName), reason);
}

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
      return DnOutOfMemoryText();
    default:
      return QStringLiteral("Systemfehler %1.").arg(err);
  }
}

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

// QSaveFile drops a file that was never committed.
TDnTargetFile::~TDnTargetFile() = default;

void TDnTargetFile::Write(const char* data, qint64 len) {
  if (len <= 0) return;
  if (FBuf.size() + len > kFileBufSize) {
    CheckCancel();  // about once a megabyte: cheap, and soon enough for the user
    Flush();
  }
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
  CheckCancel();  // the last moment at which the previous file can still stay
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

void TDnTargetFile::CheckCancel() {
  if (!FCancel || !FCancel->load(std::memory_order_relaxed)) return;
  FFile.cancelWriting();
  FBuf.clear();
  throw TDnCancelled();
}

void TDnTargetFile::Fail(int err) {
  const QFileDevice::FileError e = FFile.error();
  // A file that failed once must never replace the target, whatever the caller does next.
  FFile.cancelWriting();
  FBuf.clear();
  throw TDnError(
      CannotWriteMessage(FName, err != 0 ? WriteErrorReason(err) : ReasonForFileError(e)));
}
