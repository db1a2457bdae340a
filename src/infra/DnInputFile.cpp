// SPDX-License-Identifier: MIT
#include "infra/DnInputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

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

// --- mapped files and the pages that go away under them ---------------------------------------
//
// When another program shortens a file while it is mapped, touching a page beyond its new end
// raises SIGBUS. For the mappings registered here the handler puts zero pages in place of the
// rest of the mapping and notes where that began; the reading goes on over zeros and is cut
// short there. A SIGBUS anywhere else goes on to the handler that was there before.

constexpr int kGuardSlots = 32;
constexpr uintptr_t kPage = 4096;

struct TGuardSlot {
  std::atomic<uintptr_t> Begin{0};
  std::atomic<uintptr_t> End{0};
  std::atomic<intptr_t> Cut{-1};
};
TGuardSlot gGuards[kGuardSlots];
struct sigaction gPreviousBus;

void OnBus(int sig, siginfo_t* info, void* context) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(info->si_addr);
  for (TGuardSlot& g : gGuards) {
    const uintptr_t begin = g.Begin.load(std::memory_order_acquire);
    const uintptr_t end = g.End.load(std::memory_order_acquire);
    if (begin == 0 || addr < begin || addr >= end) continue;
    const uintptr_t page = addr & ~(kPage - 1);
    if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
      break;
    intptr_t cut = g.Cut.load(std::memory_order_relaxed);
    while ((cut < 0 || intptr_t(page - begin) < cut) &&
           !g.Cut.compare_exchange_weak(cut, intptr_t(page - begin))) {
    }
    return;
  }
  if ((gPreviousBus.sa_flags & SA_SIGINFO) && gPreviousBus.sa_sigaction) {
    gPreviousBus.sa_sigaction(sig, info, context);
  } else if (gPreviousBus.sa_handler != SIG_DFL && gPreviousBus.sa_handler != SIG_IGN) {
    gPreviousBus.sa_handler(sig);
  } else {
    // Returning repeats the access, which now ends the program as without this handler.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
  }
}

/// A free slot for the mapping [\a begin, \a end), or -1 when all are taken.
int Guard(const char* begin, qint64 length) {
  static std::once_flag installed;
  static bool ok = false;
  std::call_once(installed, [] {
    struct sigaction sa = {};
    sa.sa_sigaction = OnBus;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    ok = ::sigaction(SIGBUS, &sa, &gPreviousBus) == 0;
  });
  if (!ok) return -1;
  static std::mutex taking;
  std::lock_guard<std::mutex> lock(taking);
  for (int i = 0; i < kGuardSlots; ++i) {
    TGuardSlot& g = gGuards[i];
    if (g.Begin.load(std::memory_order_relaxed) != 0) continue;
    g.Cut.store(-1, std::memory_order_relaxed);
    g.End.store(reinterpret_cast<uintptr_t>(begin) + uintptr_t(length), std::memory_order_release);
    g.Begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
    return i;
  }
  return -1;
}

void Unguard(int slot) {
  gGuards[slot].Begin.store(0, std::memory_order_release);
  gGuards[slot].End.store(0, std::memory_order_release);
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
  out->Reset();
  reason->clear();
  if (FSize > 0 && MapAll(out, reason)) return reason->isEmpty();
  out->FData = static_cast<char*>(DnAllocLarge(size_t(FSize)));
  char* data = out->FData;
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
    out->FSize += p.Read;
    if (p.From + p.Read < p.To) break;
  }
  return true;
}

bool TDnInputFile::MapAll(TDnFileBytes* out, QString* reason) {
  // Mapped, the file's pages are used where the system keeps them anyway: nothing is copied
  // and no fresh memory has to be cleared for it.
  void* p = ::mmap(nullptr, size_t(FSize), PROT_READ, MAP_PRIVATE | MAP_POPULATE, FFd, 0);
  if (p == MAP_FAILED) return false;
  const int guard = Guard(static_cast<const char*>(p), FSize);
  if (guard < 0) {
    ::munmap(p, size_t(FSize));
    return false;
  }
  out->FData = static_cast<char*>(p);
  out->FSize = FSize;
  out->FMapped = FSize;
  out->FGuard = guard;
  ::madvise(p, size_t(FSize), MADV_SEQUENTIAL);
  // Every page once, so that one that cannot be had shows now, before anything is made of it.
  const volatile char* bytes = out->FData;
  for (qint64 i = 0; i < FSize; i += qint64(kPage)) (void)bytes[i];
  const qint64 cut = out->CutAt();
  if (cut >= 0) {
    struct stat st;
    if (::fstat(FFd, &st) == 0 && st.st_size < FSize) {
      out->FSize = std::min<qint64>(cut, st.st_size);  // shrank meanwhile: what is still there
    } else {
      *reason = DnReadErrorText(EIO, FPath);  // a page that could not be read
      out->Reset();
    }
  }
  return true;
}

TDnFileBytes::~TDnFileBytes() { Reset(); }

TDnFileBytes::TDnFileBytes(TDnFileBytes&& other) noexcept { *this = std::move(other); }

TDnFileBytes& TDnFileBytes::operator=(TDnFileBytes&& other) noexcept {
  if (this == &other) return *this;
  Reset();
  FData = std::exchange(other.FData, nullptr);
  FSize = std::exchange(other.FSize, 0);
  FMapped = std::exchange(other.FMapped, 0);
  FReleased = std::exchange(other.FReleased, 0);
  FGuard = std::exchange(other.FGuard, -1);
  return *this;
}

void TDnFileBytes::Reset() {
  if (FGuard >= 0) {
    Unguard(FGuard);
    ::munmap(FData, size_t(FMapped));
  } else if (FData) {
    DnFreeLarge(FData);
  }
  FData = nullptr;
  FSize = FMapped = FReleased = 0;
  FGuard = -1;
}

qint64 TDnFileBytes::CutAt() const {
  if (FGuard < 0) return -1;
  return qint64(gGuards[FGuard].Cut.load(std::memory_order_acquire));
}

void TDnFileBytes::ReleaseBefore(qint64 pos) {
  constexpr qint64 kStep = qint64(8) << 20;
  pos = std::min(pos, FSize);
  if (!FData || pos - FReleased < kStep) return;
  DnReleasePages(FData + FReleased, size_t(pos - FReleased));
  FReleased = pos & ~qint64(4095);
}

qint64 DnPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return qint64(pages) * pageSize;
}
