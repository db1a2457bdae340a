// SPDX-License-Identifier: MIT
#include "logic/DnSearchTexts.h"

#include <QHash>
#include <algorithm>
#include <atomic>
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
  if (uint64_t(text.size()) >= kLenMask) FLongLen.emplace_back(size(), text.size());
  FPlace.push_back(Pack(place, text.size()));
  if (!FGroup.empty()) FGroup.push_back(kNone);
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

/// The search of FindLatin1 from place \a i on, one place at a time.
inline bool FindLatin1Rest(const char* hay, size_t i, size_t last, const char* needle, size_t m) {
  for (; i <= last; ++i)
    if (hay[i] == needle[0] && hay[i + m - 1] == needle[m - 1] && SameInner(hay + i, needle, m))
      return true;
  return false;
}

#if defined(__x86_64__) && defined(__GNUC__)
/// FindLatin1 on 32 places at a time, for processors with AVX2.
__attribute__((target("avx2"))) bool FindLatin1Avx2(const char* hay, size_t n, const char* needle,
                                                    size_t m) {
  const size_t last = n - m;
  if (last + 1 < 32) return FindLatin1Rest(hay, 0, last, needle, m);
  const __m256i first = _mm256_set1_epi8(needle[0]);
  const __m256i end = _mm256_set1_epi8(needle[m - 1]);
  // Places [i, i + 32) whose first and last byte fit; the last block may start before i, as it
  // ends at the last place: the places before i were seen.
  size_t i = 0;
  bool more = true;
  while (more) {
    size_t at = i;
    unsigned skip = 0;
    if (i + 32 > last + 1) {
      at = last + 1 - 32;
      skip = unsigned(i - at);
      more = false;
    }
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + at + m - 1));
    unsigned mask = unsigned(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, end))));
    if (skip != 0) mask &= ~((1u << skip) - 1);
    for (; mask != 0; mask &= mask - 1)
      if (SameInner(hay + at + size_t(__builtin_ctz(mask)), needle, m)) return true;
    i += 32;
    if (i > last) more = false;
  }
  return false;
}

// Asked while the program starts: the processor's features are read first.
const bool kHaveAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
std::atomic<bool> gUseAvx2{kHaveAvx2};
#endif

/// Whether \a needle (\a m bytes, m >= 1) occurs in \a hay (\a n bytes). Compares 16 or 32
/// places at a time on their first and last byte, then the candidates in full: texts of a
/// hundred bytes are searched without the set-up of a general search.
bool FindLatin1(const char* hay, size_t n, const char* needle, size_t m) {
  if (n < m) return false;
  if (m == 1) return std::memchr(hay, needle[0], n) != nullptr;
#if defined(__x86_64__) && defined(__GNUC__)
  if (gUseAvx2.load(std::memory_order_relaxed)) return FindLatin1Avx2(hay, n, needle, m);
#endif
  const size_t last = n - m;  // the last place a match may start
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i end = _mm_set1_epi8(needle[m - 1]);
  for (; i + 16 <= last + 1; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1));
    unsigned mask = unsigned(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, end))));
    while (mask != 0) {
      const int bit = __builtin_ctz(mask);
      if (SameInner(hay + i + size_t(bit), needle, m)) return true;
      mask &= mask - 1;
    }
  }
#endif
  return FindLatin1Rest(hay, i, last, needle, m);
}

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
/// FindAll on 32 places at a time, for processors with AVX2.
template <typename Hit>
__attribute__((target("avx2"))) void FindAllAvx2(const char* hay, size_t n, const char* needle,
                                                 size_t m, Hit& hit) {
  const size_t end = n - m + 1;  // the places a match may start at
  if (end < 32) return FindAllRest(hay, 0, end, needle, m, hit);
  const __m256i first = _mm256_set1_epi8(needle[0]);
  const __m256i last = _mm256_set1_epi8(needle[m - 1]);
  size_t i = 0;
  while (i < end) {
    // The last block may start before i, as it ends at the last place: the places before i
    // were seen.
    const size_t at = std::min(i, end - 32);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + at + m - 1));
    unsigned mask = unsigned(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
    mask &= ~0u << (i - at);
    i = at + 32;
    while (mask != 0) {
      const size_t p = at + size_t(__builtin_ctz(mask));
      if (!SameInner(hay + p, needle, m)) {
        mask &= mask - 1;
        continue;
      }
      const size_t next = hit(p);
      if (next >= at + 32) {
        i = next;
        break;
      }
      mask &= ~0u << (next - at);
    }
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
    while (mask != 0) {
      const size_t p = at + size_t(__builtin_ctz(mask));
      if (!SameInner(hay + p, needle, m)) {
        mask &= mask - 1;
        continue;
      }
      const size_t next = hit(p);
      if (next >= at + 16) {
        i = next;
        break;
      }
      mask &= ~0u << (next - at);
    }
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

/// One text of a list of entries' texts in a store.
struct TTextAt {
  uint32_t Entry;
  TDnTextPlace Place;
  qsizetype Length;
};

/// Appends to \a hits the entries of texts [\a k0, \a k1) of \a store (\a text(k) says where
/// text k is; entries rise with k) that contain \a word, which is Latin-1 and not empty. Texts
/// that lie one right behind the other are searched as one stretch; a place found across two
/// of them is none, and once a text has the word the search goes on behind it.
template <typename Text>
void FindInTexts(const TDnPackedTexts& store, size_t k0, size_t k1, const Text& text,
                 const TDnSearchWord& word, std::vector<uint32_t>& hits) {
  const char* needle = word.Latin1.constData();
  const size_t m = size_t(word.Latin1.size());
  auto latin1 = [&store](const TTextAt& t) {
    return store.Visit(t.Place, t.Length, [](auto v) -> const char* {
      if constexpr (std::is_same_v<decltype(v), QStringView>)
        return nullptr;
      else
        return v.data();
    });
  };
  size_t k = k0;
  while (k < k1) {
    const TTextAt t = text(k);
    if (t.Length == 0) {
      ++k;
      continue;
    }
    const char* start = latin1(t);
    if (!start) {
      bool has = false;
      store.Visit(t.Place, t.Length, [&](auto v) {
        if constexpr (std::is_same_v<decltype(v), QStringView>) has = v.contains(word.Text);
      });
      if (has) hits.push_back(t.Entry);
      ++k;
      continue;
    }
    const size_t first = k;
    size_t n = size_t(t.Length);
    for (++k; k < k1; ++k) {
      const TTextAt u = text(k);
      if (u.Length == 0) continue;
      if (latin1(u) != start + n) break;
      n += size_t(u.Length);
    }
    // The text that place p lies in: texts [first, k) one after the other, empty ones between.
    size_t c = first;
    TTextAt ct = t;
    size_t cEnd = size_t(t.Length);
    FindAll(start, n, needle, m, [&](size_t p) -> size_t {
      while (cEnd <= p) {
        ct = text(++c);
        cEnd += size_t(ct.Length);
      }
      if (p + m > cEnd) return p + 1;
      hits.push_back(ct.Entry);
      return cEnd;
    });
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
  w.Group.reserve(FGroups.size());
  for (const TGroup& g : FGroups) {
    w.Group.push_back(names[g.Names] || (g.Maker != kNone && makers[g.Maker]) ? 1 : 0);
    w.AnyGroup = w.AnyGroup || w.Group.back();
  }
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

void TDnSearchTexts::FindOwn(qsizetype from, qsizetype to, const TDnSearchWord& word,
                             std::vector<uint32_t>& hits) const {
  auto own = [this](size_t i) {
    const uint64_t e = FPlace[i];
    const qsizetype length =
        (e & kLenMask) == kLenMask ? LengthOf(qsizetype(i)) : qsizetype(e & kLenMask);
    return TTextAt{uint32_t(i), e >> kLenBits, length};
  };
  if (!word.Folded || word.AsIs || FFolded.empty()) {
    FindInTexts(FTexts, size_t(from), size_t(to), own, word, hits);
    return;
  }
  // The texts that folding changes are searched in their folded spelling, the others as they
  // are: both lists in order, merged.
  auto byEntry = [](const TFolded& f, qsizetype e) { return qsizetype(f.Entry) < e; };
  const size_t f0 =
      size_t(std::lower_bound(FFolded.begin(), FFolded.end(), from, byEntry) - FFolded.begin());
  const size_t f1 =
      size_t(std::lower_bound(FFolded.begin(), FFolded.end(), to, byEntry) - FFolded.begin());
  std::vector<uint32_t> plain, folded;
  FindInTexts(FTexts, size_t(from), size_t(to), own, word, plain);
  FindInTexts(
      FFoldTexts, f0, f1,
      [this](size_t k) {
        const TFolded& f = FFolded[k];
        return TTextAt{f.Entry, f.Place, f.Length};
      },
      word, folded);
  size_t f = f0, h = 0;
  for (uint32_t e : plain) {
    while (f < f1 && FFolded[f].Entry < e) ++f;
    if (f < f1 && FFolded[f].Entry == e) continue;  // its folded text answers
    while (h < folded.size() && folded[h] < e) hits.push_back(folded[h++]);
    hits.push_back(e);
  }
  hits.insert(hits.end(), folded.begin() + qsizetype(h), folded.end());
}

void TDnSearchTexts::Narrow(std::vector<uint32_t>& entries, const TDnSearchWord& word) const {
  const bool grouped = !FGroup.empty();
  const bool folded = word.Folded && !word.AsIs;
  auto next = FFolded.begin();
  if (folded && !entries.empty())
    next = std::lower_bound(FFolded.begin(), FFolded.end(), entries.front(),
                            [](const TFolded& f, uint32_t e) { return f.Entry < e; });
  size_t kept = 0;
  for (uint32_t i : entries) {
    const uint32_t g = grouped ? FGroup[i] : kNone;
    bool has;
    if (g != kNone && word.Group[g]) {
      has = true;
    } else {
      if (folded)
        while (next != FFolded.end() && next->Entry < i) ++next;
      if (folded && next != FFolded.end() && next->Entry == i) {
        has = Has(next->Place, next->Length, FFoldTexts, kNone, word);
      } else {
        const uint64_t e = FPlace[i];
        const qsizetype length =
            (e & kLenMask) == kLenMask ? LengthOf(qsizetype(i)) : qsizetype(e & kLenMask);
        has = Has(e >> kLenBits, length, FTexts, kNone, word);
      }
    }
    if (has) entries[kept++] = i;
  }
  entries.resize(kept);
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
  if (words.empty()) {
    for (qsizetype i = from; i < to; ++i) out.push_back(uint32_t(i));
    return;
  }
  const TDnSearchWord& word = words[0];
  const bool whole = !word.Latin1.isEmpty() && word.Latin1.size() == word.Text.size();
  std::vector<uint32_t> found, own;
  // A few hundred texts at a time: the first word is looked for in all of them at once, the
  // others in the texts that have it while these are still in the cache.
  constexpr qsizetype kChunk = 512;
  for (qsizetype c = from; c < to; c += kChunk) {
    const qsizetype end = std::min(to, c + kChunk);
    found.clear();
    if (!whole) {
      // Words that no Latin-1 text holds, and the empty one, are looked for text by text.
      for (qsizetype i = c; i < end; ++i) found.push_back(uint32_t(i));
      Narrow(found, word);
    } else {
      // An entry has the word when its own text or its group's fields do.
      own.clear();
      FindOwn(c, end, word, own);
      if (!word.AnyGroup || FGroup.empty()) {
        found.swap(own);
      } else {
        size_t h = 0;
        for (qsizetype i = c; i < end; ++i) {
          const uint32_t g = FGroup[size_t(i)];
          const bool inOwn = h < own.size() && own[h] == uint32_t(i);
          h += inOwn;
          if (inOwn || (g != kNone && word.Group[g])) found.push_back(uint32_t(i));
        }
      }
    }
    for (size_t w = 1; w < words.size() && !found.empty(); ++w) Narrow(found, words[w]);
    out.insert(out.end(), found.begin(), found.end());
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
    FFolded.push_back(TFolded{uint32_t(i), FFoldTexts.Append(folded), folded.size()});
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
         qint64(FGroups.capacity()) * 8 + shared;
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
