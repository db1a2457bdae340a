#pragma once
// SPDX-License-Identifier: MIT

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

#include "infra/DnMemory.h"

/// Handle of a text stored in a TDnStrPool: eight bytes, 0 for the empty text. Texts of up to
/// seven Latin-1 characters live in the handle itself; longer ones in the pool, as Latin-1 when
/// every character allows it, else as UTF-16. A handle means nothing without its pool.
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

/// Append-only text storage owned by a catalog. Handles stay valid for the pool's lifetime.
class TDnStrPool {
 public:
  TDnStrPool();
  ~TDnStrPool();
  TDnStrPool(const TDnStrPool&) = delete;
  TDnStrPool& operator=(const TDnStrPool&) = delete;

  /// Stores a copy of \a s (nothing for the empty text).
  TDnStr Add(QStringView s);
  /// Like Add, but keeps one copy per distinct text: for the many repeated short values.
  TDnStr AddShared(QStringView s);
  QString Get(TDnStr h) const;
  qsizetype Size(TDnStr h) const;
  bool Equals(TDnStr h, QStringView s) const;
  /// Calls \a f with a QLatin1StringView or a QStringView of the text; the view lives for the
  /// call only.
  template <typename F>
  decltype(auto) Visit(TDnStr h, F&& f) const;

  static uint32_t Hash(QStringView s);

 private:
  const char* Data(TDnStr h) const;
  std::vector<std::unique_ptr<char, TDnLargeFree>> FChunks;
  qsizetype FChunkUsed;
  std::vector<QString> FHuge;
  // Open-addressing set for AddShared: (hash, handle) pairs.
  struct TSharedSlot {
    uint32_t Hash;
    TDnStr Str;
  };
  std::vector<TSharedSlot> FShared;
  qsizetype FSharedCount = 0;
};

template <typename F>
decltype(auto) TDnStrPool::Visit(TDnStr h, F&& f) const {
  const uint64_t b = h.FBits;
  switch (b & 3) {
    case 1: {
      char buf[8];
      const int n = int((b >> 2) & 7);
      for (int i = 0; i < n; ++i) buf[i] = static_cast<char>((b >> (8 + 8 * i)) & 0xFF);
      return f(QLatin1String(buf, n));
    }
    case 2:
      return f(QLatin1String(Data(h), qsizetype((b >> 2) & 0xFFFFFF)));
    case 3:
      return f(QStringView(reinterpret_cast<const char16_t*>(Data(h)),
                           qsizetype((b >> 2) & 0xFFFFFF)));
    default:
      if (b == 0) return f(QStringView());
      return f(QStringView(FHuge[(b >> 2) - 1]));
  }
}
