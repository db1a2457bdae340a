// SPDX-License-Identifier: MIT
#include "infra/DnTextStore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "infra/DnByteScan.h"

namespace {

/// Copies the \a n characters at \a src to \a dst, one byte each, and tells whether all of
/// them are Latin-1 (else \a dst holds nothing of use).
bool NarrowLatin1(const char16_t* src, qsizetype n, char* dst) {
  qsizetype i = 0;
  char16_t all = 0;
#ifdef TESSARO_SSE2
  __m128i wide = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    wide = _mm_or_si128(wide, v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v, v));
  }
  // Any unit above 0xFF leaves a bit in the high bytes.
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srli_epi16(wide, 8), _mm_setzero_si128())) != 0xFFFF)
    return false;
#endif
  for (; i < n; ++i) {
    all |= src[i];
    dst[i] = char(src[i]);
  }
  return all <= 0xFF;
}

bool AllLatin1(QStringView s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}

}  // namespace

// --- TDnPackedTexts ------------------------------------------------------------------------

TDnPackedTexts::TDnPackedTexts(TDnPackedTexts&& other) noexcept
    : FBlocks(std::move(other.FBlocks)),
      FCurrent(std::exchange(other.FCurrent, nullptr)),
      FCurrentIndex(std::exchange(other.FCurrentIndex, 0)),
      FUsed(std::exchange(other.FUsed, 0)),
      FCapacity(std::exchange(other.FCapacity, 0)),
      FBytes(std::exchange(other.FBytes, 0)),
      FCount(std::exchange(other.FCount, 0)) {
  other.FBlocks.clear();
}

TDnPackedTexts& TDnPackedTexts::operator=(TDnPackedTexts&& other) noexcept {
  if (this == &other) return *this;
  FBlocks = std::move(other.FBlocks);
  other.FBlocks.clear();
  FCurrent = std::exchange(other.FCurrent, nullptr);
  FCurrentIndex = std::exchange(other.FCurrentIndex, 0);
  FUsed = std::exchange(other.FUsed, 0);
  FCapacity = std::exchange(other.FCapacity, 0);
  FBytes = std::exchange(other.FBytes, 0);
  FCount = std::exchange(other.FCount, 0);
  return *this;
}

TDnPackedTexts::~TDnPackedTexts() = default;

char* TDnPackedTexts::NewBlock(qsizetype bytes) {
  std::unique_ptr<char, TDnLargeFree> block(static_cast<char*>(DnAllocLarge(size_t(bytes))));
  FBlocks.push_back(std::move(block));
  FBytes += bytes;
  return FBlocks.back().get();
}

void TDnPackedTexts::NewCurrentBlock(qsizetype bytes) {
  constexpr qsizetype kFirst = 4096;
  qsizetype size =
      std::clamp<qsizetype>(qsizetype(std::bit_ceil(quint64(FBytes))), kFirst, kBlockSize);
  while (size < bytes) size *= 2;
  FCurrent = NewBlock(size);
  FCurrentIndex = FBlocks.size() - 1;
  FCapacity = size;
  FUsed = 0;
}

TDnTextPlace TDnPackedTexts::Append(QStringView text) {
  const qsizetype n = text.size();
  if (n == 0) {
    ++FCount;
    return 0;
  }
  if (n <= kBlockSize / 4) {
    if (FUsed + n > FCapacity) NewCurrentBlock(n);
    // Copied as Latin-1 while checking that it is: one pass over the text. A text with other
    // characters is written again as UTF-16.
    if (NarrowLatin1(text.utf16(), n, FCurrent + FUsed)) {
      const TDnTextPlace place = ((uint64_t(FCurrentIndex) << kBlockShift) | uint64_t(FUsed)) << 1;
      FUsed += n;
      ++FCount;
      return place;
    }
  }
  return AppendWideOrLong(text);
}

TDnTextPlace TDnPackedTexts::AppendWideOrLong(QStringView text) {
  const qsizetype n = text.size();
  // Only long texts arrive here without having been found to need UTF-16.
  const bool latin1 = n > kBlockSize / 4 && AllLatin1(text);
  const qsizetype bytes = latin1 ? n : 2 * n;
  char* dst;
  uint64_t offset;
  if (bytes > kBlockSize / 4) {
    dst = NewBlock(bytes);
    offset = uint64_t(FBlocks.size() - 1) << kBlockShift;
  } else {
    qsizetype pos = (FUsed + 1) & ~qsizetype(1);  // UTF-16 is kept 2-byte aligned
    if (pos + bytes > FCapacity) {
      NewCurrentBlock(bytes);
      pos = 0;
    }
    dst = FCurrent + pos;
    FUsed = pos + bytes;
    offset = (uint64_t(FCurrentIndex) << kBlockShift) | uint64_t(pos);
  }
  if (latin1) {
    for (qsizetype i = 0; i < n; ++i) dst[i] = static_cast<char>(text[i].unicode());
  } else {
    std::memcpy(dst, text.utf16(), size_t(bytes));
  }
  ++FCount;
  return (offset << 1) | (latin1 ? 0 : 1);
}

TDnTextPlace TDnPackedTexts::AppendAll(TDnPackedTexts&& other) {
  FBlocks.reserve(FBlocks.size() + other.FBlocks.size());
  const size_t base = FBlocks.size();
  // Short texts go on in whichever of the two current blocks has more room.
  if (other.FCurrent && other.FCapacity - other.FUsed > FCapacity - FUsed) {
    FCurrent = other.FCurrent;
    FCurrentIndex = base + other.FCurrentIndex;
    FUsed = other.FUsed;
    FCapacity = other.FCapacity;
  }
  for (auto& block : other.FBlocks) FBlocks.push_back(std::move(block));
  FBytes += other.FBytes;
  FCount += other.FCount;
  other = TDnPackedTexts();
  return TDnTextPlace(base) << (kBlockShift + 1);
}

QString TDnPackedTexts::Get(TDnTextPlace place, qsizetype size) const {
  return Visit(place, size, [](auto view) -> QString {
    if constexpr (std::is_same_v<decltype(view), QStringView>)
      return view.toString();
    else
      return QString(view);
  });
}

// --- TDnStrPool ----------------------------------------------------------------------------

// Handle layout (64 bits):
//   0                      the empty text
//   ..01  in the handle:   bits 2-5 the length; up to 7 the Latin-1 characters in bits 8-63,
//                          8 to 14 the 4-bit codes of a number's characters (kNumberChars)
//   ..10  pooled Latin-1:  bits 2-25 length, bits 26-63 byte offset into the packed texts
//   ..11  pooled UTF-16:   as above
//   ..00  (non-zero)       a text too long for the length field: bits 2-63 index + 1 into FLong
// The pooled forms are the text's TDnTextPlace rearranged: its UTF-16 bit is the handle's bit 0,
// its byte offset the handle's top 38 bits (256 GiB of text).

TDnStrPool::TDnStrPool() = default;
TDnStrPool::~TDnStrPool() = default;

uint32_t TDnStrPool::Hash(QStringView s) {
  uint32_t h = 2166136261u;
  for (QChar c : s) h = (h ^ c.unicode()) * 16777619u;
  return h;
}

uint64_t TDnStrPool::InHandle(QStringView s) {
  const qsizetype n = s.size();
  if (n == 0) return 0;
  uint64_t bits = 1 | (uint64_t(n) << 2);
  if (n <= 7) {
    char16_t all = 0;
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t c = s[i].unicode();
      all |= c;
      bits |= uint64_t(c & 0xFF) << (8 + 8 * i);
    }
    return all <= 0xFF ? bits : 0;
  }
  if (n > 14) return 0;
  // The codes of kNumberChars by character from ' ' on, 0xFF for the others.
  static constexpr auto kCodes = [] {
    std::array<uint8_t, 64> codes{};
    codes.fill(0xFF);
    for (int i = 0; i < 16; ++i) codes[size_t(kNumberChars[i] - ' ')] = uint8_t(i);
    return codes;
  }();
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned c = unsigned(s[i].unicode()) - ' ';
    if (c >= kCodes.size() || kCodes[c] == 0xFF) return 0;
    bits |= uint64_t(kCodes[c]) << (8 + 4 * i);
  }
  return bits;
}

uint64_t TDnStrPool::InHandleReadAhead(const char16_t* s, qsizetype n) {
#ifdef TESSARO_SSE2
  if (n <= 0 || n > 14) return 0;
  const __m128i zero = _mm_setzero_si128();
  // The units from n on count as zero, whatever they are.
  const __m128i count = _mm_set1_epi16(short(n));
  const __m128i keepLo = _mm_cmpgt_epi16(count, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  const __m128i keepHi = _mm_cmpgt_epi16(count, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15));
  const __m128i lo = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), keepLo);
  const __m128i hi =
      _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), keepHi);
  uint64_t packed;
  if (n <= 7) {
    // Latin-1 only: one byte each, the eighth (zero) pushed out by the shift below.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(lo, 8), zero)) != 0xFFFF) return 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&packed), _mm_packus_epi16(lo, zero));
    return 1 | (uint64_t(n) << 2) | (packed << 8);
  }
  // A number: ' ' and '+' to '9' only, four bits each. '0'..'9' give 0..9, ' ' 10 and
  // '+' ',' '-' '.' '/' 11..15, that is the unit minus 0x20 (0x30 for the digits).
  auto codes = [](__m128i v, __m128i keep, bool* bad) {
    const __m128i space = _mm_cmpeq_epi16(v, _mm_set1_epi16(0x20));
    const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x2A)),
                                          _mm_cmpgt_epi16(_mm_set1_epi16(0x3A), v));
    *bad = _mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(space, inRange), keep)) != 0;
    const __m128i digit = _mm_cmpgt_epi16(v, _mm_set1_epi16(0x2F));
    __m128i c = _mm_sub_epi16(v, _mm_set1_epi16(0x20));
    c = _mm_sub_epi16(c, _mm_and_si128(digit, _mm_set1_epi16(0x10)));
    c = _mm_add_epi16(c, _mm_and_si128(space, _mm_set1_epi16(10)));
    return _mm_and_si128(c, keep);
  };
  bool badLo, badHi;
  const __m128i codeLo = codes(lo, keepLo, &badLo);
  const __m128i codeHi = codes(hi, keepHi, &badHi);
  if (badLo || badHi) return 0;
  // One code per byte, then two per byte: the second of each pair in the upper half.
  const __m128i bytes = _mm_packus_epi16(codeLo, codeHi);
  const __m128i pairs =
      _mm_or_si128(_mm_and_si128(bytes, _mm_set1_epi16(0x000F)),
                   _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi16(0x00F0)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&packed), _mm_packus_epi16(pairs, zero));
  return 1 | (uint64_t(n) << 2) | (packed << 8);
#else
  return InHandle(QStringView(s, n));
#endif
}

TDnStr TDnStrPool::Add(QStringView s, uint64_t inHandle) {
  if (inHandle) return TDnStr(inHandle);
  const qsizetype n = s.size();
  if (n == 0) return TDnStr();
  const TDnTextPlace place = FTexts.Append(s);
  if (uint64_t(n) > kLenMask) {
    FLong.push_back(TLongText{place, n});
    return TDnStr(uint64_t(FLong.size()) << 2);
  }
  return TDnStr((2 | (place & 1)) | (uint64_t(n) << 2) | ((place >> 1) << 26));
}

TDnStr TDnStrPool::AddShared(QStringView s, uint64_t inHandle) {
  if (inHandle) return TDnStr(inHandle);  // needs no sharing
  if (s.isEmpty()) return TDnStr();
  if (FSharedCount * 2 >= qsizetype(FShared.size())) {
    std::vector<TSharedSlot> old(std::max<size_t>(64, FShared.size() * 2),
                                 TSharedSlot{0, kNoCopy, {}});
    old.swap(FShared);
    const size_t mask = FShared.size() - 1;
    for (const TSharedSlot& slot : old) {
      if (slot.Str.IsEmpty()) continue;
      size_t i = slot.Hash & mask;
      while (!FShared[i].Str.IsEmpty()) i = (i + 1) & mask;
      FShared[i] = slot;
    }
  }
  const uint32_t h = Hash(s);
  const size_t mask = FShared.size() - 1;
  size_t i = h & mask;
  const qsizetype n = s.size();
  while (!FShared[i].Str.IsEmpty()) {
    const TSharedSlot& slot = FShared[i];
    if (slot.Hash == h &&
        (slot.Text == kNoCopy ? Equals(slot.Str, s)
                              : Size(slot.Str) == n &&
                                    std::equal(s.utf16(), s.utf16() + n, &FSharedText[slot.Text])))
      return slot.Str;
    i = (i + 1) & mask;
  }
  uint32_t text = kNoCopy;
  if (FSharedText.size() + size_t(n) < kNoCopy) {
    text = uint32_t(FSharedText.size());
    FSharedText.insert(FSharedText.end(), s.utf16(), s.utf16() + n);
  }
  FShared[i] = TSharedSlot{h, text, Add(s, 0)};
  ++FSharedCount;
  return FShared[i].Str;
}

qsizetype TDnStrPool::Size(TDnStr h) const {
  const uint64_t b = h.FBits;
  switch (b & 3) {
    case 1:
      return qsizetype((b >> 2) & 15);
    case 2:
    case 3:
      return qsizetype((b >> 2) & kLenMask);
    default:
      return b == 0 ? 0 : FLong[(b >> 2) - 1].Size;
  }
}

QString TDnStrPool::Get(TDnStr h) const {
  return Visit(h, [](auto view) -> QString {
    if constexpr (std::is_same_v<decltype(view), QStringView>)
      return view.toString();
    else
      return QString(view);
  });
}

bool TDnStrPool::Equals(TDnStr h, QStringView s) const {
  const uint64_t b = h.FBits;
  if (b == 0) return s.isEmpty();
  // A text in a handle has no other form: the handle \a s would get says it.
  if ((b & 3) == 1) return InHandle(s) == b;
  return EqualsStored(h, s);
}

bool TDnStrPool::Equals(TDnStr h, QStringView s, uint64_t inHandle) const {
  const uint64_t b = h.FBits;
  if (b == 0) return s.isEmpty();
  // Each text has one form only: one in a handle never equals one in the pool.
  if ((b & 3) == 1 || inHandle != 0) return inHandle == b;
  return EqualsStored(h, s);
}

bool TDnStrPool::EqualsStored(TDnStr h, QStringView s) const {
  return Visit(h, [s](auto view) {
    if (view.size() != s.size()) return false;
    if constexpr (std::is_same_v<decltype(view), QStringView>) {
      return view == s;
    } else {
      const auto* p = reinterpret_cast<const uchar*>(view.data());
      const char16_t* q = s.utf16();
      for (qsizetype i = 0; i < s.size(); ++i)
        if (p[i] != q[i]) return false;
      return true;
    }
  });
}
