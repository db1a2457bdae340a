// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "TestText.h"
#include "infra/DnInputFile.h"

namespace {

TEST(InputFileTest, ReadsTheWholeFile) {
  QTemporaryDir dir;
  // From 64 MiB on the file is read in two halves by two threads; every byte must land in
  // its place, the odd one at the end too.
  for (qint64 size : {qint64(0), qint64(1), qint64(4099), (qint64(64) << 20) + 7}) {
    SCOPED_TRACE(size);
    QByteArray data(size, Qt::Uninitialized);
    uint32_t x = uint32_t(size);
    for (qint64 i = 0; i < size; ++i) {
      x = x * 1103515245u + 12345u;
      data[i] = char(x >> 24);
    }
    const QString path = dir.filePath(QStringLiteral("DATANORM.001"));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(f.write(data), size);
    }
    TDnInputFile file;
    QString reason;
    ASSERT_TRUE(file.Open(path, &reason)) << reason.toStdString();
    EXPECT_EQ(file.Size(), size);
    TDnFileBytes bytes;
    ASSERT_TRUE(file.ReadAll(&bytes, &reason)) << reason.toStdString();
    ASSERT_EQ(bytes.Size, size);
    ASSERT_NE(bytes.Data, nullptr);
    EXPECT_EQ(std::memcmp(bytes.Data.get(), data.constData(), size_t(size)), 0);
  }
}

TEST(InputFileTest, SystemErrorsInGerman) {
  // The errors a test cannot bring about on purpose; the others are met for real in the
  // reader's tests.
  QTemporaryDir dir;
  struct TCase {
    int Err;
    const char* Text;
  } cases[] = {
      {EMFILE,
       "Zu viele Dateien gleichzeitig ge\xC3\xB6"
       "ffnet."},
      {ENFILE,
       "Zu viele Dateien gleichzeitig ge\xC3\xB6"
       "ffnet."},
      {EIO, "Ein-/Ausgabefehler beim Lesen des Datentr\xC3\xA4gers."},
      {ENOMEM, "Nicht genug Arbeitsspeicher."},
      {EACCES, "Keine Berechtigung zum Lesen."},
      {ESTALE, "Die Datei wurde auf dem Netzlaufwerk ersetzt oder entfernt."},
      {ETIMEDOUT, "Das Netzlaufwerk antwortet nicht."},
      {EHOSTDOWN, "Das Netzlaufwerk antwortet nicht."},
      // Nothing on the way is a file: the reason cannot name one.
      {ENOTDIR, "Ein Teil des Pfades ist kein Ordner."},
      {EDOM, "Lesefehler (Systemfehler 33)."},
  };
  const QString path = dir.filePath(QStringLiteral("fehlt/auch/DATANORM.001"));
  for (const TCase& c : cases) EXPECT_EQ(DnReadErrorText(c.Err, path), U(c.Text)) << c.Err;
}

TEST(InputFileTest, PhysicalMemoryIsKnown) {
  // The input budget falls back to a fixed size when this is 0; on Linux it never should be.
  EXPECT_GT(DnPhysicalMemory(), qint64(64) << 20);
}

}  // namespace
