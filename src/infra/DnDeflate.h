#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

/// One piece of a raw deflate stream, compressed on its own. It holds no final block and ends
/// on a byte boundary (with an empty stored block, as a sync flush does), so pieces made apart,
/// on different threads, join in their order into one stream, which kDnDeflateEnd closes.
struct TDnDeflatedPiece {
  QByteArray Data;  ///< compressed; empty for an empty piece
  quint32 Crc = 0;  ///< CRC-32 of the uncompressed bytes
  qint64 Size = 0;  ///< uncompressed bytes
};

/// Deflates \a data as a piece with libdeflate (zlib where libdeflate's output cannot be
/// joined, which does not happen with a sound library). Safe on any number of threads at once.
/// Throws std::bad_alloc.
TDnDeflatedPiece DnDeflatePiece(QByteArrayView data);

/// The end of a stream of pieces: an empty final block with the fixed codes.
inline constexpr char kDnDeflateEnd[2] = {'\x03', '\x00'};

/// The CRC-32 of \a a followed by \a b, from the CRC of each.
quint32 DnCrc32Combine(quint32 crcA, quint32 crcB, qint64 sizeB);
/// The CRC-32 of \a data.
quint32 DnCrc32(QByteArrayView data);

/// Where the final block of the raw deflate stream \a data (\a bytes long, readable for 16 more
/// bytes) starts and where the stream ends, both in bits from its start. False when the data
/// is no complete deflate stream. Reads the blocks without producing their output.
bool DnDeflateFinalBlock(const uchar* data, qint64 bytes, qint64* finalStart, qint64* end);
