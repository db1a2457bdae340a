// SPDX-License-Identifier: MIT
// Reading one ZIP member in pieces through libzip.
#include "infra/DnZipReader.h"

#include <zip.h>

#include <QDir>
#include <QFile>

#include "infra/DnError.h"

namespace {

// Opens the archive read-only; QFile::encodeName turns the path into the local 8-bit file-name
// encoding that zip_open takes.
zip_t* OpenArchive(const QString& archive, int* err) {
  return zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, err);
}

}  // namespace

TDnZipMemberReader::TDnZipMemberReader(const QString& archive, const QString& member)
    : FArchive(archive) {
  int err = 0;
  zip_t* z = OpenArchive(archive, &err);
  // Fail throws, so construction stops here and the destructor never runs; libzip's error code
  // goes into the message.
  if (!z)
    Fail(QStringLiteral("Das ZIP-Archiv kann nicht ge\u00F6ffnet werden (Fehler %1).").arg(err));
  zip_file_t* f = zip_fopen(z, member.toUtf8().constData(), 0);
  if (!f) {
    // The archive is discarded by hand because FZip is still unset at this point and nothing else
    // would free it.
    zip_discard(z);
    Fail(QStringLiteral("\u201E%1\u201C fehlt im Archiv.").arg(member));
  }
  // The handles are stored only once both opens have succeeded.
  FZip = z;
  FFile = f;
}

TDnZipMemberReader::~TDnZipMemberReader() {
  if (FFile) zip_fclose(static_cast<zip_file_t*>(FFile));
  if (FZip) zip_discard(static_cast<zip_t*>(FZip));
}

qint64 TDnZipMemberReader::Read(char* buf, qint64 max) {
  const zip_int64_t n = zip_fread(static_cast<zip_file_t*>(FFile), buf, zip_uint64_t(max));
  // A negative count is a read error, explained by libzip's message for the member.
  if (n < 0) Fail(QString::fromUtf8(zip_file_strerror(static_cast<zip_file_t*>(FFile))));
  return qint64(n);
}

void TDnZipMemberReader::Fail(const QString& reason) const {
  throw TDnError(QStringLiteral("\u201E%1\u201C kann nicht gelesen werden: %2")
                     .arg(QDir::toNativeSeparators(FArchive), reason));
}

bool DnZipHasMember(const QString& archive, const QString& member) {
  int err = 0;
  zip_t* z = OpenArchive(archive, &err);
  if (!z) return false;
  // Only looks the name up; no member is opened, and zip_discard closes without writing anything.
  const bool has = zip_name_locate(z, member.toUtf8().constData(), 0) >= 0;
  zip_discard(z);
  return has;
}
