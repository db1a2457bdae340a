// SPDX-License-Identifier: MIT
// Deflate in pieces: pieces cut anywhere join into one stream that zlib inflates to the same
// bytes, with the CRC of the whole; the reading of blocks finds the final block of streams of
// every block type.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "infra/DnDeflate.h"

namespace {

/// XML-like text with repeats near and far, as a worksheet has.
QByteArray SheetLike(qsizetype bytes) {
  QByteArray out;
  quint32 x = 7;
  for (int r = 1; out.size() < bytes; ++r) {
    x = x * 1103515245u + 12345u;
    out += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
           "\" t=\"inlineStr\"><is><t>Rohr " + QByteArray::number(x % 997) + " mm</t></is></c>" +
           "<c r=\"B" + QByteArray::number(r) + "\" s=\"2\"><v>" +
           QByteArray::number((x >> 8) % 100000) + ".25</v></c></row>";
  }
  out.truncate(bytes);
  return out;
}

/// Bytes that deflate cannot shrink: libdeflate stores them.
QByteArray Noise(qsizetype bytes) {
  QByteArray out(bytes, '\0');
  quint32 x = 1;
  for (char& ch : out) ch = char((x = x * 1103515245u + 12345u) >> 24);
  return out;
}

/// Inflates the raw deflate stream \a stream with zlib; fails the test unless it ends exactly
/// at the end of \a stream.
QByteArray Inflate(const QByteArray& stream, qsizetype expectedSize) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  QByteArray out(expectedSize + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = uInt(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
  out.truncate(out.size() - qsizetype(z.avail_out));
  inflateEnd(&z);
  return out;
}

/// \a data cut at \a cuts, each piece deflated on its own, joined and ended.
QByteArray Joined(const QByteArray& data, const std::vector<qsizetype>& cuts, quint32* crc) {
  QByteArray stream;
  qsizetype from = 0;
  *crc = 0;
  std::vector<qsizetype> ends = cuts;
  ends.push_back(data.size());
  for (qsizetype to : ends) {
    const TDnDeflatedPiece p = DnDeflatePiece(QByteArrayView(data).sliced(from, to - from));
    EXPECT_EQ(p.Size, to - from);
    stream += p.Data;
    *crc = DnCrc32Combine(*crc, p.Crc, p.Size);
    from = to;
  }
  return stream + QByteArray(kDnDeflateEnd, sizeof kDnDeflateEnd);
}

TEST(DeflateTest, PiecesCutAnywhereJoinIntoOneStream) {
  const QByteArray sheet = SheetLike(3 << 20);
  const QByteArray noise = Noise(300000);
  const QByteArray mixed = SheetLike(200000) + Noise(70000) + SheetLike(100000);
  struct TCase {
    const char* Name;
    QByteArray Data;
    std::vector<qsizetype> Cuts;
  };
  const TCase cases[] = {
      {"one piece", sheet, {}},
      {"megabyte pieces", sheet, {1 << 20, 2 << 20}},
      {"empty and one-byte pieces", sheet, {0, 0, 1, 2, 2, 3, 1000, 1001, sheet.size()}},
      {"cut inside a tag", sheet, {37, 65536, 65537, 300001}},
      {"stored blocks", noise, {1, 65535, 65536, 200000}},
      {"stored between coded blocks", mixed, {199999, 270001}},
      {"empty", QByteArray(), {}},
      {"only empty pieces", QByteArray(), {0, 0, 0}},
      {"one byte", QByteArray("x"), {}},
      {"a byte each", QByteArray("<a/>"), {1, 2, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    quint32 crc = 0;
    const QByteArray stream = Joined(c.Data, c.Cuts, &crc);
    const QByteArray back = Inflate(stream, c.Data.size());
    EXPECT_TRUE(back == c.Data) << back.size() << " bytes instead of " << c.Data.size();
    EXPECT_EQ(crc, quint32(crc32(0, reinterpret_cast<const Bytef*>(c.Data.constData()),
                                 uInt(c.Data.size()))));
    EXPECT_EQ(crc, DnCrc32(c.Data));
  }
  // Compressed for real: a worksheet shrinks to a fraction.
  quint32 crc = 0;
  EXPECT_LT(Joined(sheet, {1 << 20, 2 << 20}, &crc).size(), sheet.size() / 5);
}

TEST(DeflateTest, FindsTheFinalBlockOfEveryKindOfStream) {
  // Streams from zlib, whose inflate tells how many bits of the last byte are unused.
  struct TCase {
    const char* Name;
    QByteArray Data;
    int Level;
    int Strategy;
  };
  const TCase cases[] = {
      {"stored", SheetLike(100000), 0, Z_DEFAULT_STRATEGY},
      {"fixed codes", SheetLike(100000), 6, Z_FIXED},
      {"dynamic codes, several blocks", SheetLike(2 << 20), 9, Z_DEFAULT_STRATEGY},
      {"codes without matches", SheetLike(50000), 6, Z_HUFFMAN_ONLY},
      {"runs only", QByteArray(200000, 'a'), 6, Z_RLE},
      {"empty", QByteArray(), 6, Z_DEFAULT_STRATEGY},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, c.Level, Z_DEFLATED, -15, 8, c.Strategy), Z_OK);
    QByteArray stream(qsizetype(deflateBound(&z, uLong(c.Data.size()))) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(c.Data.data()));
    z.avail_in = uInt(c.Data.size());
    z.next_out = reinterpret_cast<Bytef*>(stream.data());
    z.avail_out = uInt(stream.size() - 16);
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const qsizetype size = qsizetype(z.total_out);
    deflateEnd(&z);

    // Where zlib's inflate sees the final block start and end: with Z_BLOCK it stops at each
    // block boundary, before the next header, and says whether the final block has been read.
    z_stream in{};
    ASSERT_EQ(inflateInit2(&in, -15), Z_OK);
    QByteArray out(c.Data.size() + 1, '\0');
    in.next_in = reinterpret_cast<Bytef*>(stream.data());
    in.avail_in = uInt(size);
    in.next_out = reinterpret_cast<Bytef*>(out.data());
    in.avail_out = uInt(out.size());
    qint64 zlibStart = 0, zlibEnd = -1;  // no stop before the first block
    int rc = Z_OK;
    while (rc == Z_OK && zlibEnd < 0) {
      rc = inflate(&in, Z_BLOCK);
      if (!(in.data_type & 128)) continue;
      const qint64 pos = qint64(size - qsizetype(in.avail_in)) * 8 - (in.data_type & 7);
      (in.data_type & 64 ? zlibEnd : zlibStart) = pos;
    }
    ASSERT_EQ(rc, Z_OK);
    inflateEnd(&in);
    ASSERT_GE(zlibEnd, 0);

    qint64 finalStart = -1, end = -1;
    ASSERT_TRUE(DnDeflateFinalBlock(reinterpret_cast<const uchar*>(stream.constData()), size,
                                    &finalStart, &end));
    EXPECT_EQ(end, zlibEnd);
    EXPECT_EQ(finalStart, zlibStart);
    // The final bit is set there.
    EXPECT_TRUE(stream[finalStart >> 3] & (1 << (finalStart & 7)));
  }
}

TEST(DeflateTest, DamagedStreamsAreRefusedWithoutReadingBeyondThem) {
  // Random bytes, cut streams and a stream without final block: none is a complete stream.
  const QByteArray joinedNoEnd = DnDeflatePiece(SheetLike(100000)).Data;
  QByteArray finished = joinedNoEnd + QByteArray(kDnDeflateEnd, sizeof kDnDeflateEnd);
  const std::vector<QByteArray> cases = {
      Noise(1000),
      QByteArray(1, '\x07'),                  // block type 3
      QByteArray("\x00\x05\x00\x00\x00", 5),  // stored length without its complement
      joinedNoEnd,
      finished.left(finished.size() / 2),
      finished.left(finished.size() - 2),
  };
  int refused = 0;
  for (const QByteArray& c : cases) {
    QByteArray padded = c + QByteArray(16, '\0');
    qint64 finalStart = 0, end = 0;
    if (!DnDeflateFinalBlock(reinterpret_cast<const uchar*>(padded.constData()), c.size(),
                             &finalStart, &end))
      ++refused;
    else
      EXPECT_LE(end, qint64(c.size()) * 8);
  }
  // Random bytes may by chance read as a short complete stream; the others never do.
  EXPECT_GE(refused, int(cases.size()) - 1);
  qint64 finalStart = 0, end = 0;
  finished += QByteArray(16, '\0');
  EXPECT_TRUE(DnDeflateFinalBlock(reinterpret_cast<const uchar*>(finished.constData()),
                                  finished.size() - 16, &finalStart, &end));
}

}  // namespace
