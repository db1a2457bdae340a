// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestFileSizeLimit.h"
#include "TestZip.h"
#include "infra/DnDeflate.h"
#include "infra/DnError.h"
#include "infra/DnTargetFile.h"
#include "infra/DnZipWriter.h"

namespace {

/// Pieces of many sizes, empty ones among them, some larger than libzip's reads.
std::vector<QByteArray> Pieces() {
  // Piece i holds i*i*37 cycling letters, except the empty pieces where i % 7 == 3 (3, 10, 17 and
  // so on). Piece 59, for example, has 128797 bytes.
  std::vector<QByteArray> pieces;
  for (int i = 0; i < 60; ++i) {
    QByteArray p;
    for (int k = 0; k < (i % 7 == 3 ? 0 : i * i * 37); ++k) p += char('a' + (i * 31 + k) % 26);
    pieces.push_back(p);
  }
  return pieces;
}

/// A pull function that hands out \a pieces, then the end.
TDnZipPull PullOf(const std::vector<QByteArray>& pieces) {
  // The lambda is not mutable, so it cannot advance a captured size_t. The shared counter can be
  // advanced through the const capture, and every copy of the pull function shares one position.
  auto next = std::make_shared<size_t>(0);
  return [pieces, next](QByteArray* piece) {
    if (*next >= pieces.size()) return false;
    *piece = pieces[(*next)++];
    return true;
  };
}

class ZipWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FTarget = FDir.filePath(QStringLiteral("paket.zip"));
    QFile old(FTarget);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  // An ASSERT failure here returns only from this helper, and the test continues.
  void ExpectOldFileOnly() {
    QFile f(FTarget);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("alt"));
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("paket.zip")});
  }

  QTemporaryDir FDir;
  QString FTarget;
};

TEST_F(ZipWriterTest, PackageHoldsDeflatedAndCopiedMembersInOrder) {
  const std::vector<QByteArray> pieces = Pieces();
  QByteArray streamed;
  for (const QByteArray& p : pieces) streamed += p;
  ASSERT_GT(streamed.size(), 1 << 20);
  const time_t mtime = QDateTime(QDate(2025, 2, 3), QTime(10, 20, 30)).toSecsSinceEpoch();

  TDnTargetFile target(FTarget);
  TDnZipScratch scratch(FTarget);
  // The whole streamed member is produced into the scratch and finished before the writer adds it.
  scratch.Begin(mtime, PullOf(pieces));
  scratch.Finish();
  TDnZipWriter zip(target);
  zip.AddDeflated("a.txt", QByteArray("erstes"));
  zip.AddCopy("ordner/gross.txt", scratch);
  zip.AddDeflated("b.xml", QByteArray(100000, 'b'));
  // Members must come back in the order they were added, with the copied member between the two
  // deflated ones.
  zip.Close();

  const std::vector<TZipMember> members = ReadZip(FTarget);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].Name, "a.txt");
  EXPECT_EQ(members[0].Data, "erstes");
  EXPECT_EQ(members[1].Name, "ordner/gross.txt");
  EXPECT_TRUE(members[1].Data == streamed.toStdString());  // not printed: megabytes
  EXPECT_EQ(members[1].MTime, mtime);
  EXPECT_EQ(members[2].Name, "b.xml");
  EXPECT_EQ(members[2].Data, std::string(100000, 'b'));
  for (const TZipMember& m : members) EXPECT_EQ(m.Method, ZIP_CM_DEFLATE) << m.Name;
  // Deflated, not stored: the repetitive content shrinks.
  EXPECT_LT(QFileInfo(FTarget).size(), streamed.size() / 4);
}

TEST_F(ZipWriterTest, MembersFromPiecesDeflatedApartReadBackWithTheirCrc) {
  // Pieces cut at awkward places, empty ones among them, deflated in any order (as threads
  // finish them) and added in theirs; and members with no data or a single byte.
  const std::vector<QByteArray> pieces = Pieces();
  QByteArray whole;
  for (const QByteArray& p : pieces) whole += p;
  std::vector<TDnDeflatedPiece> deflated(pieces.size());
  // Deflating from the last piece to the first mimics threads finishing out of order, while the
  // pieces are still added in index order.
  for (size_t i = pieces.size(); i-- > 0;) deflated[i] = DnDeflatePiece(pieces[i]);
  struct TCase {
    const char* Name;
    std::vector<TDnDeflatedPiece> Pieces;
    QByteArray Data;
  };
  // The cases cover all pieces, no pieces at all, two empty deflated pieces, and a single byte.
  // The empty cases must still produce valid deflate members.
  const TCase cases[] = {
      {"pieces.txt", deflated, whole},
      {"leer.txt", {}, QByteArray()},
      {"leere-stuecke.txt", {DnDeflatePiece({}), DnDeflatePiece({})}, QByteArray()},
      {"ein-byte.txt", {DnDeflatePiece("x")}, QByteArray("x")},
  };
  std::vector<std::unique_ptr<TDnZipScratch>> scratches;
  TDnTargetFile target(FTarget);
  TDnZipWriter zip(target);
  for (const TCase& c : cases) {
    // The vector keeps every scratch alive until zip.Close(), and the unique_ptr keeps each one at
    // a fixed address while the vector grows.
    TDnZipScratch& scratch = *scratches.emplace_back(std::make_unique<TDnZipScratch>(FTarget));
    // Begin is called without a pull function, and the data comes through Add instead.
    scratch.Begin(0);
    for (const TDnDeflatedPiece& p : c.Pieces) scratch.Add(p);
    scratch.Finish();
    zip.AddCopy(c.Name, scratch);
  }
  zip.Close();

  const std::vector<TZipMember> members = ReadZip(FTarget);
  ASSERT_EQ(members.size(), std::size(cases));
  int err = 0;
  // libzip is opened directly so that zip_stat_index can give each member's stored CRC and size,
  // compared against zlib's crc32 of the expected data.
  zip_t* za = zip_open(QFile::encodeName(FTarget).constData(), ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr);
  for (size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(members[i].Name, cases[i].Name);
    EXPECT_EQ(members[i].Method, ZIP_CM_DEFLATE);
    EXPECT_TRUE(members[i].Data == cases[i].Data.toStdString());
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, i, 0, &st), 0);
    const QByteArray& d = cases[i].Data;
    EXPECT_EQ(st.crc, crc32(0, reinterpret_cast<const Bytef*>(d.constData()), uInt(d.size())));
    EXPECT_EQ(st.size, zip_uint64_t(d.size()));
  }
  // zip_discard closes the read-only archive without writing anything.
  zip_discard(za);
}

TEST_F(ZipWriterTest, AFailingPullIsThrownAsItWas) {
  struct TCase {
    const char* Name;
    std::function<void()> Throw;
    QString Message;  // of a TDnError; empty: a std::runtime_error
  };
  const TCase cases[] = {
      {"TDnError", [] { throw TDnError(QStringLiteral("Die Quelle ist versiegt.")); },
       QStringLiteral("Die Quelle ist versiegt.")},
      {"another exception", [] { throw std::runtime_error("versiegt"); }, QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      TDnTargetFile target(FTarget);
      TDnZipScratch scratch(FTarget);
      int pulled = 0;
      // The pull succeeds 29 times with 10000-byte pieces and throws on the 30th call, partway
      // through the stream.
      scratch.Begin(0, [&](QByteArray* piece) {
        if (++pulled == 30) c.Throw();
        *piece = QByteArray(10000, 'p');
        return true;
      });
      if (c.Message.isEmpty()) {
        // A std::runtime_error must reach the caller as it was, not wrapped in a TDnError.
        EXPECT_THROW(scratch.Finish(), std::runtime_error);
      } else {
        try {
          scratch.Finish();
          ADD_FAILURE() << "no error";
        } catch (const TDnError& e) {
          EXPECT_EQ(e.Message(), c.Message);
        }
      }
    }
    // The scratch and target are destroyed at the end of the block, and only the old three-byte
    // file may remain.
    ExpectOldFileOnly();
  }
}

TEST_F(ZipWriterTest, FailedPackageKeepsThePreviousFile) {
  {
    TDnTargetFile target(FTarget);
    TDnZipScratch scratch(FTarget);
    // Random-looking bytes stay about as large as they are when deflated.
    QByteArray noise(256 * 1024, '\0');
    quint32 x = 1;
    // Each step of this linear congruential sequence keeps its top byte. The 262144 bytes barely
    // shrink when deflated, so the package exceeds the limit set below.
    for (char& ch : noise) ch = char((x = x * 1103515245u + 12345u) >> 24);
    scratch.Begin(0, PullOf({noise}));
    scratch.Finish();
    TDnZipWriter zip(target);
    zip.AddCopy("rauschen.bin", scratch);
    // The 64 KiB limit is in effect only around Close, after the scratch has finished, so the
    // failure comes from writing the package itself.
    TFileSizeLimit limit(64 * 1024);
    try {
      zip.Close();
      ADD_FAILURE() << "no error";
    } catch (const TDnError& e) {
      EXPECT_EQ(e.Message(),
                QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: Die Datei "
                               "\u00FCberschreitet die zul\u00E4ssige Dateigr\u00F6\u00DFe.")
                    .arg(FTarget));
    }
  }
  ExpectOldFileOnly();
}

}  // namespace
