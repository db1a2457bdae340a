#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QString>

/// One member of a ZIP archive, read from front to back in pieces, so that a large member never
/// has to be in memory as a whole. Errors are TDnError with a German message naming the archive.
class TDnZipMemberReader {
 public:
  /// Opens the member \a member of the archive \a archive.
  TDnZipMemberReader(const QString& archive, const QString& member);
  ~TDnZipMemberReader();
  TDnZipMemberReader(const TDnZipMemberReader&) = delete;
  TDnZipMemberReader& operator=(const TDnZipMemberReader&) = delete;

  /// Reads up to \a max bytes into \a buf; 0 at the member's end.
  qint64 Read(char* buf, qint64 max);

 private:
  [[noreturn]] void Fail(const QString& reason) const;
  QString FArchive;
  void* FZip = nullptr;
  void* FFile = nullptr;
};

/// Whether the archive \a archive holds a member named \a member; false when it cannot be opened.
bool DnZipHasMember(const QString& archive, const QString& member);
