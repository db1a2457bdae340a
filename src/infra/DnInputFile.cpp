// SPDX-License-Identifier: MIT
#include "infra/DnInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>

#include "infra/DnError.h"
#include "infra/DnParallel.h"

namespace {

// From this size on a file is read in two halves at once.
constexpr qint64 kTwoHalvesFrom = qint64(64) << 20;

/// Reads [from, to) of \a fd into \a data at the same offsets. Returns the bytes read (fewer
/// when the file ended early) or -errno.
qint64 ReadRange(int fd, char* data, qint64 from, qint64 to) {
  qint64 done = from;
  while (done < to) {
    const ssize_t n = ::pread(fd, data + done, size_t(std::min<qint64>(to - done, 1 << 26)), done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -qint64(errno);
    }
    if (n == 0) break;
    done += n;
  }
  return done - from;
}

/// The reason for ENOTDIR: some part of the path before the name is a file. The first such part
/// from the top is the one the system stumbled on.
QString NotAFolderText(const QString& path) {
  QStringList parents;
  for (QString dir = QFileInfo(path).path();;) {
    parents.prepend(dir);
    const QString up = QFileInfo(dir).path();
    if (up == dir) break;
    dir = up;
  }
  for (const QString& p : parents) {
    const QFileInfo fi(p);
    if (fi.exists() && !fi.isDir())
      return QStringLiteral("\u201E%1\u201C ist eine Datei, kein Ordner.").arg(fi.fileName());
  }
  return QStringLiteral("Ein Teil des Pfades ist kein Ordner.");
}

}  // namespace

QString DnReadErrorText(int err, const QString& path) {
  switch (err) {
    case ENOENT:
      return QStringLiteral("Die Datei wurde nicht gefunden.");
    case EACCES:
    case EPERM:
      return QStringLiteral("Keine Berechtigung zum Lesen.");
    case EISDIR:
      return QStringLiteral("Das ist ein Ordner, keine Datei.");
    case ENOTDIR:
      return NotAFolderText(path);
    case ENAMETOOLONG:
      return QStringLiteral("Der Name oder der Pfad ist zu lang.");
    case ELOOP:
      return QStringLiteral(
          "Zu viele symbolische Verkn\u00FCpfungen im Pfad, vermutlich eine Schleife.");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("Zu viele Dateien gleichzeitig ge\u00F6ffnet.");
    case ENXIO:
    case ENODEV:
      return QStringLiteral("Das ist keine gew\u00F6hnliche Datei.");
    case EIO:
      return QStringLiteral("Ein-/Ausgabefehler beim Lesen des Datentr\u00E4gers.");
    case ESTALE:
      return QStringLiteral("Die Datei wurde auf dem Netzlaufwerk ersetzt oder entfernt.");
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
      return QStringLiteral("Das Netzlaufwerk antwortet nicht.");
    case ENOMEM:
      return DnOutOfMemoryText();
    default:
      return QStringLiteral("Lesefehler (Systemfehler %1).").arg(err);
  }
}

TDnInputFile::~TDnInputFile() {
  if (FFd >= 0) ::close(FFd);
}

bool TDnInputFile::Open(const QString& path, QString* reason) {
  FPath = path;
  const QByteArray native = QFile::encodeName(path);
  struct stat st;
  // A folder opens like a file: it is refused before.
  if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *reason = DnReadErrorText(EISDIR, path);
    return false;
  }
  FFd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0 || ::fstat(FFd, &st) != 0) {
    *reason = DnReadErrorText(errno, path);
    return false;
  }
  FSize = st.st_size;
  return true;
}

bool TDnInputFile::ReadAll(TDnFileBytes* out, QString* reason) {
  out->Data.reset(static_cast<char*>(DnAllocLarge(size_t(FSize))));
  out->Size = 0;
  char* data = out->Data.get();
  const int fd = FFd;
  struct TPart {
    qint64 From = 0, To = 0, Read = 0;
  } parts[2];
  // Filling fresh memory is much of the work, so a large file is read in two halves at once.
  const int count = DnPartsFor(FSize, kTwoHalvesFrom);
  DnSplitRange(FSize, count, [&](qsizetype from, qsizetype to, int part) {
    parts[part] = TPart{from, to, ReadRange(fd, data, from, to)};
  });
  for (const TPart& p : parts)
    if (p.Read < 0) {
      *reason = DnReadErrorText(int(-p.Read), FPath);
      return false;
    }
  // A file that shrank while being read keeps what was read up to the first gap.
  for (const TPart& p : parts) {
    out->Size += p.Read;
    if (p.From + p.Read < p.To) break;
  }
  return true;
}

void TDnFileBytes::ReleaseBefore(qint64 pos) {
  constexpr qint64 kStep = qint64(8) << 20;
  pos = std::min(pos, Size);
  if (!Data || pos - FReleased < kStep) return;
  DnReleasePages(Data.get() + FReleased, size_t(pos - FReleased));
  FReleased = pos & ~qint64(4095);
}

qint64 DnPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return qint64(pages) * pageSize;
}
