// SPDX-License-Identifier: MIT
#include "logic/DnSortKeys.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "infra/DnMemory.h"
#include "infra/DnParallel.h"
#include "model/DnRecordFields.h"

namespace {

// 2^53: every whole number below is a double.
constexpr double kExactInt = 9007199254740992.0;

// Keys of this many articles and more are built on two threads.
constexpr qsizetype kParallelMin = 200000;

/// Room for \a n items that is not cleared first. Large ones come in huge pages: a sort of a
/// million articles would otherwise spend as long on first touching its memory as on sorting.
template <typename T>
std::unique_ptr<T, TDnLargeFree> Scratch(size_t n) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::unique_ptr<T, TDnLargeFree>(static_cast<T*>(DnAllocLarge(sizeof(T) * n)));
}

/// Whole text as a decimal number with a point: optional sign, digits, optional fraction and
/// exponent.
bool ReadInvariantNumber(QStringView text, double* out) {
  // Prices near the limits of a double are written in full: over 300 digits.
  QStringView s = TrimView(text);
  if (s.isEmpty() || s.size() > 1000) return false;
  char buf[1001];
  qsizetype len = 0;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' ||
          u == u'E'))
      return false;
    buf[len++] = char(u);
  }
  const char* b = buf;
  const char* e = buf + len;
  if (*b == '+') ++b;
  double v = 0;
  auto [end, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || end != e || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// --- byte keys ---------------------------------------------------------------------------
// A text's key is a string of bytes whose unsigned comparison is the table's comparison of the
// texts. Code units below 0xFE become one byte (the unit + 1), the others four bytes (0xFF,
// then 6, 5 and 5 bits, each + 1): a prefix code that keeps the order and holds no zero byte.
// The German order puts its folded text first, a zero byte, then the key of the plain order:
// texts equal when folded keep the plain order between them.

inline void PutUnit(char16_t u, std::string& out) {
  if (u < 0xFE) {
    out += char(uint8_t(u + 1));
  } else {
    const char b[4] = {char(0xFF), char(uint8_t(1 + (u >> 10))), char(uint8_t(1 + ((u >> 5) & 31))),
                       char(uint8_t(1 + (u & 31)))};
    out.append(b, 4);
  }
}

/// The code unit at place i, of a Latin-1 or a UTF-16 view.
template <typename View>
char16_t UnitAt(const View& s, qsizetype i) {
  if constexpr (std::is_same_v<View, QLatin1StringView>)
    return char16_t(uchar(s.data()[i]));
  else
    return s[i].unicode();
}

/// The plain order: a–z folded to A–Z, nothing else.
template <typename View>
void PutPlain(const View& s, std::string& out) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    char16_t u = UnitAt(s, i);
    if (u >= u'a' && u <= u'z') u = char16_t(u - 32);
    PutUnit(u, out);
  }
}

/// The German dictionary order: ä, ö, ü as a, o, u, ß as ss, case ignored.
template <typename View>
void PutGerman(const View& s, std::string& out) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    char16_t u = UnitAt(s, i);
    switch (u) {
      case u'\u00E4':
      case u'\u00C4':
        u = u'A';
        break;
      case u'\u00F6':
      case u'\u00D6':
        u = u'O';
        break;
      case u'\u00FC':
      case u'\u00DC':
        u = u'U';
        break;
      case u'\u00DF':
      case u'\u1E9E':
        PutUnit(u'S', out);
        u = u'S';
        break;
      default:
        if (u >= u'a' && u <= u'z')
          u = char16_t(u - 32);
        else if (u >= 0x80 && !QChar::isSurrogate(u))
          u = char16_t(QChar::toUpper(char32_t(u)));
        break;
    }
    PutUnit(u, out);
  }
}

template <typename View>
void PutKey(const View& s, bool german, std::string& out) {
  if (german) {
    PutGerman(s, out);
    out += '\0';
  }
  PutPlain(s, out);
}

/// A number's key and its article, for RadixByPrefix.
struct TItem {
  uint64_t Prefix;
  uint32_t Idx;
  uint32_t Unused;
};

/// Sorts \a a stably by its 64-bit Prefix, eight bits at a time from the lowest; digits that
/// are the same in every item are skipped. \a tmp is scratch room of the same size.
void RadixByPrefix(TItem* a, TItem* tmp, size_t n) {
  std::array<std::array<uint32_t, 256>, 8> count{};
  for (size_t i = 0; i < n; ++i) {
    const uint64_t p = a[i].Prefix;
    for (int d = 0; d < 8; ++d) ++count[size_t(d)][(p >> (8 * d)) & 0xFF];
  }
  TItem* src = a;
  TItem* dst = tmp;
  for (int d = 0; d < 8; ++d) {
    std::array<uint32_t, 256>& c = count[size_t(d)];
    if (c[(src[0].Prefix >> (8 * d)) & 0xFF] == n) continue;
    uint32_t sum = 0;
    for (uint32_t& x : c) {
      const uint32_t k = x;
      x = sum;
      sum += k;
    }
    for (size_t i = 0; i < n; ++i) dst[c[(src[i].Prefix >> (8 * d)) & 0xFF]++] = src[i];
    std::swap(src, dst);
  }
  if (src != a) std::memcpy(a, src, n * sizeof(TItem));
}

// --- text keys of articles ---------------------------------------------------------------

/// The key bytes of one Latin-1 character in either order: at most eight.
struct TByteCode {
  uint8_t Len = 0;
  std::array<uint8_t, 8> B{};
};
struct TLatinCodes {
  std::array<TByteCode, 256> Plain, German;
};

/// The codes of all Latin-1 characters, made by the functions above: a key is the codes of its
/// characters one after the other, in either order.
const TLatinCodes& LatinCodes() {
  static const TLatinCodes codes = [] {
    TLatinCodes t;
    for (int c = 0; c < 256; ++c) {
      const char ch = char(c);
      std::string plain, german;
      PutPlain(QLatin1StringView(&ch, 1), plain);
      PutGerman(QLatin1StringView(&ch, 1), german);
      t.Plain[size_t(c)].Len = uint8_t(plain.size());
      std::memcpy(t.Plain[size_t(c)].B.data(), plain.data(), plain.size());
      t.German[size_t(c)].Len = uint8_t(german.size());
      std::memcpy(t.German[size_t(c)].B.data(), german.data(), german.size());
    }
    return t;
  }();
  return codes;
}

/// The key of one article at a time, in a buffer that is reused and never cleared.
class TKeyBuf {
 public:
  void Clear() { FLen = 0; }
  size_t Size() const { return FLen; }
  const uint8_t* Data() const { return FBuf.data(); }
  void Put(uint8_t b) {
    *Room(1) = b;
    ++FLen;
  }
  /// Appends the key of \a s in the German (\a german) or the plain order.
  template <typename View>
  void Put(const View& s, bool german) {
    if constexpr (std::is_same_v<View, QLatin1StringView>) {
      const auto& codes = german ? LatinCodes().German : LatinCodes().Plain;
      const size_t n = size_t(s.size());
      uint8_t* d = Room(n * 8);
      size_t k = 0;
      for (size_t i = 0; i < n; ++i) {
        const TByteCode& c = codes[uchar(s.data()[i])];
        d[k] = c.B[0];
        if (c.Len > 1) std::memcpy(d + k + 1, c.B.data() + 1, 7);
        k += c.Len;
      }
      FLen += k;
    } else {
      FWide.clear();
      if (german)
        PutGerman(s, FWide);
      else
        PutPlain(s, FWide);
      std::memcpy(Room(FWide.size()), FWide.data(), FWide.size());
      FLen += FWide.size();
    }
  }

 private:
  uint8_t* Room(size_t more) {
    if (FLen + more > FBuf.size()) FBuf.resize(std::max(FBuf.size() * 2, FLen + more + 256));
    return FBuf.data() + FLen;
  }
  std::vector<uint8_t> FBuf = std::vector<uint8_t>(1024);
  size_t FLen = 0;
  std::string FWide;
};

/// One distinct key of a column: where its bytes are and which entry it is. The first eight
/// bytes are kept in the item itself, as a number of the same order.
struct TKeyItem {
  uint64_t Head;
  const uint8_t* Key;
  uint32_t Len;
  uint32_t Entry;
};

/// -1, 0 or 1 as key x is before, equal to or after key y, both from byte \a depth on.
inline int CompareFrom(const TKeyItem& x, const TKeyItem& y, size_t depth) {
  const size_t m = std::min(x.Len, y.Len);
  if (depth < m) {
    const int c = std::memcmp(x.Key + depth, y.Key + depth, m - depth);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return x.Len < y.Len ? -1 : (x.Len > y.Len ? 1 : 0);
}

/// Byte \a depth of a key plus one, 0 where the key has ended: ended keys come first.
inline uint32_t Digit(const TKeyItem& x, size_t depth) {
  if (depth >= x.Len) return 0;
  if (depth < 8) return uint32_t((x.Head >> (56 - 8 * depth)) & 0xFF) + 1;
  return uint32_t(x.Key[depth]) + 1;
}

/// Sorts \a n items whose keys agree in their first \a depth bytes by their keys: byte by byte
/// from the first, small groups by comparison. \a tmp is scratch room of \a n items.
void SortKeyItems(TKeyItem* a, TKeyItem* tmp, size_t n, size_t depth, int level = 0) {
  while (true) {
    if (n < 2) return;
    // Small groups, and the rare deep ones, by comparison: bounded recursion.
    if (n < 24 || level > 48) {
      std::sort(a, a + n, [depth](const TKeyItem& x, const TKeyItem& y) {
        return CompareFrom(x, y, depth) < 0;
      });
      return;
    }
    std::array<uint32_t, 257> count{};
    for (size_t i = 0; i < n; ++i) ++count[Digit(a[i], depth)];
    const uint32_t first = Digit(a[0], depth);
    if (count[first] == n) {
      if (first == 0) return;  // all keys ended here: equal
      ++depth;
      continue;
    }
    std::array<uint32_t, 257> start;
    uint32_t sum = 0;
    for (size_t d = 0; d < 257; ++d) {
      start[d] = sum;
      sum += count[d];
    }
    std::array<uint32_t, 257> at = start;
    for (size_t i = 0; i < n; ++i) tmp[at[Digit(a[i], depth)]++] = a[i];
    std::memcpy(static_cast<void*>(a), tmp, n * sizeof(TKeyItem));
    // Keys that ended are equal; the others go on with their next byte.
    for (size_t d = 1; d < 257; ++d)
      if (count[d] > 1) SortKeyItems(a + start[d], tmp + start[d], count[d], depth + 1, level + 1);
    return;
  }
}

/// -1, 0 or 1 as key x is before, equal to or after key y: mostly told by the first bytes.
inline int CompareKeys(const TKeyItem& x, const TKeyItem& y) {
  if (x.Head != y.Head) return x.Head < y.Head ? -1 : 1;
  // Equal first bytes that both keys have need no second look.
  return CompareFrom(x, y, std::min<size_t>({x.Len, y.Len, 8}));
}

/// Sorts \a n items by their first eight bytes, sixteen bits at a time from the lowest, then
/// the items alike in those by their keys. For many distinct keys, whose first bytes differ in
/// few places: a pass for every byte would read them over and over.
void SortByHead(TKeyItem* a, TKeyItem* tmp, size_t n) {
  std::vector<uint32_t> count(4 * 65536, 0);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t h = a[i].Head;
    for (int d = 0; d < 4; ++d) ++count[size_t(d) * 65536 + ((h >> (16 * d)) & 0xFFFF)];
  }
  TKeyItem* src = a;
  TKeyItem* dst = tmp;
  for (int d = 0; d < 4; ++d) {
    uint32_t* c = count.data() + size_t(d) * 65536;
    if (c[(src[0].Head >> (16 * d)) & 0xFFFF] == n) continue;
    uint32_t sum = 0;
    for (size_t k = 0; k < 65536; ++k) {
      const uint32_t x = c[k];
      c[k] = sum;
      sum += x;
    }
    for (size_t i = 0; i < n; ++i) dst[c[(src[i].Head >> (16 * d)) & 0xFFFF]++] = src[i];
    std::swap(src, dst);
  }
  if (src != a) std::memcpy(static_cast<void*>(a), src, n * sizeof(TKeyItem));
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    bool shortKey = a[i].Len < 8;
    while (j < n && a[j].Head == a[i].Head) shortKey = shortKey || a[j++].Len < 8;
    if (j - i > 1) {
      // A key shorter than eight bytes ended where another may go on with a zero byte.
      if (shortKey)
        std::sort(a + i, a + j,
                  [](const TKeyItem& x, const TKeyItem& y) { return CompareFrom(x, y, 0) < 0; });
      else
        SortKeyItems(a + i, tmp + i, j - i, 8);
    }
    i = j;
  }
}

/// From this many keys on, they are sorted by their first eight bytes at once.
constexpr size_t kManyKeys = 65536;

/// Sorts the items on \a threads threads: many by their first bytes, each half on a thread of
/// its own; fewer by their first byte, then each thread sorts whole groups of those.
void SortKeyItemsOn(TKeyItem* a, TKeyItem* tmp, size_t n, int threads) {
  if (n >= kManyKeys) {
    // Each half on a thread of its own, then the halves merged.
    const size_t half = threads < 2 ? n : n / 2;
    DnSplitRange(threads < 2 ? 1 : 2, threads < 2 ? 1 : 2, [&](qsizetype from, qsizetype, int) {
      const size_t lo = from == 0 ? 0 : half;
      const size_t hi = from == 0 ? half : n;
      SortByHead(a + lo, tmp + lo, hi - lo);
    });
    if (half < n) {
      std::merge(a, a + half, a + half, a + n, tmp,
                 [](const TKeyItem& x, const TKeyItem& y) { return CompareKeys(x, y) < 0; });
      std::memcpy(static_cast<void*>(a), tmp, n * sizeof(TKeyItem));
    }
    return;
  }
  if (threads < 2 || n < 4096) {
    SortKeyItems(a, tmp, n, size_t(0));
    return;
  }
  size_t depth = 0;
  std::array<uint32_t, 257> count{};
  while (true) {
    count.fill(0);
    for (size_t i = 0; i < n; ++i) ++count[Digit(a[i], depth)];
    const uint32_t first = Digit(a[0], depth);
    if (count[first] != n) break;
    if (first == 0) return;
    ++depth;
  }
  std::array<uint32_t, 258> start;
  uint32_t sum = 0;
  for (size_t d = 0; d < 257; ++d) {
    start[d] = sum;
    sum += count[d];
  }
  start[257] = sum;
  std::array<uint32_t, 257> at;
  std::copy(start.begin(), start.begin() + 257, at.begin());
  for (size_t i = 0; i < n; ++i) tmp[at[Digit(a[i], depth)]++] = a[i];
  std::memcpy(static_cast<void*>(a), tmp, n * sizeof(TKeyItem));
  // The groups up to about half the items go to the first thread, the rest to the second.
  size_t split = 1;
  while (split < 257 && start[split + 1] <= n / 2) ++split;
  DnSplitRange(2, 2, [&](qsizetype from, qsizetype, int) {
    const size_t lo = from == 0 ? 1 : split;
    const size_t hi = from == 0 ? split : 257;
    for (size_t d = lo; d < hi; ++d)
      if (count[d] > 1) SortKeyItems(a + start[d], tmp + start[d], count[d], depth + 1, 1);
  });
}

/// Columns whose text is a function of one or two of the article's stored fields: the text is
/// made once per distinct pair of handles.
bool HandleKeyOf(TDnCol col, const TDnArticle& a, std::pair<uint64_t, uint64_t>* key) {
  switch (col) {
    case TDnCol::dcME:
      *key = {a.ME.Bits(), 0};
      return true;
    case TDnCol::dcHWGText:
      *key = {a.HWG.Bits(), 0};
      return true;
    case TDnCol::dcWGText:
      *key = {a.HWG.Bits(), a.WG.Bits()};
      return true;
    case TDnCol::dcRabGrText:
      *key = {a.RabGr.Bits(), 0};
      return true;
    case TDnCol::dcBild:
      *key = {a.BildKey.Bits(), 0};
      return true;
    default:
      return false;
  }
}

struct THandlePairHash {
  size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
    return size_t((k.first * 0x9E3779B97F4A7C15ull) ^ (k.second + 0x632BE59BD9B4E019ull));
  }
};

inline uint64_t HashBytes(const uint8_t* p, size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

/// The keys of one range of articles: each distinct key once (while keys repeat enough to be
/// worth looking up), with each article's entry.
class TKeyPart {
 public:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  TKeyPart(TDnCatalog& cat, TDnCol col, bool german)
      : FCat(cat), FPool(cat.Pool()), FCol(col), FGerman(german), FField(ColumnDef(col).Field) {}
  /// Makes the keys of articles [\a from, \a to): writes each article's entry (or kEmpty) to
  /// \a entry, and the items of the entries to \a items from \a from on.
  void Make(qsizetype from, qsizetype to, uint32_t* entry, TKeyItem* items) {
    FItems = items + from;
    std::pair<uint64_t, uint64_t> hk, lastHk;
    uint32_t lastEntry = kEmpty;
    bool haveLast = false;
    for (qsizetype i = from; i < to; ++i) {
      const TDnArticle& a = FCat.Articles[i];
      const bool byHandle = HandleKeyOf(FCol, a, &hk);
      if (byHandle) {
        if (haveLast && hk == lastHk) {
          entry[i] = lastEntry;
          continue;
        }
        auto it = FByHandle.find(hk);
        if (it != FByHandle.end()) {
          entry[i] = lastEntry = it->second;
          lastHk = hk;
          haveLast = true;
          continue;
        }
      }
      MakeKey(a);
      const uint32_t e = FBuf.Size() == 0 ? kEmpty : Intern();
      entry[i] = e;
      if (byHandle) {
        FByHandle.emplace(hk, e);
        lastHk = hk;
        lastEntry = e;
        haveLast = true;
      }
      // A column of (nearly) distinct texts is not looked up any further.
      if (FDedup && i - from == 65535 && FCount * 4 > 3 * 65536) {
        FDedup = false;
        FSlots = std::vector<uint32_t>();
        FHash = std::vector<uint32_t>();
      }
    }
  }
  uint32_t Count() const { return FCount; }
  TKeyItem* Items() const { return FItems; }

 private:
  void MakeKey(const TDnArticle& a) {
    FBuf.Clear();
    auto put = [this, &a](bool german) {
      auto one = [this, german](auto view) { FBuf.Put(view, german); };
      if (FField) {
        FPool.Visit(a.*FField, one);
      } else if (FCol == TDnCol::dcKurztext) {
        FPool.Visit(a.Kurztext1, one);
        if (!a.Kurztext1.IsEmpty() && !a.Kurztext2.IsEmpty() && !a.KtJoin)
          one(QLatin1StringView(" "));
        FPool.Visit(a.Kurztext2, one);
      } else {
        one(QStringView(FText));
      }
    };
    if (!FField && FCol != TDnCol::dcKurztext) FText = SortText(FCat, a, FCol);
    if (FGerman) {
      put(true);
      // An empty text has no key; a German key of an empty text would be one zero byte.
      if (FBuf.Size() == 0) return;
      FBuf.Put(uint8_t(0));
    }
    put(false);
  }
  static constexpr size_t kBlock = size_t(2) << 20;
  /// A copy of \a len bytes at \a key that stays where it is.
  const uint8_t* Store(const uint8_t* key, size_t len) {
    if (len > FFree) {
      const size_t size = std::max(len, kBlock);
      FBlocks.emplace_back(static_cast<uint8_t*>(DnAllocLarge(size)));
      FAt = FBlocks.back().get();
      FFree = size;
    }
    uint8_t* at = FAt;
    std::memcpy(at, key, len);
    FAt += len;
    FFree -= len;
    return at;
  }
  /// The entry of the key in FBuf, new when it is the first of its kind.
  uint32_t Intern() {
    const uint8_t* key = FBuf.Data();
    const size_t len = FBuf.Size();
    uint32_t h = 0;
    size_t slot = 0;
    if (FDedup) {
      h = uint32_t(HashBytes(key, len));
      if (FSlots.empty()) FSlots.assign(1024, 0);
      const size_t mask = FSlots.size() - 1;
      for (slot = h & mask; FSlots[slot] != 0; slot = (slot + 1) & mask) {
        const uint32_t e = FSlots[slot] - 1;
        if (FHash[e] == h && FItems[e].Len == len && std::memcmp(FItems[e].Key, key, len) == 0)
          return e;
      }
    }
    // Keys of texts near 4 GB are cut: they sort by their first 4 GB.
    const uint32_t e = FCount++;
    TKeyItem& it = FItems[e];
    uint64_t head = 0;
    for (size_t k = 0; k < 8; ++k) head = (head << 8) | (k < len ? key[k] : 0);
    it.Head = head;
    it.Len = uint32_t(std::min<size_t>(len, 0xFFFFFFFFu));
    it.Key = Store(key, it.Len);
    it.Entry = e;
    if (FDedup) {
      FHash.push_back(h);
      FSlots[slot] = e + 1;
      if (size_t(FCount) * 2 > FSlots.size()) {
        std::vector<uint32_t> grown(FSlots.size() * 2, 0);
        const size_t mask = grown.size() - 1;
        for (uint32_t x = 0; x < FCount; ++x) {
          size_t s = FHash[x] & mask;
          while (grown[s] != 0) s = (s + 1) & mask;
          grown[s] = x + 1;
        }
        FSlots.swap(grown);
      }
    }
    return e;
  }

  TDnCatalog& FCat;
  const TDnStrPool& FPool;
  TDnCol FCol;
  bool FGerman;
  const TDnStr TDnArticle::*FField;
  TKeyBuf FBuf;
  QString FText;
  TKeyItem* FItems = nullptr;
  uint32_t FCount = 0;
  // The keys' bytes, in blocks that never move.
  std::vector<std::unique_ptr<uint8_t, TDnLargeFree>> FBlocks;
  size_t FFree = 0;  // bytes left in the last block
  uint8_t* FAt = nullptr;
  bool FDedup = true;
  std::vector<uint32_t> FSlots;  // entry + 1, 0 for free
  std::vector<uint32_t> FHash;   // per entry
  std::unordered_map<std::pair<uint64_t, uint64_t>, uint32_t, THandlePairHash> FByHandle;
};

/// The ranks of a text column: the distinct keys sorted, each article ranked by its key's place.
TDnColumnRanks RankTexts(TDnCatalog& cat, TDnCol col, bool german, int parts) {
  const qsizetype n = cat.Articles.size();
  TDnColumnRanks r;
  r.Rank.resize(size_t(n));
  if (n == 0) return r;
  auto itemRoom = Scratch<TKeyItem>(size_t(n));
  TKeyItem* items = itemRoom.get();
  std::vector<std::unique_ptr<TKeyPart>> keyParts;
  for (int p = 0; p < parts; ++p) keyParts.push_back(std::make_unique<TKeyPart>(cat, col, german));
  std::vector<qsizetype> from(static_cast<size_t>(parts));
  DnSplitRange(n, parts, [&](qsizetype lo, qsizetype hi, int part) {
    from[size_t(part)] = lo;
    keyParts[size_t(part)]->Make(lo, hi, r.Rank.data(), items);
  });
  // The entries of all parts one after the other.
  size_t m = 0;
  for (int p = 0; p < parts; ++p) {
    TKeyPart& kp = *keyParts[size_t(p)];
    const uint32_t base = uint32_t(m);
    if (kp.Items() != items + m)
      std::memmove(static_cast<void*>(items + m), kp.Items(), kp.Count() * sizeof(TKeyItem));
    for (uint32_t e = 0; e < kp.Count(); ++e) items[m + e].Entry += base;
    m += kp.Count();
    if (base != 0) {
      const qsizetype hi = p + 1 < parts ? from[size_t(p) + 1] : n;
      for (qsizetype i = from[size_t(p)]; i < hi; ++i)
        if (r.Rank[size_t(i)] != TKeyPart::kEmpty) r.Rank[size_t(i)] += base;
    }
  }
  std::vector<uint32_t> entryRank;
  {
    auto tmp = Scratch<TKeyItem>(std::max<size_t>(m, 1));
    SortKeyItemsOn(items, tmp.get(), m, parts);
  }
  entryRank.resize(m);
  uint32_t rank = 0;
  for (size_t i = 0; i < m; ++i) {
    if (i > 0 && CompareKeys(items[i - 1], items[i]) != 0) ++rank;
    entryRank[items[i].Entry] = rank;
  }
  r.Last = m == 0 ? 0 : rank + 1;
  for (uint32_t& x : r.Rank) x = x == TKeyPart::kEmpty ? r.Last : entryRank[x];
  return r;
}

/// The bits of a double as an unsigned number of the same order.
inline uint64_t OrderedBits(double v) {
  const uint64_t b = std::bit_cast<uint64_t>(v);
  return (b >> 63) ? ~b : (b | (uint64_t(1) << 63));
}

// --- numbers -------------------------------------------------------------------------------
// A number column sorts by the number its cell shows, read back. The cell's text is made only
// where it could read back as anything but the stored number; the common prices and discounts
// are taken as they are.

/// Sort values of one number column, read on one thread. Values that depend on a discount
/// group only are made once per group.
class TNumberReader {
 public:
  TNumberReader(TDnCatalog& cat, TDnCol col) : FCat(cat), FCol(col) {}
  /// The article's sort value, NaN when it has none.
  double Value(const TDnArticle& a) {
    double v = 0;
    switch (FCol) {
      case TDnCol::dcListenpreis:
        return a.HasListe && PriceSortValue(a.Listenpreis, &v) ? v : kNone;
      case TDnCol::dcNettopreis:
        return a.HasNetto && PriceSortValue(a.Nettopreis, &v) ? v : kNone;
      case TDnCol::dcUVP:
        return a.HasUVP && PriceSortValue(a.UVP, &v) ? v : kNone;
      case TDnCol::dcEK:
        return Einkaufspreis(a, &v) && PriceSortValue(v, &v) ? v : kNone;
      case TDnCol::dcRabatt:
        // Without discounts of its own, the article's discount is its group's.
        if (a.RabCount == 0) return Group(a).Sort;
        break;
      default:
        break;
    }
    return Slow(a);
  }

 private:
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  /// What the sort needs of a discount group.
  struct TGroup {
    bool Found = false;  // the group is known
    int32_t Kz = 0;
    double Wert = 0;
    double Sort = kNone;  // the Rabatt cell's value of an article in the group
  };
  double Slow(const TDnArticle& a) {
    double v = 0;
    return SortNumber(SortText(FCat, a, FCol), &v) ? v : kNone;
  }
  const TGroup& Group(const TDnArticle& a) {
    const uint64_t key = a.RabGr.Bits();
    if (FHaveLast && key == FLastKey) return *FLast;
    auto it = FGroups.find(key);
    if (it == FGroups.end()) {
      TGroup g;
      TDnRabatt r;
      g.Found = FCat.FindRabatt(a, &r);
      g.Kz = r.Kz;
      g.Wert = r.Wert;
      double v = 0;
      QString text;
      if (g.Found) text = SortText(FCat, a, TDnCol::dcRabatt);
      if (a.RabCount == 0 && SortNumber(text, &v)) g.Sort = v;
      it = FGroups.emplace(key, g).first;
    }
    FHaveLast = true;
    FLastKey = key;
    FLast = &it->second;
    return *FLast;
  }
  /// TDnCatalog::Einkaufspreis, with the discount group's looked up once per group.
  bool Einkaufspreis(const TDnArticle& a, double* v) {
    if (a.RabCount > 0 || (a.HasNetto && (a.LastPK == 2 || !a.HasListe)) || !a.HasListe)
      return FCat.Einkaufspreis(a, v);
    const TGroup& g = Group(a);
    *v = 0;
    if (!g.Found) return false;
    double x = a.Listenpreis;
    if (g.Kz == 1)
      x *= 1 - g.Wert / 100;
    else if (g.Kz == 2)
      x *= g.Wert;
    else if (g.Kz == 3)
      x *= 1 + g.Wert / 100;
    *v = std::trunc(x * 100 + 0.5) / 100;
    return true;
  }

  TDnCatalog& FCat;  // only read: a number column asks for no Langtext
  TDnCol FCol;
  std::unordered_map<uint64_t, TGroup> FGroups;
  bool FHaveLast = false;
  uint64_t FLastKey = 0;
  const TGroup* FLast = nullptr;
};

/// Sorts the \a n items of \a a (keys above bit 32, indices below) stably by bits
/// [32, 32 + \a bits), eleven at a time from the lowest. \a tmp is scratch room of \a n items.
void RadixByHigh(uint64_t* a, uint64_t* tmp, size_t n, int bits) {
  std::array<uint32_t, 2048> count;
  uint64_t* src = a;
  uint64_t* dst = tmp;
  for (int shift = 32; shift < 32 + bits; shift += 11) {
    count.fill(0);
    for (size_t i = 0; i < n; ++i) ++count[(src[i] >> shift) & 2047];
    if (count[(src[0] >> shift) & 2047] == n) continue;
    uint32_t sum = 0;
    for (uint32_t& x : count) {
      const uint32_t k = x;
      x = sum;
      sum += k;
    }
    for (size_t i = 0; i < n; ++i) dst[count[(src[i] >> shift) & 2047]++] = src[i];
    std::swap(src, dst);
  }
  if (src != a) std::memcpy(a, src, n * sizeof(uint64_t));
}

// A rank no article gets: marks those without a value until the last rank is known.
constexpr uint32_t kNoRank = 0xFFFFFFFFu;

TDnColumnRanks RankNumbers(TDnCatalog& cat, TDnCol col, int parts) {
  const qsizetype n = cat.Articles.size();
  // Each article's value (NaN for none), later in the same room its key and index: fresh
  // memory costs as much as the work here, so little of it is taken.
  auto room = Scratch<uint64_t>(size_t(n));
  uint64_t* slot = room.get();
  auto value = [&](size_t i) { return std::bit_cast<double>(slot[i]); };
  DnSplitRange(n, parts, [&](qsizetype from, qsizetype to, int) {
    TNumberReader reader(cat, col);
    for (qsizetype i = from; i < to; ++i)
      slot[size_t(i)] = std::bit_cast<uint64_t>(reader.Value(cat.Articles[i]));
  });
  // Numbers of at most four decimals, the usual prices and discounts, are sorted as whole
  // ten-thousandths: in order of the numbers themselves, as rounding keeps the order.
  size_t count = 0;
  bool whole = true;
  int64_t lo = 0, hi = 0;
  for (qsizetype i = 0; i < n && whole; ++i) {
    const double v = value(size_t(i));
    if (std::isnan(v)) continue;
    const double w = std::round(v * 10000);
    whole = std::fabs(w) < kExactInt && w / 10000 == v;
    const int64_t k = int64_t(w);
    lo = count == 0 ? k : std::min(lo, k);
    hi = count == 0 ? k : std::max(hi, k);
    ++count;
  }
  TDnColumnRanks r;
  r.Rank.resize(size_t(n));
  uint32_t rank = 0;
  if (whole && std::bit_width(uint64_t(hi - lo)) <= 32) {
    // The articles without a value get their rank now; the others' keys move to the front.
    size_t m = 0;
    for (qsizetype i = 0; i < n; ++i) {
      const double v = value(size_t(i));
      if (std::isnan(v)) {
        r.Rank[size_t(i)] = kNoRank;
        continue;
      }
      slot[m++] = (uint64_t(int64_t(std::round(v * 10000)) - lo) << 32) | uint64_t(i);
    }
    if (m > 0) {
      auto tmp = Scratch<uint64_t>(m);
      RadixByHigh(slot, tmp.get(), m, std::bit_width(uint64_t(hi - lo)));
    }
    double before = 0;
    for (size_t i = 0; i < m; ++i) {
      const double v = double(int64_t(slot[i] >> 32) + lo) / 10000;
      // A number within the tolerance of the one before it shares its rank.
      if (i > 0 && CompareSortNumbers(before, v) != 0) ++rank;
      r.Rank[uint32_t(slot[i])] = rank;
      before = v;
    }
    count = m;
  } else {
    std::vector<TItem> items;
    for (qsizetype i = 0; i < n; ++i)
      if (!std::isnan(value(size_t(i))))
        items.push_back(TItem{OrderedBits(value(size_t(i))), uint32_t(i), 0});
    std::vector<TItem> tmp(items.size());
    if (!items.empty()) RadixByPrefix(items.data(), tmp.data(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0 && CompareSortNumbers(value(items[i - 1].Idx), value(items[i].Idx)) != 0) ++rank;
      r.Rank[items[i].Idx] = rank;
    }
    for (qsizetype i = 0; i < n; ++i)
      if (std::isnan(value(size_t(i)))) r.Rank[size_t(i)] = kNoRank;
    count = items.size();
  }
  r.Last = count == 0 ? 0 : rank + 1;
  if (count < size_t(n))
    for (uint32_t& x : r.Rank)
      if (x == kNoRank) x = r.Last;
  return r;
}

}  // namespace

int CompareSortNumbers(double a, double b) {
  const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  if (std::fabs(a - b) <= tol) return 0;
  return a < b ? -1 : 1;
}

QString SortText(TDnCatalog& cat, const TDnArticle& a, TDnCol col) {
  if (col == TDnCol::dcLangtext) return JoinLangtextLines(cat.Langtext(a));
  return CellValue(cat, a, col, kNumFmtInvariant, false, TLangtextMode::lmLineBreaks);
}

bool SortNumber(QString text, double* n) {
  text.remove(QStringLiteral(" %"));
  text.remove(QStringLiteral("x "));
  text.remove(QLatin1Char('+'));
  if (ReadInvariantNumber(text, n)) return true;
  *n = 0;
  return false;
}

bool PriceSortValue(double v, double* out) {
  // FormatPrice writes two decimals, or up to four where the cents are not whole. When the
  // decimal number of that many places nearest to v reads as v again, v's shortest decimal text
  // has no more places, so the cell is that text, which reads back as v.
  const double cents = v * 100;
  const double whole = std::round(cents);
  if (!(std::fabs(cents - whole) > 0.000001)) {
    if (std::fabs(whole) < kExactInt && whole / 100 == v) {
      *out = v + 0.0;  // -0 is written "0.00"
      return true;
    }
  } else {
    const double w = std::round(v * 10000);
    if (std::fabs(w) < kExactInt && w / 10000 == v) {
      *out = v + 0.0;
      return true;
    }
  }
  return SortNumber(FormatPrice(v, kNumFmtInvariant), out);
}

TDnColumnRanks BuildColumnRanks(TDnCatalog& cat, TDnCol col, bool german, int threads) {
  const qsizetype n = cat.Articles.size();
  const int split = threads > 0 ? std::min(threads, 2) : DnPartsFor(n, kParallelMin);
  if (NumericCols.Has(col)) return RankNumbers(cat, col, split);
  // The Langtext fills the catalog's cache on first use: only one thread may ask for it.
  return RankTexts(cat, col, german, col == TDnCol::dcLangtext ? 1 : split);
}

const TDnColumnRanks& TDnSortRanks::For(TDnCatalog& cat, TDnCol col, bool german) {
  // Numbers have no German order: one entry serves both.
  if (NumericCols.Has(col)) german = false;
  for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
    if (it->Col == col && it->German == german) {
      FEntries.splice(FEntries.begin(), FEntries, it);
      return FEntries.front().Ranks;
    }
  if (FEntries.size() >= kKeep) FEntries.pop_back();
  FEntries.push_front(TEntry{col, german, BuildColumnRanks(cat, col, german)});
  return FEntries.front().Ranks;
}

qint64 TDnSortRanks::MemoryBytes() const {
  qint64 bytes = 0;
  for (const TEntry& e : FEntries) bytes += qint64(e.Ranks.Rank.capacity()) * 4;
  return bytes;
}

namespace {

/// SortByRanks with room for 2 × items.size() numbers at \a room, or null for new room.
void SortByRanksIn(const TDnColumnRanks& ranks, bool desc, std::vector<uint32_t>& items,
                   uint64_t* room) {
  const size_t n = items.size();
  const uint32_t last = ranks.Last;
  auto key = [&](uint32_t idx) {
    const uint32_t r = ranks.Rank[idx];
    return desc && r != last ? last - 1 - r : r;
  };
  if (n < 2048) {
    std::vector<std::pair<uint32_t, uint32_t>> keyed(n);
    for (size_t i = 0; i < n; ++i) keyed[i] = {key(items[i]), items[i]};
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < n; ++i) items[i] = keyed[i].second;
    return;
  }
  // Eleven bits at a time from the lowest; stable, so equal ranks keep the view's order. The
  // room is not cleared first: every item is written before it is read.
  std::unique_ptr<uint64_t, TDnLargeFree> fresh;
  if (!room) {
    fresh = Scratch<uint64_t>(2 * n);
    room = fresh.get();
  }
  uint64_t* pa = room;
  for (size_t i = 0; i < n; ++i) pa[i] = (uint64_t(key(items[i])) << 32) | items[i];
  RadixByHigh(pa, room + n, n, std::bit_width(last));
  for (size_t i = 0; i < n; ++i) items[i] = uint32_t(pa[i]);
}

}  // namespace

void SortByRanks(const TDnColumnRanks& ranks, bool desc, std::vector<uint32_t>& items) {
  SortByRanksIn(ranks, desc, items, nullptr);
}

void TDnSortRanks::Sort(const TDnColumnRanks& ranks, bool desc, std::vector<uint32_t>& items) {
  // Small views are sorted without the room.
  if (items.size() < 2048) {
    SortByRanksIn(ranks, desc, items, nullptr);
    return;
  }
  if (FRoomSize < 2 * items.size()) {
    FRoom.reset();
    FRoom = Scratch<uint64_t>(2 * items.size());
    FRoomSize = 2 * items.size();
  }
  SortByRanksIn(ranks, desc, items, FRoom.get());
}
