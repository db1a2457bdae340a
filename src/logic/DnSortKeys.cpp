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

#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "infra/DnMemory.h"
#include "infra/DnParallel.h"
#include "model/DnRecordFields.h"

namespace {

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

/// The plain order: a–z folded to A–Z, nothing else.
template <typename View>
void PutPlain(const View& s, std::string& out) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    char16_t u;
    if constexpr (std::is_same_v<View, QLatin1StringView>)
      u = char16_t(uchar(s.data()[i]));
    else
      u = s[i].unicode();
    if (u >= u'a' && u <= u'z') u = char16_t(u - 32);
    PutUnit(u, out);
  }
}

/// The German dictionary order: ä, ö, ü as a, o, u, ß as ss, case ignored.
template <typename View>
void PutGerman(const View& s, std::string& out) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    char16_t u;
    if constexpr (std::is_same_v<View, QLatin1StringView>)
      u = char16_t(uchar(s.data()[i]));
    else
      u = s[i].unicode();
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

/// The keys of a range of articles, one after the other in one buffer.
struct TKeyPart {
  qsizetype From = 0;
  std::string Bytes;
  std::vector<uint64_t> End;  // end of each article's key in Bytes
};

/// The keys of all articles, in one or two parts.
class TKeys {
 public:
  std::vector<TKeyPart> Parts;
  void Get(uint32_t idx, const uint8_t** data, size_t* len) const {
    const TKeyPart& p = Parts.size() > 1 && qsizetype(idx) >= Parts[1].From ? Parts[1] : Parts[0];
    const size_t i = size_t(qsizetype(idx) - p.From);
    const uint64_t start = i == 0 ? 0 : p.End[i - 1];
    *data = reinterpret_cast<const uint8_t*>(p.Bytes.data()) + start;
    *len = size_t(p.End[i] - start);
  }
};

struct TItem {
  uint64_t Prefix;
  uint32_t Idx;
  // While sorted: the bytes of the key from the prefix on when they are at most 8, else 9.
  // Once in place: kSame when the key equals the one before it.
  uint32_t Tail;
};
constexpr uint32_t kSame = 0x80000000u;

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

/// -1, 0 or 1 as key x is before, equal to or after key y, both from byte \a depth on.
int CompareKeys(const TKeys& keys, uint32_t x, uint32_t y, size_t depth) {
  const uint8_t *dx, *dy;
  size_t lx, ly;
  keys.Get(x, &dx, &lx);
  keys.Get(y, &dy, &ly);
  const size_t m = std::min(lx, ly);
  if (depth < m) {
    const int c = std::memcmp(dx + depth, dy + depth, m - depth);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return lx < ly ? -1 : (lx > ly ? 1 : 0);
}

/// Sorts the items [lo, hi) whose keys agree in their first \a depth bytes by their keys.
void SortKeys(const TKeys& keys, std::vector<TItem>& items, std::vector<TItem>& tmp, size_t lo,
              size_t hi, size_t depth) {
  const size_t n = hi - lo;
  if (n < 2) return;
  if (n < 48) {
    std::sort(
        items.begin() + qsizetype(lo), items.begin() + qsizetype(hi),
        [&](const TItem& x, const TItem& y) { return CompareKeys(keys, x.Idx, y.Idx, depth) < 0; });
    items[lo].Tail = 0;
    for (size_t i = lo + 1; i < hi; ++i)
      items[i].Tail = CompareKeys(keys, items[i - 1].Idx, items[i].Idx, depth) == 0 ? kSame : 0;
    return;
  }
  for (size_t i = lo; i < hi; ++i) {
    TItem& it = items[i];
    const uint8_t* d;
    size_t len;
    keys.Get(it.Idx, &d, &len);
    const size_t rest = len > depth ? len - depth : 0;
    uint64_t p = 0;
    for (size_t k = 0; k < 8; ++k) p = (p << 8) | (k < rest ? d[depth + k] : 0);
    it.Prefix = p;
    it.Tail = uint32_t(std::min<size_t>(rest, 9));
  }
  RadixByPrefix(items.data() + lo, tmp.data() + lo, n);
  size_t g = lo;
  while (g < hi) {
    size_t e = g + 1;
    while (e < hi && items[e].Prefix == items[g].Prefix) ++e;
    if (e - g > 1) {
      // Equal bytes: a key that ended comes before the longer ones (it is their prefix), the
      // shorter of two that ended first; the keys that go on are sorted by their next bytes.
      std::stable_sort(items.begin() + qsizetype(g), items.begin() + qsizetype(e),
                       [](const TItem& x, const TItem& y) { return x.Tail < y.Tail; });
      size_t longFrom = g;
      while (longFrom < e && items[longFrom].Tail <= 8) ++longFrom;
      // Keys that ended here are equal when they are as long.
      for (size_t i = longFrom; i-- > g + 1;)
        items[i].Tail = items[i].Tail == items[i - 1].Tail ? kSame : 0;
      items[g].Tail = 0;
      if (longFrom < e) items[longFrom].Tail = 0;
      if (e - longFrom > 1) {
        // Many equal long texts (one Langtext for a whole series) are seen at once.
        bool allEqual = true;
        for (size_t i = longFrom + 1; i < e && allEqual; ++i)
          allEqual = CompareKeys(keys, items[longFrom].Idx, items[i].Idx, depth + 8) == 0;
        if (allEqual) {
          for (size_t i = longFrom + 1; i < e; ++i) items[i].Tail = kSame;
        } else {
          SortKeys(keys, items, tmp, longFrom, e, depth + 8);
        }
      }
    } else {
      items[g].Tail = 0;
    }
    g = e;
  }
}

/// Ranks of keys in order: Rank by position after sorting, equal keys equal.
TDnColumnRanks RankTexts(const TKeys& keys, std::vector<TItem>& items, qsizetype total) {
  std::vector<TItem> tmp(items.size());
  SortKeys(keys, items, tmp, 0, items.size(), 0);
  tmp = std::vector<TItem>();
  TDnColumnRanks r;
  r.Rank.resize(size_t(total));
  uint32_t rank = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && !(items[i].Tail & kSame)) ++rank;
    r.Rank[items[i].Idx] = rank;
  }
  r.Last = items.empty() ? 0 : rank + 1;
  // Articles without a key were left out of the items.
  std::vector<uint8_t> has(size_t(total), 0);
  for (const TItem& it : items) has[it.Idx] = 1;
  for (qsizetype i = 0; i < total; ++i)
    if (!has[size_t(i)]) r.Rank[size_t(i)] = r.Last;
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

constexpr double kExactInt = 9007199254740992.0;  // 2^53: every whole number below is a double

/// The number a price's cell shows for \a v, read back; false when the cell is empty.
bool PriceSortValue(double v, double* out) {
  // FormatPrice writes two decimals, or up to four where the cents are not whole. When the
  // decimal number of that many places nearest to v reads as v again, v's shortest decimal text
  // has no more places, so the cell is that text, which reads back as v.
  const double cents = v * 100;
  const double whole = std::round(cents);
  if (!(std::fabs(cents - whole) > 0.000001)) {
    if (std::fabs(whole) < kExactInt && whole / 100 == v) {
      *out = v;
      return true;
    }
  } else {
    const double w = std::round(v * 10000);
    if (std::fabs(w) < kExactInt && w / 10000 == v) {
      *out = v;
      return true;
    }
  }
  return SortNumber(FormatPrice(v, kNumFmtInvariant), out);
}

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

TDnColumnRanks BuildColumnRanks(TDnCatalog& cat, TDnCol col, bool german, int threads) {
  const qsizetype n = cat.Articles.size();
  const int split = threads > 0 ? std::min(threads, 2) : DnPartsFor(n, kParallelMin);
  if (NumericCols.Has(col)) return RankNumbers(cat, col, split);
  const TDnStr TDnArticle::*field = ColumnDef(col).Field;
  const TDnStrPool& pool = cat.Pool();
  TKeys keys;
  // The Langtext fills the catalog's cache on first use: only one thread may ask for it.
  const int parts = col == TDnCol::dcLangtext || n < 2 ? 1 : split;
  keys.Parts.resize(size_t(parts));
  DnSplitRange(n, parts, [&](qsizetype from, qsizetype to, int part) {
    TKeyPart& p = keys.Parts[size_t(part)];
    p.From = from;
    p.End.resize(size_t(to - from));
    p.Bytes.reserve(size_t(to - from) * 48);
    auto put = [&](auto view) { PutKey(view, german, p.Bytes); };
    for (qsizetype i = from; i < to; ++i) {
      const TDnArticle& a = cat.Articles[i];
      const size_t start = p.Bytes.size();
      // Stored fields and the Kurztext are read where they are kept, without a copy.
      if (field) {
        pool.Visit(a.*field, put);
      } else if (col == TDnCol::dcKurztext && !german) {
        pool.Visit(a.Kurztext1, put);
        if (!a.Kurztext1.IsEmpty() && !a.Kurztext2.IsEmpty() && !a.KtJoin) PutUnit(u' ', p.Bytes);
        pool.Visit(a.Kurztext2, put);
      } else {
        put(QStringView(SortText(cat, a, col)));
      }
      // An empty text has no key; a German key of an empty text would be one zero byte.
      if (german && p.Bytes.size() == start + 1) p.Bytes.resize(start);
      p.End[size_t(i - from)] = p.Bytes.size();
    }
  });
  std::vector<TItem> items;
  items.reserve(size_t(n));
  for (qsizetype i = 0; i < n; ++i) {
    const uint8_t* d;
    size_t len;
    keys.Get(uint32_t(i), &d, &len);
    if (len > 0) items.push_back(TItem{0, uint32_t(i), 0});
  }
  return RankTexts(keys, items, n);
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

void SortByRanks(const TDnColumnRanks& ranks, bool desc, std::vector<uint32_t>& items) {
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
  auto a = Scratch<uint64_t>(n), b = Scratch<uint64_t>(n);
  uint64_t* pa = a.get();
  for (size_t i = 0; i < n; ++i) pa[i] = (uint64_t(key(items[i])) << 32) | items[i];
  RadixByHigh(pa, b.get(), n, std::bit_width(last));
  for (size_t i = 0; i < n; ++i) items[i] = uint32_t(pa[i]);
}
