// SPDX-License-Identifier: MIT
#include <cstring>
#include <type_traits>

#include "infra/DnTextStore.h"

// Handle layout (64 bits):
//   0                      the empty text
//   ..01  inline Latin-1:  bits 2-4 length (0..7), bits 8-63 the characters
//   ..10  pooled Latin-1:  bits 2-25 length, bits 26-63 byte offset into the chunks
//   ..11  pooled UTF-16:   as above
//   ..00  (non-zero)       a text too long for a chunk: bits 2-63 index + 1 into FHuge
namespace {
constexpr int kChunkShift = 21;  // 2 MiB chunks
constexpr qsizetype kChunkSize = qsizetype(1) << kChunkShift;
constexpr uint64_t kLenMask = (uint64_t(1) << 24) - 1;

bool AllLatin1(QStringView s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}
}  // namespace

TDnStrPool::TDnStrPool() : FChunkUsed(kChunkSize) {}
TDnStrPool::~TDnStrPool() = default;

uint32_t TDnStrPool::Hash(QStringView s) {
  uint32_t h = 2166136261u;
  for (QChar c : s) h = (h ^ c.unicode()) * 16777619u;
  return h;
}

const char* TDnStrPool::Data(TDnStr h) const {
  const uint64_t off = h.FBits >> 26;
  return FChunks[off >> kChunkShift].get() + (off & (kChunkSize - 1));
}

TDnStr TDnStrPool::Add(QStringView s) {
  const qsizetype n = s.size();
  if (n == 0) return TDnStr();
  const bool latin1 = AllLatin1(s);
  if (latin1 && n <= 7) {
    uint64_t bits = 1 | (uint64_t(n) << 2);
    for (qsizetype i = 0; i < n; ++i) bits |= uint64_t(s[i].unicode()) << (8 + 8 * i);
    return TDnStr(bits);
  }
  const qsizetype bytes = latin1 ? n : 2 * n;
  if (bytes > kChunkSize / 4) {
    FHuge.push_back(s.toString());
    return TDnStr(uint64_t(FHuge.size()) << 2);
  }
  qsizetype pos = latin1 ? FChunkUsed : (FChunkUsed + 1) & ~qsizetype(1);
  if (pos + bytes > kChunkSize) {
    FChunks.emplace_back(static_cast<char*>(DnAllocLarge(size_t(kChunkSize))));
    pos = 0;
  }
  char* dst = FChunks.back().get() + pos;
  if (latin1) {
    for (qsizetype i = 0; i < n; ++i) dst[i] = static_cast<char>(s[i].unicode());
  } else {
    std::memcpy(dst, s.utf16(), size_t(bytes));
  }
  FChunkUsed = pos + bytes;
  const uint64_t off = (uint64_t(FChunks.size() - 1) << kChunkShift) | uint64_t(pos);
  return TDnStr((latin1 ? 2 : 3) | (uint64_t(n) << 2) | (off << 26));
}

TDnStr TDnStrPool::AddShared(QStringView s) {
  if (s.size() <= 7 && AllLatin1(s)) return Add(s);  // lives in the handle anyway
  if (FSharedCount * 2 >= qsizetype(FShared.size())) {
    std::vector<TSharedSlot> old(std::max<size_t>(64, FShared.size() * 2), TSharedSlot{0, {}});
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
  while (!FShared[i].Str.IsEmpty()) {
    if (FShared[i].Hash == h && Equals(FShared[i].Str, s)) return FShared[i].Str;
    i = (i + 1) & mask;
  }
  FShared[i] = TSharedSlot{h, Add(s)};
  ++FSharedCount;
  return FShared[i].Str;
}

qsizetype TDnStrPool::Size(TDnStr h) const {
  const uint64_t b = h.FBits;
  switch (b & 3) {
    case 1:
      return qsizetype((b >> 2) & 7);
    case 2:
    case 3:
      return qsizetype((b >> 2) & kLenMask);
    default:
      return b == 0 ? 0 : FHuge[(b >> 2) - 1].size();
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
  return Visit(h, [s](auto view) { return view.size() == s.size() && view == s; });
}
