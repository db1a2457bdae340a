#pragma once
// SPDX-License-Identifier: MIT
// What the fuzz targets share: a folder in memory (tmpfs) for the files an input becomes, and a
// budget that keeps every load well below the fuzzer's memory limit.
#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

/// The raw input one load may take: a ZIP that expands beyond it is refused with the German
/// message, long before the fuzzer's own limit of 2 GB.
constexpr qint64 kFuzzInputBudget = qint64(64) << 20;

/// A folder of this process under /dev/shm (or /tmp), emptied for every input and removed when
/// the process ends.
inline const QString& FuzzDir() {
  static const QString dir = [] {
    QByteArray templ = QFileInfo::exists(QStringLiteral("/dev/shm"))
                           ? QByteArray("/dev/shm/tessaro-fuzz-XXXXXX")
                           : QByteArray("/tmp/tessaro-fuzz-XXXXXX");
    if (!mkdtemp(templ.data())) abort();
    return QString::fromLocal8Bit(templ);
  }();
  static const bool cleanup = std::atexit([] { QDir(FuzzDir()).removeRecursively(); }) == 0;
  (void)cleanup;
  return dir;
}

/// Removes every file of FuzzDir().
inline void ClearFuzzDir() {
  QDir dir(FuzzDir());
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    dir.remove(name);
}

/// Writes \a size bytes at \a data to the file \a name in FuzzDir() and returns its path.
inline QString WriteFuzzFile(const QString& name, const char* data, size_t size) {
  const QString path = FuzzDir() + u'/' + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
  if (size > 0 && f.write(data, qint64(size)) != qint64(size)) abort();
  return path;
}
