#pragma once
// SPDX-License-Identifier: MIT
// Input files read as a whole, and the German reasons when that fails: the one place where
// reading meets the operating system's file calls, so that a port changes this unit only.

#include <QString>
#include <memory>

#include "infra/DnMemory.h"

/// The bytes of a whole file, in a block from DnAllocLarge.
struct TDnFileBytes {
  std::unique_ptr<char, TDnLargeFree> Data;
  qint64 Size = 0;
  /// Gives the memory of the bytes before \a pos back to the system, in steps of several MB,
  /// so that a file read from front to back does not stay in memory beside what is made of it.
  /// The bytes before \a pos must not be read any more.
  void ReleaseBefore(qint64 pos);

 private:
  qint64 FReleased = 0;
};

/// A file opened to be read as a whole. Closes it when destroyed.
class TDnInputFile {
 public:
  TDnInputFile() = default;
  ~TDnInputFile();
  TDnInputFile(const TDnInputFile&) = delete;
  TDnInputFile& operator=(const TDnInputFile&) = delete;

  /// Opens \a path for reading. False, with *\a reason set (see DnReadErrorText), when it cannot
  /// be opened or is a folder.
  bool Open(const QString& path, QString* reason);
  /// The file's size when it was opened.
  qint64 Size() const { return FSize; }
  /// Reads the whole file into a new block of Size() bytes, a large file in two halves at once.
  /// Throws std::bad_alloc, before reading, when there is no room for the block. False, with
  /// *\a reason set, on a read error. A file that shrank meanwhile keeps what was read up to the
  /// first gap (*\a out says how much).
  bool ReadAll(TDnFileBytes* out, QString* reason);

 private:
  QString FPath;
  int FFd = -1;
  qint64 FSize = 0;
};

/// The German reason, one sentence, why \a path cannot be read after the system error \a err
/// (an errno value): "Die Datei wurde nicht gefunden." Names the part of \a path that is a file
/// where a folder was expected.
QString DnReadErrorText(int err, const QString& path);

/// The machine's physical memory in bytes, or 0 when it cannot be found out.
qint64 DnPhysicalMemory();
