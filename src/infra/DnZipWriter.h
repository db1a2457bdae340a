#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <ctime>
#include <functional>
#include <memory>

class TDnTargetFile;
struct TDnDeflatedPiece;

/// Hands out the next piece of a member's data: moves it to *\a piece and returns true, or
/// returns false at the end. May throw; see TDnZipScratch::Finish.
using TDnZipPull = std::function<bool(QByteArray* piece)>;

/// A deflated member of unknown size, kept while it is made in a file in the folder for
/// temporary files (without a name where the system allows it), from pieces deflated on their
/// own (DnDeflatePiece), possibly on other threads. A TDnZipWriter then copies its compressed
/// bytes unchanged, with its size known. Errors are TDnError with a German message that names
/// \a fileName, the target that the member serves.
class TDnZipScratch {
 public:
  /// Creates the scratch file.
  explicit TDnZipScratch(const QString& fileName);
  ~TDnZipScratch();
  TDnZipScratch(const TDnZipScratch&) = delete;
  TDnZipScratch& operator=(const TDnZipScratch&) = delete;

  /// Starts the member, dated \a mtime. Its data comes from Add or, if given, from \a pull,
  /// which Finish pulls.
  void Begin(time_t mtime, TDnZipPull pull = {});
  /// Appends the next piece of the member's data.
  void Add(const TDnDeflatedPiece& piece);
  /// Pulls the rest of the member from the pull function, if any, in the calling thread and
  /// deflates it on the way, then ends the member. On failure the first cause is thrown: the
  /// exception of the pull function as it was thrown, else the failure of the scratch file.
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
