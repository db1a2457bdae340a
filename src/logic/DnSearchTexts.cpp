// SPDX-License-Identifier: MIT
#include "logic/DnSearchTexts.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "infra/DnParallel.h"
#include "model/DnCatalog.h"

namespace {

/// Whether the text at \a place of \a length lies right behind the one at \a before of
/// \a beforeLength, so that both are read as one; both Latin-1 and neither empty.
inline bool Follows(TDnTextPlace before, qsizetype beforeLength, TDnTextPlace place,
                    qsizetype length) {
  return beforeLength > 0 && length > 0 && (before & 1) == 0 &&
         place == TDnPackedTexts::PlaceBehind(before, beforeLength);
}

}  // namespace

void TDnSearchTexts::ReserveFor(qsizetype count) { FPlace.reserve(size_t(count)); }

uint64_t TDnSearchTexts::Pack(TDnTextPlace place, qsizetype length) {
  // 512 GiB of text: far beyond any memory this runs in.
  if (place >> (64 - kLenBits)) throw std::bad_alloc();
  return (place << kLenBits) | std::min(uint64_t(length), kLenMask);
}

qsizetype TDnSearchTexts::LengthOf(qsizetype i) const {
  const uint64_t len = FPlace[size_t(i)] & kLenMask;
  if (len != kLenMask) return qsizetype(len);
  auto it = std::lower_bound(FLongLen.begin(), FLongLen.end(), std::make_pair(i, qsizetype(0)));
  return it->second;
}

void TDnSearchTexts::Append(QStringView text) {
  const TDnTextPlace place = FTexts.Append(text);
  const qsizetype i = size();
  if (uint64_t(text.size()) >= kLenMask) FLongLen.emplace_back(i, text.size());
  if (i % 64 == 0) FFollows.push_back(0);
  if (i > 0 && Follows(PlaceOf(i - 1), LengthOf(i - 1), place, text.size()))
    FFollows[size_t(i) / 64] |= uint64_t(1) << (i % 64);
  FPlace.push_back(Pack(place, text.size()));
  if (!FGroup.empty()) FGroup.push_back(kNone);
}

void TDnSearchTexts::MarkFollows() {
  const qsizetype n = size();
  FFollows.assign(size_t(n + 63) / 64, 0);
  for (qsizetype i = 1; i < n; ++i)
    if (Follows(PlaceOf(i - 1), LengthOf(i - 1), PlaceOf(i), LengthOf(i)))
      FFollows[size_t(i) / 64] |= uint64_t(1) << (i % 64);
}

QString TDnSearchTexts::At(qsizetype i) const {
  QString text = FTexts.Get(PlaceOf(i), LengthOf(i));
  const uint32_t g = FGroup.empty() ? kNone : FGroup[size_t(i)];
  if (g == kNone) return text;
  const TGroup& group = FGroups[g];
  if (group.Maker != kNone) {
    // The maker comes before the last three fields of the article's own part, which hold no
    // U+0001 of their own (else the maker stays in that part).
    qsizetype cut = text.size();
    for (int k = 0; k < 3; ++k) cut = text.lastIndexOf(QChar(char16_t(1)), cut - 1);
    text.insert(cut, FMakers[group.Maker]);
  }
  text += FNames[group.Names];
  return text;
}

namespace {

/// The inner characters of a candidate place: short words, the usual ones, without a call.
inline bool SameInner(const char* at, const char* needle, size_t m) {
  if (m > 8) return std::memcmp(at + 1, needle + 1, m - 2) == 0;
  for (size_t k = 1; k + 1 < m; ++k)
    if (at[k] != needle[k]) return false;
  return true;
}

/// Tries the candidate places of one block of \a Width places from \a at, in the order of the
/// mask; a hit moves \a i to the place the caller goes on from when that lies past the block.
template <size_t Width, typename Mask, typename Hit>
inline void WalkCandidates(const char* hay, size_t at, Mask mask, const char* needle, size_t m,
                           Hit& hit, size_t& i) {
  while (mask != 0) {
    const size_t p = at + size_t(std::countr_zero(mask));
    if (!SameInner(hay + p, needle, m)) {
      mask &= mask - 1;
      continue;
    }
    const size_t next = hit(p);
    if (next >= at + Width) {
      i = next;
      return;
    }
    mask &= ~Mask(0) << (next - at);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Asked while the program starts: the processor's features are read first.
const bool kHaveAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
std::atomic<bool> gUseAvx2{kHaveAvx2};
#endif

/// FindAll from place \a i on, up to \a end, one place at a time.
template <typename Hit>
inline void FindAllRest(const char* hay, size_t i, size_t end, const char* needle, size_t m,
                        Hit& hit) {
  while (i < end) {
    if (hay[i] == needle[0] && hay[i + m - 1] == needle[m - 1] && SameInner(hay + i, needle, m))
      i = hit(i);
    else
      ++i;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
/// The places [at, at + 32) whose first and last byte fit, as bits.
__attribute__((target("avx2"))) inline uint32_t Candidates32(const char* at, size_t m,
                                                             __m256i first, __m256i last) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + m - 1));
  return uint32_t(_mm256_movemask_epi8(
      _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
}

/// FindAll on 64 places at a time, for processors with AVX2.
template <typename Hit>
__attribute__((target("avx2"))) void FindAllAvx2(const char* hay, size_t n, const char* needle,
                                                 size_t m, Hit& hit) {
  const size_t end = n - m + 1;  // the places a match may start at
  if (end < 32) return FindAllRest(hay, 0, end, needle, m, hit);
  const __m256i first = _mm256_set1_epi8(needle[0]);
  const __m256i last = _mm256_set1_epi8(needle[m - 1]);
  size_t i = 0;
  while (i < end) {
    size_t at = i;
    uint64_t mask;
    if (end < 64) {
      // Two blocks of 32 that overlap, for a short text.
      at = 0;
      mask = Candidates32(hay, m, first, last) |
             uint64_t(Candidates32(hay + end - 32, m, first, last)) << (end - 32);
      i = end;
    } else if (i + 64 <= end) {
      mask = Candidates32(hay + at, m, first, last) |
             uint64_t(Candidates32(hay + at + 32, m, first, last)) << 32;
      i += 64;
      if (mask == 0) continue;
    } else {
      // The last block starts before i, as it ends at the last place: the places before i were
      // seen.
      at = end - 64;
      mask = Candidates32(hay + at, m, first, last) |
             uint64_t(Candidates32(hay + at + 32, m, first, last)) << 32;
      mask &= ~uint64_t(0) << (i - at);
      i = end;
    }
    WalkCandidates<64>(hay, at, mask, needle, m, hit, i);
  }
}
#endif

#if defined(__SSE2__)
/// FindAll on 16 places at a time.
template <typename Hit>
void FindAllSse2(const char* hay, size_t n, const char* needle, size_t m, Hit& hit) {
  const size_t end = n - m + 1;
  if (end < 16) return FindAllRest(hay, 0, end, needle, m, hit);
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[m - 1]);
  size_t i = 0;
  while (i < end) {
    const size_t at = std::min(i, end - 16);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + at + m - 1));
    unsigned mask = unsigned(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    mask &= ~0u << (i - at);
    i = at + 16;
    WalkCandidates<16>(hay, at, mask, needle, m, hit, i);
  }
}
#endif

/// Calls \a hit(p) for the places p of \a hay (\a n bytes) where \a needle (\a m bytes,
/// m >= 1) starts, in order; hit returns the place to go on from, beyond p (n or more to stop).
/// Long stretches of many texts are searched this way, without a set-up per text.
template <typename Hit>
void FindAll(const char* hay, size_t n, const char* needle, size_t m, Hit&& hit) {
  if (n < m) return;
#if defined(__x86_64__) && defined(__GNUC__)
  if (gUseAvx2.load(std::memory_order_relaxed)) return FindAllAvx2(hay, n, needle, m, hit);
#endif
#if defined(__SSE2__)
  return FindAllSse2(hay, n, needle, m, hit);
#else
  return FindAllRest(hay, 0, n - m + 1, needle, m, hit);
#endif
}

/// Whether \a needle (\a m bytes, m >= 1) occurs in \a hay (\a n bytes).
bool FindLatin1(const char* hay, size_t n, const char* needle, size_t m) {
  bool found = false;
  FindAll(hay, n, needle, m, [&](size_t) {
    found = true;
    return n;
  });
  return found;
}

/// The first of [\a from, \a to) whose bit in \a bits is clear, or \a to.
inline size_t NextClear(const uint64_t* bits, size_t from, size_t to) {
  for (size_t i = from; i < to; i = (i | 63) + 1) {
    const uint64_t clear = ~bits[i >> 6] >> (i & 63);
    if (clear != 0) return std::min(to, i + size_t(__builtin_ctzll(clear)));
  }
  return to;
}

/// One text of a list of entries' texts in a store.
struct TTextAt {
  uint32_t Entry;
  TDnTextPlace Place;
  qsizetype Length;
};

/// Appends to \a found, in order, the places j in [0, \a count) whose text contains \a word,
/// which is Latin-1 and not empty: the text of place j is text(key(j)) in \a store, keys rising
/// with j. Bit k of \a follows tells that text k lies right behind text k - 1: the texts of
/// neighbouring keys that do are searched as one stretch; a place found across two of them is
/// none, and once a text has the word the search goes on behind it.
template <typename Text, typename Key>
void FindInTexts(const TDnPackedTexts& store, const Text& text, const uint64_t* follows,
                 const Key& key, size_t count, const TDnSearchWord& word,
                 std::vector<uint32_t>& found) {
  const char* needle = word.Latin1.constData();
  const size_t m = size_t(word.Latin1.size());
  size_t j = 0;
  while (j < count) {
    const TTextAt t = text(key(j));
    size_t stretchEnd = j + 1;
    while (stretchEnd < count && key(stretchEnd) == key(stretchEnd - 1) + 1 &&
           (follows[key(stretchEnd) / 64] >> (key(stretchEnd) % 64) & 1) != 0)
      ++stretchEnd;
    const char* start = store.Visit(t.Place, t.Length, [&](auto v) -> const char* {
      if constexpr (std::is_same_v<decltype(v), QStringView>) {
        if (v.contains(word.Text)) found.push_back(uint32_t(j));
        return nullptr;
      } else {
        return v.data();
      }
    });
    if (t.Length != 0 && start) {
      const TTextAt lastText = text(key(stretchEnd - 1));
      const size_t n = size_t((lastText.Place >> 1) - (t.Place >> 1)) + size_t(lastText.Length);
      size_t c = j;  // the place whose text the last match lies in, and where that text ends
      size_t cEnd = size_t(t.Length);
      FindAll(start, n, needle, m, [&](size_t p) -> size_t {
        while (cEnd <= p) cEnd += size_t(text(key(++c)).Length);
        if (p + m > cEnd) return p + 1;
        found.push_back(uint32_t(c));
        return cEnd;
      });
    }
    j = stretchEnd;
  }
}

/// Whether a text needs folding: it holds ä, ö, ü, ß in either case or A–Z.
template <typename View>
bool NeedsFolding(const View& v) {
  for (qsizetype i = 0; i < v.size(); ++i) {
    char16_t c;
    if constexpr (std::is_same_v<View, QStringView>)
      c = v[i].unicode();
    else
      c = char16_t(uchar(v.data()[i]));
    switch (c) {
      case u'\u00E4':
      case u'\u00F6':
      case u'\u00FC':
      case u'\u00C4':
      case u'\u00D6':
      case u'\u00DC':
      case u'\u00DF':
      case u'\u1E9E':
        return true;
      default:
        if (c >= u'A' && c <= u'Z') return true;
    }
  }
  return false;
}

/// Whether a text holds A–Z.
template <typename View>
bool HasAsciiUpper(const View& v) {
  for (qsizetype i = 0; i < v.size(); ++i) {
    char16_t c;
    if constexpr (std::is_same_v<View, QStringView>)
      c = v[i].unicode();
    else
      c = char16_t(uchar(v.data()[i]));
    if (c >= u'A' && c <= u'Z') return true;
  }
  return false;
}

/// Whether the folded word \a w is in the folded spelling of a text without A–Z exactly where
/// it is in the text itself. Folding writes two letters, ae, oe, ue or ss, for one and changes
/// nothing else in such a text; a word that holds none of these pairs, starts with neither e nor
/// s and ends with none of a, o, u, s can neither take in such a pair nor a half of one.
bool FoldLeavesAlone(const QString& w) {
  if (w.isEmpty() || NeedsFolding(QStringView(w))) return false;
  const QChar front = w.front(), back = w.back();
  if (front == u'e' || front == u's') return false;
  if (back == u'a' || back == u'o' || back == u'u' || back == u's') return false;
  for (QLatin1StringView pair : {QLatin1StringView("ae"), QLatin1StringView("oe"),
                                 QLatin1StringView("ue"), QLatin1StringView("ss")})
    if (w.contains(pair)) return false;
  return true;
}

}  // namespace

QString FoldSpelling(QStringView s) {
  QString out;
  out.reserve(s.size() + 8);
  for (QChar ch : s) {
    const char16_t c = ch.unicode();
    switch (c) {
      case u'\u00E4':
      case u'\u00C4':
        out += QLatin1StringView("ae");
        break;
      case u'\u00F6':
      case u'\u00D6':
        out += QLatin1StringView("oe");
        break;
      case u'\u00FC':
      case u'\u00DC':
        out += QLatin1StringView("ue");
        break;
      case u'\u00DF':
      case u'\u1E9E':
        out += QLatin1StringView("ss");
        break;
      default:
        out += (c >= u'A' && c <= u'Z') ? QChar(char16_t(c + 32)) : ch;
    }
  }
  return out;
}

TDnSearchWord TDnSearchTexts::Word(const QString& word, bool folded) const {
  TDnSearchWord w;
  w.Text = word;
  w.Folded = folded && FHaveFolded;
  w.Separator = word.contains(QChar(char16_t(1)));
  bool latin1 = true;
  for (QChar c : word) latin1 = latin1 && c.unicode() <= 0xFF;
  if (latin1) w.Latin1 = word.toLatin1();
  const std::vector<QString>& nameTexts = w.Folded ? FFoldNames : FNames;
  const std::vector<QString>& makerTexts = w.Folded ? FFoldMakers : FMakers;
  std::vector<uint8_t> names, makers;
  names.reserve(nameTexts.size());
  for (const QString& t : nameTexts) names.push_back(t.contains(word) ? 1 : 0);
  makers.reserve(makerTexts.size());
  for (const QString& t : makerTexts) makers.push_back(t.contains(word) ? 1 : 0);
  w.Group.reserve(FGroups.size() + 1);
  for (const TGroup& g : FGroups) {
    w.Group.push_back(names[g.Names] || (g.Maker != kNone && makers[g.Maker]) ? 1 : 0);
    w.AnyGroup = w.AnyGroup || w.Group.back();
  }
  w.Group.push_back(0);
  w.AsIs = w.Folded && !FFoldCase && FoldLeavesAlone(word);
  return w;
}

bool TDnSearchTexts::Has(TDnTextPlace place, qsizetype length, const TDnPackedTexts& store,
                         uint32_t g, const TDnSearchWord& word) const {
  if (g != kNone && word.Group[g]) return true;
  const QString& needle = word.Text;
  return store.Visit(place, length, [&](auto text) {
    if constexpr (std::is_same_v<decltype(text), QStringView>) {
      return text.contains(needle);
    } else {
      if (word.Latin1.size() != needle.size()) return false;  // has non-Latin-1 characters
      if (word.Latin1.isEmpty()) return true;
      return FindLatin1(text.data(), size_t(length), word.Latin1.constData(),
                        size_t(word.Latin1.size()));
    }
  });
}

qsizetype TDnSearchTexts::FoldedOf(qsizetype i) const {
  auto it = std::lower_bound(FFolded.begin(), FFolded.end(), i,
                             [](const TFolded& f, qsizetype e) { return qsizetype(f.Entry) < e; });
  return it != FFolded.end() && qsizetype(it->Entry) == i ? it - FFolded.begin() : -1;
}

bool TDnSearchTexts::Contains(qsizetype i, const TDnSearchWord& word) const {
  // A word with the separator itself may run across fields: only the whole text answers that.
  if (word.Separator) return (word.Folded ? FoldSpelling(At(i)) : At(i)).contains(word.Text);
  const uint32_t g = FGroup.empty() ? kNone : FGroup[size_t(i)];
  if (word.Folded) {
    const qsizetype f = FoldedOf(i);
    if (f >= 0)
      return Has(FFolded[size_t(f)].Place, FFolded[size_t(f)].Length, FFoldTexts, g, word);
  }
  return Has(PlaceOf(i), LengthOf(i), FTexts, g, word);
}

/// What TDnSearchTexts::Match keeps from one group of entries to the next, so that it makes room
/// once.
struct TDnMatchRoom {
  std::vector<uint32_t> Found, Plain, Changed, Keys, A, B;
};

void TDnSearchTexts::FindOwn(const uint32_t* entries, size_t count, const TDnSearchWord& word,
                             TDnMatchRoom& room) const {
  std::vector<uint32_t>& found = room.Found;
  found.clear();
  auto own = [places = FPlace.data(), this](size_t i) {
    const uint64_t e = places[i];
    const qsizetype length =
        (e & kLenMask) == kLenMask ? LengthOf(qsizetype(i)) : qsizetype(e & kLenMask);
    return TTextAt{uint32_t(i), e >> kLenBits, length};
  };
  const bool latin1 = !word.Latin1.isEmpty() && word.Latin1.size() == word.Text.size();
  const bool folded = word.Folded && !word.AsIs && !FFolded.empty();
  if (!latin1) {
    // Words that no Latin-1 text holds, and the empty one, are looked for text by text.
    auto next = FFolded.begin();
    for (size_t j = 0; j < count; ++j) {
      const uint32_t i = entries[j];
      if (folded)
        while (next != FFolded.end() && next->Entry < i) ++next;
      const bool has = folded && next != FFolded.end() && next->Entry == i
                           ? Has(next->Place, next->Length, FFoldTexts, kNone, word)
                           : Has(PlaceOf(i), LengthOf(i), FTexts, kNone, word);
      if (has) found.push_back(uint32_t(j));
    }
    return;
  }
  if (!folded) {
    FindInTexts(
        FTexts, own, FFollows.data(), [entries](size_t j) { return entries[j]; }, count, word,
        found);
    return;
  }
  // The texts that folding changes are searched in their folded spelling, the others as they
  // are: both lists in order, merged.
  std::vector<uint32_t>& plain = room.Plain;
  std::vector<uint32_t>& changed = room.Changed;
  std::vector<uint32_t>& keys = room.Keys;
  plain.clear();
  changed.clear();
  keys.clear();
  auto next = std::lower_bound(FFolded.begin(), FFolded.end(), count ? entries[0] : 0,
                               [](const TFolded& f, uint32_t e) { return f.Entry < e; });
  for (size_t j = 0; j < count; ++j) {
    const uint32_t i = entries[j];
    while (next != FFolded.end() && next->Entry < i) ++next;
    if (next != FFolded.end() && next->Entry == i) {
      changed.push_back(uint32_t(j));
      keys.push_back(uint32_t(next - FFolded.begin()));
    } else {
      plain.push_back(uint32_t(j));
    }
  }
  std::vector<uint32_t>& a = room.A;
  std::vector<uint32_t>& b = room.B;
  a.clear();
  b.clear();
  FindInTexts(
      FTexts, own, FFollows.data(), [&](size_t k) { return entries[plain[k]]; }, plain.size(), word,
      a);
  FindInTexts(
      FFoldTexts,
      [this](size_t k) {
        const TFolded& f = FFolded[k];
        return TTextAt{f.Entry, f.Place, f.Length};
      },
      FFoldFollows.data(), [&](size_t k) { return keys[k]; }, keys.size(), word, b);
  size_t x = 0, y = 0;
  while (x < a.size() || y < b.size()) {
    if (y == b.size() || (x < a.size() && plain[a[x]] < changed[b[y]]))
      found.push_back(plain[a[x++]]);
    else
      found.push_back(changed[b[y++]]);
  }
}

void TDnSearchTexts::Match(qsizetype from, qsizetype to, std::span<const TDnSearchWord> words,
                           std::vector<uint32_t>& out) const {
  bool simple = true;  // no word needs the whole text
  for (const TDnSearchWord& w : words) simple = simple && !w.Separator;
  if (!simple) {
    for (qsizetype i = from; i < to; ++i) {
      bool all = true;
      for (size_t w = 0; w < words.size() && all; ++w) all = Contains(i, words[w]);
      if (all) out.push_back(uint32_t(i));
    }
    return;
  }
  // A few hundred entries at a time, so that their texts are still in the cache for the other
  // words. An entry has a word when its group's fields or its own text do: the own texts of the
  // entries left whose group lacks the word are searched together.
  constexpr qsizetype kChunk = 512;
  TDnMatchRoom room;
  const size_t most = static_cast<size_t>(kChunk);
  std::vector<uint32_t> entries(most), scan(most), at(most);
  std::vector<uint8_t> marks(most);
  const uint32_t* const group = FGroup.empty() ? nullptr : FGroup.data();
  for (qsizetype c = from; c < to; c += kChunk) {
    const size_t count = size_t(std::min(to, c + kChunk) - c);
    uint32_t* const entry = entries.data();
    uint32_t* const scanned = scan.data();
    uint32_t* const scannedAt = at.data();
    uint8_t* const mark = marks.data();
    for (size_t j = 0; j < count; ++j) entry[j] = uint32_t(c + qsizetype(j));
    size_t n = count;
    for (size_t w = 0; w < words.size() && n > 0; ++w) {
      const TDnSearchWord& word = words[w];
      const uint8_t* const inGroup = word.Group.data();
      const uint32_t none = uint32_t(word.Group.size() - 1);  // the 0 behind the groups
      size_t s = 0;
      for (size_t j = 0; j < n; ++j) {
        const uint8_t has = group ? inGroup[std::min(group[entry[j]], none)] : 0;
        mark[j] = has;
        scanned[s] = entry[j];
        scannedAt[s] = uint32_t(j);
        s += 1 - has;
      }
      FindOwn(scanned, s, word, room);
      for (uint32_t k : room.Found) mark[scannedAt[k]] = 1;
      size_t kept = 0;
      for (size_t j = 0; j < n; ++j) {
        entry[kept] = entry[j];
        kept += mark[j];
      }
      n = kept;
    }
    out.insert(out.end(), entries.begin(), entries.begin() + qsizetype(n));
  }
}

void TDnSearchTexts::BuildFolded() {
  if (FHaveFolded) return;
  const qsizetype n = size();
  for (qsizetype i = 0; i < n; ++i) {
    const qsizetype length = LengthOf(i);
    const bool change =
        FTexts.Visit(PlaceOf(i), length, [](auto text) { return NeedsFolding(text); });
    if (!change) continue;
    FFoldCase = FFoldCase ||
                FTexts.Visit(PlaceOf(i), length, [](auto text) { return HasAsciiUpper(text); });
    const QString folded = FoldSpelling(FTexts.Get(PlaceOf(i), length));
    const TFolded f{uint32_t(i), FFoldTexts.Append(folded), folded.size()};
    const size_t k = FFolded.size();
    if (k % 64 == 0) FFoldFollows.push_back(0);
    if (k > 0 && Follows(FFolded.back().Place, FFolded.back().Length, f.Place, f.Length))
      FFoldFollows[k / 64] |= uint64_t(1) << (k % 64);
    FFolded.push_back(f);
  }
  FFoldNames.clear();
  FFoldMakers.clear();
  for (const QString& t : FNames) FFoldNames.push_back(FoldSpelling(t));
  for (const QString& t : FMakers) FFoldMakers.push_back(FoldSpelling(t));
  FHaveFolded = true;
}

qint64 TDnSearchTexts::MemoryBytes() const {
  qint64 shared = 0;
  for (const QString& t : FNames) shared += 2 * t.size();
  for (const QString& t : FMakers) shared += 2 * t.size();
  for (const QString& t : FFoldNames) shared += 2 * t.size();
  for (const QString& t : FFoldMakers) shared += 2 * t.size();
  return FTexts.MemoryBytes() + FFoldTexts.MemoryBytes() +
         qint64(FFolded.capacity()) * qint64(sizeof(TFolded)) + qint64(FPlace.capacity()) * 8 +
         qint64(FGroup.capacity()) * 4 + qint64(FLongLen.capacity()) * 16 +
         qint64(FGroups.capacity()) * 8 +
         qint64(FFollows.capacity() + FFoldFollows.capacity()) * 8 + shared;
}

namespace {

/// A growing UTF-16 buffer written through a raw pointer: the search texts of a million
/// articles are built with no allocation and no bounds bookkeeping per character.
class TText {
 public:
  void Clear() { FLen = 0; }
  size_t Size() const { return FLen; }
  void Truncate(size_t n) { FLen = std::min(FLen, n); }
  void Append(QStringView s) {
    Reserve(size_t(s.size()));
    std::memcpy(FBuf.data() + FLen, s.utf16(), size_t(s.size()) * 2);
    FLen += size_t(s.size());
  }
  void Reserve(size_t more) {
    if (FLen + more > FBuf.size()) FBuf.resize(std::max(FBuf.size() * 2, FLen + more + 256));
  }
  void Put(char16_t c) {
    Reserve(1);
    FBuf[FLen++] = c;
  }
  /// Appends a stored text with A-Z lowered.
  void PutLowered(const TDnStrPool& pool, TDnStr s) {
    pool.Visit(s, [this](auto view) {
      const size_t n = size_t(view.size());
      Reserve(n);
      char16_t* dst = FBuf.data() + FLen;
      for (size_t i = 0; i < n; ++i) {
        char16_t c;
        if constexpr (std::is_same_v<decltype(view), QStringView>)
          c = view[qsizetype(i)].unicode();
        else
          c = char16_t(uchar(view.data()[i]));
        dst[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
      }
      FLen += n;
    });
  }
  QStringView View() const { return QStringView(FBuf.data(), qsizetype(FLen)); }

 private:
  std::vector<char16_t> FBuf = std::vector<char16_t>(1024);
  size_t FLen = 0;
};

}  // namespace

/// Builds the search texts of one range of articles: their own parts into a store of its
/// own, the shared fields into groups of its own, and each article's entry into the result,
/// whose entries it alone writes in that range.
class TDnSearchTextsBuilder {
 public:
  TDnSearchTextsBuilder(const TDnCatalog& cat, TDnSearchTexts& out) : FCat(cat), FOut(out) {}
  /// Gives \a out room for the entries of \a n articles, for the builders to fill.
  static void Size(TDnSearchTexts& out, qsizetype n) {
    out.FPlace.resize(size_t(n));
    out.FGroup.resize(size_t(n));
  }
  void Build(qsizetype from, qsizetype to) {
    const TDnStrPool& pool = FCat.Pool();
    for (qsizetype i = from; i < to; ++i) {
      const TDnArticle& a = FCat.Articles[i];
      const bool makerApart = BuildOwn(pool, a);
      const QStringView own = FText.View();
      if (uint64_t(own.size()) >= TDnSearchTexts::kLenMask) FLongLen.emplace_back(i, own.size());
      FOut.FPlace[size_t(i)] = TDnSearchTexts::Pack(FTexts.Append(own), own.size());
      FOut.FGroup[size_t(i)] = GroupOf(a, makerApart);
    }
  }
  /// Marks the texts of \a out that lie right behind each other, once all are in.
  static void Finish(TDnSearchTexts& out) { out.MarkFollows(); }
  /// Moves what this builder made for entries [\a from, \a to) into the result, behind what
  /// the builders of the ranges before have moved there.
  void MoveInto(qsizetype from, qsizetype to) {
    TDnSearchTexts& out = FOut;
    const TDnTextPlace shift = out.FTexts.AppendAll(std::move(FTexts));
    if (shift != 0)
      for (qsizetype i = from; i < to; ++i) {
        const uint64_t e = out.FPlace[size_t(i)];
        out.FPlace[size_t(i)] = TDnSearchTexts::Pack((e >> TDnSearchTexts::kLenBits) + shift,
                                                     qsizetype(e & TDnSearchTexts::kLenMask));
      }
    out.FLongLen.insert(out.FLongLen.end(), FLongLen.begin(), FLongLen.end());
    // A group both ranges know is kept twice, which costs only its few names.
    const uint32_t groupShift = uint32_t(out.FGroups.size());
    if (groupShift != 0)
      for (qsizetype i = from; i < to; ++i) out.FGroup[size_t(i)] += groupShift;
    const uint32_t namesShift = uint32_t(out.FNames.size());
    const uint32_t makersShift = uint32_t(out.FMakers.size());
    for (TDnSearchTexts::TGroup g : FGroups) {
      g.Names += namesShift;
      if (g.Maker != TDnSearchTexts::kNone) g.Maker += makersShift;
      out.FGroups.push_back(g);
    }
    for (QString& t : FNames) out.FNames.push_back(std::move(t));
    for (QString& t : FMakers) out.FMakers.push_back(std::move(t));
  }

 private:
  /// Builds the own part of \a a into FText; true when its maker is kept apart, in its group.
  bool BuildOwn(const TDnStrPool& pool, const TDnArticle& a) {
    const char16_t sep = 1;
    FText.Clear();
    FText.PutLowered(pool, a.ArtNr);
    FText.Put(sep);
    FText.PutLowered(pool, a.Kurztext1);
    FText.Put(u' ');
    FText.PutLowered(pool, a.Kurztext2);
    // The Kurztext as the table shows it differs from the lines with a blank only where the
    // reader joined them; otherwise every word in it is in those lines already.
    if (a.KtJoin && !a.Kurztext1.IsEmpty() && !a.Kurztext2.IsEmpty()) {
      FText.Put(sep);
      FText.PutLowered(pool, a.Kurztext1);
      FText.PutLowered(pool, a.Kurztext2);
    }
    for (const TDnStr* f : {&a.EAN, &a.Matchcode}) {
      FText.Put(sep);
      FText.PutLowered(pool, *f);
    }
    // The maker goes back in before the three fields after it (TDnSearchTexts::At), which is
    // only unambiguous where none of them holds a separator itself.
    const size_t makerAt = FText.Size();
    bool apart = true;
    for (const TDnStr* f : {&a.HerstArtNr, &a.HerstTyp, &a.AltArtNr}) {
      FText.Put(sep);
      const size_t start = FText.Size();
      FText.PutLowered(pool, *f);
      apart = apart && !FText.View().sliced(qsizetype(start)).contains(QChar(sep));
    }
    if (!apart) {
      FTail = FText.View().sliced(qsizetype(makerAt)).toString();
      FText.Truncate(makerAt);
      FText.Put(sep);
      FText.PutLowered(pool, a.Hersteller);
      FText.Append(FTail);
    }
    return apart;
  }
  /// The group of \a a, new if it is the first of its kind.
  uint32_t GroupOf(const TDnArticle& a, bool makerApart) {
    const std::pair<quint64, quint64> namesKey{a.HWG.Bits(), a.WG.Bits()};
    // Handles of equal shared texts are equal (the reader keeps groups and makers once per
    // text), so equal handles mean equal fields; different handles are simply looked up again.
    const uint64_t makerKey = makerApart ? a.Hersteller.Bits() : 0;
    if (FHaveLast && namesKey == FLastNames && makerApart == FLastApart && makerKey == FLastMaker)
      return FLastGroup;
    FHaveLast = true;
    FLastNames = namesKey;
    FLastApart = makerApart;
    FLastMaker = makerKey;
    auto names = FNamesIndex.constFind(namesKey);
    if (names == FNamesIndex.cend()) {
      names = FNamesIndex.insert(namesKey, uint32_t(FNames.size()));
      FNames.push_back(Lowered(QChar(char16_t(1)) + FCat.Str(a.WG) + QChar(char16_t(1)) +
                               FCat.WGText(a) + QChar(char16_t(1)) + FCat.HWGText(a)));
    }
    uint32_t maker = TDnSearchTexts::kNone;
    if (makerApart) {
      auto it = FMakersIndex.constFind(makerKey);
      if (it == FMakersIndex.cend()) {
        it = FMakersIndex.insert(makerKey, uint32_t(FMakers.size()));
        FMakers.push_back(Lowered(QChar(char16_t(1)) + FCat.Str(a.Hersteller)));
      }
      maker = *it;
    }
    const uint64_t groupKey = (uint64_t(*names) << 32) | maker;
    auto group = FGroupsIndex.constFind(groupKey);
    if (group == FGroupsIndex.cend()) {
      group = FGroupsIndex.insert(groupKey, uint32_t(FGroups.size()));
      FGroups.push_back(TDnSearchTexts::TGroup{*names, maker});
    }
    FLastGroup = *group;
    return FLastGroup;
  }
  static QString Lowered(QString s) {
    for (QChar& c : s)
      if (c >= u'A' && c <= u'Z') c = QChar(char16_t(c.unicode() + 32));
    return s;
  }

  const TDnCatalog& FCat;
  TDnSearchTexts& FOut;
  TText FText;
  QString FTail;
  TDnPackedTexts FTexts;
  std::vector<std::pair<qsizetype, qsizetype>> FLongLen;
  std::vector<TDnSearchTexts::TGroup> FGroups;
  std::vector<QString> FNames;
  std::vector<QString> FMakers;
  QHash<std::pair<quint64, quint64>, uint32_t> FNamesIndex;
  QHash<quint64, uint32_t> FMakersIndex;
  QHash<quint64, uint32_t> FGroupsIndex;
  bool FHaveLast = false;
  bool FLastApart = false;
  std::pair<quint64, quint64> FLastNames;
  uint64_t FLastMaker = 0;
  uint32_t FLastGroup = 0;
};

QString SearchText(const TDnCatalog& cat, const TDnArticle& a) {
  const QChar sep(char16_t(1));
  auto field = [&cat](TDnStr s) { return cat.Str(s); };
  QString text = field(a.ArtNr) + sep + field(a.Kurztext1) + QLatin1Char(' ') + field(a.Kurztext2);
  if (a.KtJoin && !a.Kurztext1.IsEmpty() && !a.Kurztext2.IsEmpty())
    text += sep + field(a.Kurztext1) + field(a.Kurztext2);
  for (TDnStr f : {a.EAN, a.Matchcode, a.Hersteller, a.HerstArtNr, a.HerstTyp, a.AltArtNr, a.WG})
    text += sep + field(f);
  text += sep + cat.WGText(a) + sep + cat.HWGText(a);
  for (QChar& c : text)
    if (c >= u'A' && c <= u'Z') c = QChar(char16_t(c.unicode() + 32));
  return text;
}

TDnSearchTexts BuildSearchTexts(const TDnCatalog& cat) {
  // Only reads the catalog, so large catalogs are split between two threads. Each writes the
  // entries of its half straight into the result, which is sized once: no entry is copied
  // and no array grows while the catalog and the texts are both in memory.
  const qsizetype n = cat.Articles.size();
  TDnSearchTexts texts;
  TDnSearchTextsBuilder::Size(texts, n);
  const int parts = DnPartsFor(n, 100000);
  std::vector<std::unique_ptr<TDnSearchTextsBuilder>> builders;
  for (int p = 0; p < parts; ++p)
    builders.push_back(std::make_unique<TDnSearchTextsBuilder>(cat, texts));
  std::vector<std::pair<qsizetype, qsizetype>> ranges(static_cast<size_t>(parts));
  DnSplitRange(n, parts, [&](qsizetype from, qsizetype to, int part) {
    ranges[size_t(part)] = {from, to};
    builders[size_t(part)]->Build(from, to);
  });
  for (int p = 0; p < parts; ++p)
    builders[size_t(p)]->MoveInto(ranges[size_t(p)].first, ranges[size_t(p)].second);
  TDnSearchTextsBuilder::Finish(texts);
  return texts;
}

bool DnSearchUseWidestScan(bool on) {
#if defined(__x86_64__) && defined(__GNUC__)
  gUseAvx2.store(on && kHaveAvx2, std::memory_order_relaxed);
  return on && kHaveAvx2;
#else
  (void)on;
  return false;
#endif
}
