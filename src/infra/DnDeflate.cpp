// SPDX-License-Identifier: MIT
// Deflate in pieces that join into one stream, for a ZIP member compressed on several threads.
//
// libdeflate compresses about twice as fast as zlib and a little smaller, but only whole
// buffers, each a complete stream whose last block is marked final. To join such streams the
// final mark of each must go and the next piece must start on a byte boundary. Both need the
// bit where the final block starts and the bit where it ends, which only reading the blocks
// tells: DnDeflateFinalBlock walks the codes without writing any output, a small fraction of
// the compression's work. The piece then gets an empty stored block, which ends it on a byte
// boundary, as zlib's sync flush does.
#include "infra/DnDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Level 1 is libdeflate's fastest. For an article worksheet it is smaller than zlib's level 1,
// and the higher levels cost more time than the few percent of size they save is worth.
constexpr int kLevel = 1;

// --- reading the blocks --------------------------------------------------------------------

/// The bits of a stream, least significant first, as deflate packs them. Reads 8 bytes at a
/// time, and the callers look at Inside only every few codes, so the data must be readable 16
/// bytes beyond its end.
class TBits {
 public:
  TBits(const uchar* data, qint64 bytes) : FData(data), FLimit(bytes * 8) {}
  /// At least 57 bits from the position on.
  uint64_t Peek() const {
    uint64_t v;
    memcpy(&v, FData + (FPos >> 3), sizeof v);
    return qFromLittleEndian(v) >> (FPos & 7);
  }
  uint32_t Take(int n) {
    const uint32_t v = uint32_t(Peek() & ((uint64_t(1) << n) - 1));
    FPos += n;
    return v;
  }
  void Skip(qint64 n) { FPos += n; }
  void Align() { FPos = (FPos + 7) & ~qint64(7); }
  qint64 Pos() const { return FPos; }
  /// Whether the position is still within the data, so that the next Peek is allowed.
  bool Inside() const { return FPos <= FLimit; }

 private:
  const uchar* FData;
  qint64 FLimit;
  qint64 FPos = 0;
};

constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

/// A canonical Huffman code: codes up to kFastBits long are found in one look-up, longer ones
/// (rare, for symbols seldom used) bit by bit. Decoding a symbol skips its extra bits too, as
/// only the position matters here.
class THuffman {
 public:
  static constexpr int kMaxBits = 15;
  static constexpr int kFastBits = 11;

  /// From the code lengths of \a n symbols, and for the symbols from \a extraFrom on the
  /// number of extra bits in \a extra. False for an over-subscribed code.
  bool Build(const uint8_t* lengths, int n, int extraFrom = 0, const uint8_t* extra = nullptr,
             int extraCount = 0) {
    memset(FExtra, 0, sizeof FExtra);
    for (int i = 0; i < extraCount && extraFrom + i < n; ++i) FExtra[extraFrom + i] = extra[i];
    uint16_t offsets[kMaxBits + 2];
    memset(FCount, 0, sizeof FCount);
    for (int s = 0; s < n; ++s) ++FCount[lengths[s]];
    FCount[0] = 0;
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
      left = (left << 1) - FCount[len];
      if (left < 0) return false;
    }
    offsets[1] = 0;
    for (int len = 1; len <= kMaxBits; ++len)
      offsets[len + 1] = uint16_t(offsets[len] + FCount[len]);
    for (int s = 0; s < n; ++s)
      if (lengths[s] != 0) FSymbol[offsets[lengths[s]]++] = uint16_t(s);
    memset(FFast, 0, sizeof FFast);
    uint32_t next[kMaxBits + 1];
    uint32_t code = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      code = (code + FCount[len - 1]) << 1;
      next[len] = code;
    }
    for (int s = 0; s < n; ++s) {
      const int len = lengths[s];
      if (len == 0) continue;
      const uint32_t c = next[len]++;
      if (len > kFastBits) continue;
      uint32_t reversed = 0;
      for (int i = 0; i < len; ++i) reversed |= ((c >> i) & 1) << (len - 1 - i);
      // The symbol and how many bits it takes with its extra bits (at most 15 + 13).
      const uint32_t entry = uint32_t(s) << 8 | uint32_t(len + FExtra[s]);
      for (uint32_t k = reversed; k < (1u << kFastBits); k += 1u << len) FFast[k] = entry;
    }
    return true;
  }

  /// The look-up of the next code in \a b: (symbol << 8) | bits it takes with its extra bits,
  /// or 0 for a code longer than kFastBits.
  uint32_t Fast(uint64_t b) const { return FFast[b & ((1u << kFastBits) - 1)]; }
  /// The next symbol, with its extra bits skipped, or -1 for a code that the lengths do not
  /// define.
  int Decode(TBits& bits) const {
    const uint64_t b = bits.Peek();
    const uint32_t e = FFast[b & ((1u << kFastBits) - 1)];
    if (e != 0) {
      bits.Skip(e & 0xFF);
      return int(e >> 8);
    }
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      code |= int((b >> (len - 1)) & 1);
      const int count = FCount[len];
      if (code - first < count) {
        const int s = FSymbol[index + code - first];
        bits.Skip(len + FExtra[s]);
        return s;
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  uint32_t FFast[1 << kFastBits];  // (symbol << 8) | bits taken, 0 for a longer code
  uint16_t FCount[kMaxBits + 1];
  uint16_t FSymbol[288];
  uint8_t FExtra[288];
};

/// The fixed codes of block type 1.
struct TFixedCodes {
  THuffman Lit;
  THuffman Dist;
  TFixedCodes() {
    uint8_t len[288];
    for (int s = 0; s < 288; ++s) len[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    Lit.Build(len, 288, 257, kLengthExtra, 29);
    for (int s = 0; s < 30; ++s) len[s] = 5;
    Dist.Build(len, 30, 0, kDistExtra, 30);
  }
};

/// Reads the code lengths of a dynamic block into \a lit and \a dist.
bool ReadDynamicCodes(TBits& bits, THuffman& lit, THuffman& dist) {
  static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};
  const int nLit = int(bits.Take(5)) + 257;
  const int nDist = int(bits.Take(5)) + 1;
  const int nLen = int(bits.Take(4)) + 4;
  if (nLit > 286 || nDist > 30) return false;
  uint8_t lengths[320] = {};
  for (int i = 0; i < nLen; ++i) {
    if (!bits.Inside()) return false;
    lengths[kOrder[i]] = uint8_t(bits.Take(3));
  }
  THuffman lenCode;
  if (!lenCode.Build(lengths, 19)) return false;
  memset(lengths, 0, sizeof lengths);
  for (int i = 0; i < nLit + nDist;) {
    if (!bits.Inside()) return false;
    const int sym = lenCode.Decode(bits);
    if (sym < 0) return false;
    if (sym < 16) {
      lengths[i++] = uint8_t(sym);
      continue;
    }
    uint8_t value = 0;
    int repeat;
    if (sym == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + int(bits.Take(2));
    } else if (sym == 17) {
      repeat = 3 + int(bits.Take(3));
    } else {
      repeat = 11 + int(bits.Take(7));
    }
    if (i + repeat > nLit + nDist) return false;
    while (repeat-- > 0) lengths[i++] = value;
  }
  if (lengths[256] == 0) return false;
  return lit.Build(lengths, nLit, 257, kLengthExtra, 29) &&
         dist.Build(lengths + nLit, nDist, 0, kDistExtra, 30);
}

// --- compressing ---------------------------------------------------------------------------

using TCompressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>;

libdeflate_compressor& Compressor() {
  thread_local TCompressor c(libdeflate_alloc_compressor(kLevel), &libdeflate_free_compressor);
  if (!c) throw std::bad_alloc();
  return *c;
}

/// \a data deflated by zlib with a sync flush at the end: a piece without a final block that
/// ends on a byte boundary.
QByteArray ZlibPiece(QByteArrayView data) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 16, Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_SYNC_FLUSH);
  const qsizetype written = out.size() - qsizetype(z.avail_out);
  deflateEnd(&z);
  if (rc != Z_OK || z.avail_in != 0) throw std::bad_alloc();
  out.truncate(written);
  return out;
}

}  // namespace

bool DnDeflateFinalBlock(const uchar* data, qint64 bytes, qint64* finalStart, qint64* end) {
  static const TFixedCodes fixed;
  TBits bits(data, bytes);
  auto dynLit = std::make_unique<THuffman>();
  auto dynDist = std::make_unique<THuffman>();
  for (;;) {
    if (!bits.Inside()) return false;
    const qint64 start = bits.Pos();
    const bool final = bits.Take(1) != 0;
    const uint32_t type = bits.Take(2);
    if (type == 0) {
      bits.Align();
      if (!bits.Inside()) return false;
      const uint32_t len = bits.Take(16);
      const uint32_t nlen = bits.Take(16);
      if (len != (~nlen & 0xFFFFu)) return false;
      bits.Skip(qint64(len) * 8);
    } else {
      const THuffman* lit = &fixed.Lit;
      const THuffman* dist = &fixed.Dist;
      if (type == 2) {
        if (!ReadDynamicCodes(bits, *dynLit, *dynDist)) return false;
        lit = dynLit.get();
        dist = dynDist.get();
      } else if (type != 1) {
        return false;
      }
      // Literals, the end of the block, or a length and then a distance; the extra bits of
      // both are skipped with their codes. Walking the codes is a chain of look-ups, so the
      // bits are kept in a buffer that is topped up without a branch, and as literals and
      // lengths come in no order that a branch could guess, each step looks up both a
      // literal-or-length (at most 20 bits with its extra bits) and the distance that would
      // follow it (at most 28), and takes the distance only for a length. The end of the
      // block, codes too long for the quick look-up and codes that mean nothing go the slow
      // way, one at a time.
      bool blockEnd = false;
      while (!blockEnd) {
        if (!bits.Inside()) return false;
        const qint64 from = bits.Pos();
        const uchar* in = data + (from >> 3);
        uint64_t buf = 0;
        uint32_t left = 0;  // bits of buf that are read, from 56 to 63 after a top-up
        auto topUp = [&] {
          uint64_t v;
          memcpy(&v, in, sizeof v);
          buf |= qFromLittleEndian(v) << left;
          in += (63 - left) >> 3;
          left |= 56;
        };
        topUp();
        buf >>= (from & 7);
        left -= uint32_t(from & 7);
        for (;;) {
          // As Inside: the position must be within the data before a code is read from it.
          if (qint64(in - data) * 8 - qint64(left) > bytes * 8) return false;
          topUp();
          const uint32_t e = lit->Fast(buf);
          const uint32_t n = e & 0xFF;
          const uint32_t sym = e >> 8;
          const uint32_t d = dist->Fast(buf >> n);
          // Flags as integers, so that they combine without branches.
          const uint32_t length = uint32_t(sym > 256);
          const uint32_t rare = uint32_t(e == 0) | uint32_t(sym == 256) | uint32_t(sym >= 286) |
                                (length & (uint32_t(d == 0) | uint32_t((d >> 8) >= 30)));
          if (rare != 0) break;
          const uint32_t skip = n + (d & 0xFF & (0u - length));
          buf >>= skip;
          left -= skip;
        }
        bits.Skip(qint64(in - data) * 8 - qint64(left) - bits.Pos());
        if (!bits.Inside()) return false;
        const int sym = lit->Decode(bits);
        if (sym < 256) {
          if (sym < 0) return false;
          continue;
        }
        if (sym == 256) {
          blockEnd = true;
          continue;
        }
        if (sym >= 286) return false;
        const int d = dist->Decode(bits);
        if (d < 0 || d >= 30) return false;
      }
    }
    if (final) {
      *finalStart = start;
      *end = bits.Pos();
      return bits.Inside();
    }
  }
}

TDnDeflatedPiece DnDeflatePiece(QByteArrayView data) {
  TDnDeflatedPiece piece;
  piece.Size = data.size();
  piece.Crc = DnCrc32(data);
  if (data.isEmpty()) return piece;
  libdeflate_compressor& c = Compressor();
  const size_t bound = libdeflate_deflate_compress_bound(&c, size_t(data.size()));
  // 16 bytes more for reading the blocks and for the stored block that ends the piece.
  QByteArray& out = piece.Data;
  out.resize(qsizetype(bound) + 16);
  uchar* p = reinterpret_cast<uchar*>(out.data());
  const size_t got = libdeflate_deflate_compress(&c, data.data(), size_t(data.size()), p, bound);
  qint64 finalStart = 0, end = 0;
  if (got != 0) memset(p + got, 0, 16);
  if (got == 0 || !DnDeflateFinalBlock(p, qint64(got), &finalStart, &end)) {
    out = ZlibPiece(data);
    return piece;
  }
  p[finalStart >> 3] &= uchar(~(1u << (finalStart & 7)));
  qsizetype size = qsizetype((end + 7) / 8);
  if (end & 7) p[size - 1] &= uchar((1u << (end & 7)) - 1);
  // The stored block's header is three zero bits right after the last code: in the last
  // byte's spare bits if it has three, else in a byte of its own. Then, on the byte boundary,
  // its length 0 and the length's complement.
  if (qint64(size) * 8 - end < 3) p[size++] = 0;
  const uchar stored[4] = {0x00, 0x00, 0xFF, 0xFF};
  memcpy(p + size, stored, sizeof stored);
  out.truncate(size + qsizetype(sizeof stored));
  return piece;
}

quint32 DnCrc32Combine(quint32 crcA, quint32 crcB, qint64 sizeB) {
  return quint32(crc32_combine(uLong(crcA), uLong(crcB), z_off_t(sizeB)));
}

quint32 DnCrc32(QByteArrayView data) {
  return libdeflate_crc32(0, data.data(), size_t(data.size()));
}
