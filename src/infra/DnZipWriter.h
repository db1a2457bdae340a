#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <ctime>
#include <functional>
#include <memory>

class TDnTargetFile;

/// Hands out the next piece of a member's data: moves it to *\a piece and returns true, or
/// returns false at the end. May throw; see TDnZipScratch::Finish.
using TDnZipPull = std::function<bool(QByteArray* piece)>;

/// A ZIP archive in the folder for temporary files (without a name where the system allows it)
/// that holds one deflated member of unknown size, pulled piece by piece. Its member can then
/// be copied, still compressed, into a TDnZipWriter, where its size is known. Errors are
/// TDnError with a German message that names \a fileName, the target that the archive serves.
class TDnZipScratch {
 public:
  /// Creates the scratch file.
  explicit TDnZipScratch(const QString& fileName);
  ~TDnZipScratch();
  TDnZipScratch(const TDnZipScratch&) = delete;
  TDnZipScratch& operator=(const TDnZipScratch&) = delete;

  /// Starts the archive with the member \a name, dated \a mtime, whose data \a pull hands out
  /// once Finish runs. Nothing is pulled yet.
  void Begin(const char* name, time_t mtime, TDnZipPull pull);
  /// Pulls the member to its end in the calling thread and deflates it on the way. On failure
  /// the first cause is thrown: the exception of \a pull as it was thrown, else the failure of
  /// the scratch file, else libzip's.
  void Finish();

 private:
  friend class TDnZipWriter;
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

/// A ZIP archive written through a target file, which it commits once the archive is complete;
/// every member is deflated. Errors are TDnError with a German message that names the target.
class TDnZipWriter {
 public:
  /// Starts an archive that replaces the content of \a target (kept open by the caller).
  explicit TDnZipWriter(TDnTargetFile& target);
  /// An archive that was not closed leaves the target uncommitted.
  ~TDnZipWriter();
  TDnZipWriter(const TDnZipWriter&) = delete;
  TDnZipWriter& operator=(const TDnZipWriter&) = delete;

  /// Adds \a data as the next member \a name, to be deflated on Close.
  void AddDeflated(const char* name, QByteArrayView data);
  /// Adds the member of \a scratch (finished, and kept until Close) as the next member \a name,
  /// its compressed bytes copied unchanged.
  void AddCopy(const char* name, TDnZipScratch& scratch);
  /// Writes the archive and commits the target.
  void Close();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
