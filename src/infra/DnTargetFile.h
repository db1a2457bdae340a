#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <atomic>

/// A file being written that replaces its target only on Commit. Until then nothing is visible
/// at the target's name: a failure, or destroying the object uncommitted, leaves the previous
/// file as it was and no temporary file behind. The new file is written next to the target
/// (without a name where the system allows it). Every operation throws TDnError with a German
/// message that names the target. One thread at a time.
class TDnTargetFile {
 public:
  /// Opens the new file for \a fileName. A missing name or folder, a folder that is a file and a
  /// target that is a folder are named precisely before the system is asked.
  explicit TDnTargetFile(const QString& fileName);
  /// Drops the new file unless it has been committed.
  ~TDnTargetFile();
  TDnTargetFile(const TDnTargetFile&) = delete;
  TDnTargetFile& operator=(const TDnTargetFile&) = delete;

  /// Writes \a len bytes of \a data at the current position. Small writes are collected in
  /// memory first.
  void Write(const char* data, qint64 len);
  /// Moves the position to \a pos, for overwriting what was written before.
  void Seek(qint64 pos);
  /// The position of the next write.
  qint64 Pos() const { return FPos; }
  /// Replaces the target with the complete new file.
  void Commit();
  /// From now on every write first looks at *\a cancel (null: none) and, once it is set, drops
  /// the new file and throws TDnCancelled; the previous file stays. *\a cancel must outlive
  /// the object.
  void SetCancel(const std::atomic<bool>* cancel) { FCancel = cancel; }
  /// The target's name, as given.
  const QString& FileName() const { return FName; }

 private:
  void Flush();
  /// Counts \a len bytes passed to the file and flushes them to the disk now and then.
  void Written(qint64 len);
  /// Drops the new file and throws TDnCancelled when the cancel flag is set.
  void CheckCancel();
  /// Throws the German error for the failure that the last file operation reported.
  [[noreturn]] void Fail(int err);

  QString FName;
  QSaveFile FFile;
  QByteArray FBuf;       // written but not yet passed to the file
  qint64 FPos = 0;       // logical position: the file's position plus FBuf
  qint64 FUnsynced = 0;  // bytes passed to the file since the last flush to the disk
  const std::atomic<bool>* FCancel = nullptr;
};

/// "Die Datei „…“ kann nicht geschrieben werden: " + \a reason, with \a fileName in the
/// system's notation.
QString CannotWriteMessage(const QString& fileName, const QString& reason);
/// The German reason for the system error number \a err of a file operation, "Systemfehler
/// \a err." for one without a text of its own.
QString WriteErrorReason(int err);
