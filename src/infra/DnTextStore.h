#pragma once
// SPDX-License-Identifier: MIT

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

#include "infra/DnMemory.h"

/// Where a TDnPackedTexts keeps a text. Bit 0 is set for a text kept as UTF-16; the bits above
/// are the byte offset of its first character over all blocks (block << 21 | offset in the
/// block). The empty text is at 0.
using TDnTextPlace = uint64_t;

/// Append-only storage of many texts, packed into blocks of up to 2 MiB: as Latin-1 where every
/// character allows it (nearly always), else as UTF-16, which halves the memory of the usual
/// text. The first blocks are small and each new one about as large as all before it, so that a
/// few texts cost a few KB. A text of more than a quarter block gets a block of its own, so that
/// no block is left more than a quarter empty. The caller keeps each text's place and length; the
/// places stay valid as long as the store. One thread at a time.
class TDnPackedTexts {
 public:
  TDnPackedTexts() = default;
  TDnPackedTexts(TDnPackedTexts&& other) noexcept;
  TDnPackedTexts& operator=(TDnPackedTexts&& other) noexcept;
  ~TDnPackedTexts();

  /// Stores a copy of \a text and returns its place. Throws std::bad_alloc.
  TDnTextPlace Append(QStringView text);
  /// Moves every text of \a other behind this store's texts and leaves \a other empty. Returns
  /// what to add to a place in \a other to find the same text here.
  TDnTextPlace AppendAll(TDnPackedTexts&& other);
  /// Calls \a f with a QLatin1StringView or a QStringView of the \a size characters at
  /// \a place; the view is valid as long as the store.
  template <typename F>
  decltype(auto) Visit(TDnTextPlace place, qsizetype size, F&& f) const;
  QString Get(TDnTextPlace place, qsizetype size) const;
  /// The place that a Latin-1 text right behind the Latin-1 text of \a size characters at
  /// \a place would have, so that both can be read as one; a place no text has when that text
  /// ends its block.
  static TDnTextPlace PlaceBehind(TDnTextPlace place, qsizetype size) {
    const uint64_t end = (place >> 1) + uint64_t(size);
    return (end & uint64_t(kBlockSize - 1)) != 0 ? end << 1 : ~TDnTextPlace(0);
  }
  /// How many texts were appended (the empty ones included).
  qsizetype size() const { return FCount; }
  /// The bytes of all blocks.
  qint64 MemoryBytes() const { return FBytes; }

 private:
  static constexpr int kBlockShift = 21;
  static constexpr qsizetype kBlockSize = qsizetype(1) << kBlockShift;
  const char* Data(TDnTextPlace place) const {
    const uint64_t offset = place >> 1;
    return FBlocks[size_t(offset >> kBlockShift)].get() + (offset & (kBlockSize - 1));
  }
  TDnTextPlace AppendWideOrLong(QStringView text);
  char* NewBlock(qsizetype bytes);
  /// Starts a new block for short texts with room for at least \a bytes.
  void NewCurrentBlock(qsizetype bytes);

  std::vector<std::unique_ptr<char, TDnLargeFree>> FBlocks;
  char* FCurrent = nullptr;  // the block that short texts go to, null before the first
  size_t FCurrentIndex = 0;  // its index in FBlocks
  qsizetype FUsed = 0;       // bytes used of it
  qsizetype FCapacity = 0;   // its size
  qint64 FBytes = 0;
  qsizetype FCount = 0;
};

template <typename F>
decltype(auto) TDnPackedTexts::Visit(TDnTextPlace place, qsizetype size, F&& f) const {
  if (size == 0) return f(QLatin1StringView());
  const char* data = Data(place);
  if (place & 1) return f(QStringView(reinterpret_cast<const char16_t*>(data), size));
  return f(QLatin1StringView(data, size));
}

/// Handle of a text stored in a TDnStrPool: eight bytes, 0 for the empty text. Texts of up to
/// seven Latin-1 characters live in the handle itself, and so do numbers of up to 14 characters
/// (digits and the marks of TDnStrPool::kNumberChars): article numbers and EANs mostly. Longer
/// ones live in the pool, as Latin-1 when every character allows it, else as UTF-16. Each text
/// has one form only, so two handles of texts in a handle are equal exactly when their texts
/// are. A handle means nothing without its pool.
class TDnStr {
 public:
  constexpr TDnStr() = default;
  bool IsEmpty() const { return FBits == 0; }
  uint64_t Bits() const { return FBits; }

 private:
  friend class TDnStrPool;
  explicit constexpr TDnStr(uint64_t bits) : FBits(bits) {}
  uint64_t FBits = 0;
};

/// Append-only text storage owned by a catalog: short texts in their handles, the others in a
/// TDnPackedTexts. Handles stay valid for the pool's lifetime.
class TDnStrPool {
 public:
  TDnStrPool();
  ~TDnStrPool();
  TDnStrPool(const TDnStrPool&) = delete;
  TDnStrPool& operator=(const TDnStrPool&) = delete;

  /// Stores a copy of \a s (nothing for the empty text).
  TDnStr Add(QStringView s) { return Add(s, InHandle(s)); }
  /// Like Add, but keeps one copy per distinct text: for the many repeated short values.
  TDnStr AddShared(QStringView s) { return AddShared(s, InHandle(s)); }
  /// Add and AddShared for a text whose InHandle(\a s) is already known as \a inHandle (worked
  /// out ahead on another thread).
  TDnStr Add(QStringView s, uint64_t inHandle);
  TDnStr AddShared(QStringView s, uint64_t inHandle);
  QString Get(TDnStr h) const;
  qsizetype Size(TDnStr h) const;
  bool Equals(TDnStr h, QStringView s) const;
  /// Equals for \a s whose InHandle is known as \a inHandle.
  bool Equals(TDnStr h, QStringView s, uint64_t inHandle) const;
  /// Calls \a f with a QLatin1StringView or a QStringView of the text; the view lives for the
  /// call only.
  template <typename F>
  decltype(auto) Visit(TDnStr h, F&& f) const;

  static uint32_t Hash(QStringView s);
  /// The characters a number in a handle is made of, by their 4-bit codes.
  static constexpr char kNumberChars[17] = "0123456789 +,-./";
  /// The bits of the handle that holds \a s itself, or 0 when \a s is empty or does not fit in
  /// one. Depends on \a s alone, so any thread may work it out.
  static uint64_t InHandle(QStringView s);
  /// InHandle of the \a n units at \a s, for a caller that can let 16 units from \a s on be
  /// read whatever \a n is (a scan buffer with room behind its end): looks at them all at once.
  static uint64_t InHandleReadAhead(const char16_t* s, qsizetype n);

 private:
  static constexpr uint64_t kLenMask = (uint64_t(1) << 24) - 1;
  /// Equals for a text kept in the pool.
  bool EqualsStored(TDnStr h, QStringView s) const;
  TDnPackedTexts FTexts;
  // Texts too long for a handle's length field.
  struct TLongText {
    TDnTextPlace Place;
    qsizetype Size;
  };
  std::vector<TLongText> FLong;
  // Open-addressing set for AddShared: hash, where its text is in FSharedText, handle.
  struct TSharedSlot {
    uint32_t Hash;
    uint32_t Text;
    TDnStr Str;
  };
  static constexpr uint32_t kNoCopy = UINT32_MAX;  // Text of a slot compared in the pool
  std::vector<TSharedSlot> FShared;
  // A copy of every shared text, one after the other: a lookup compares with these few
  // hundred KB instead of a place anywhere in the pool.
  std::vector<char16_t> FSharedText;
  qsizetype FSharedCount = 0;
};

template <typename F>
decltype(auto) TDnStrPool::Visit(TDnStr h, F&& f) const {
  const uint64_t b = h.FBits;
  switch (b & 3) {
    case 1: {
      char buf[14];
      const int n = int((b >> 2) & 15);
      if (n <= 7) {
        for (int i = 0; i < n; ++i) buf[i] = static_cast<char>((b >> (8 + 8 * i)) & 0xFF);
      } else {
        for (int i = 0; i < n; ++i) buf[i] = kNumberChars[(b >> (8 + 4 * i)) & 15];
      }
      return f(QLatin1StringView(buf, n));
    }
    case 0: {
      if (b == 0) return f(QStringView());
      const TLongText& t = FLong[(b >> 2) - 1];
      return FTexts.Visit(t.Place, t.Size, f);
    }
    default:
      return FTexts.Visit(((b >> 26) << 1) | (b & 1), qsizetype((b >> 2) & kLenMask), f);
  }
}
