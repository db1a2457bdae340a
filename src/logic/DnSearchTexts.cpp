// SPDX-License-Identifier: MIT
#include "logic/DnSearchTexts.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "infra/DnParallel.h"

void TDnSearchTexts::ReserveFor(qsizetype count) {
  FPlace.reserve(size_t(count));
  FLen.reserve(size_t(count));
}

void TDnSearchTexts::Append(QStringView text) {
  FPlace.push_back(FTexts.Append(text));
  FLen.push_back(uint32_t(text.size()));
}

void TDnSearchTexts::AppendAll(TDnSearchTexts&& other) {
  FPlace.reserve(FPlace.size() + other.FPlace.size());
  FLen.reserve(FLen.size() + other.FLen.size());
  const TDnTextPlace shift = FTexts.AppendAll(std::move(other.FTexts));
  for (const TDnTextPlace p : other.FPlace) FPlace.push_back(p + shift);
  FLen.insert(FLen.end(), other.FLen.begin(), other.FLen.end());
  other = TDnSearchTexts();
}

bool TDnSearchTexts::Contains(qsizetype i, QStringView needle, const QByteArray& latin1) const {
  const uint32_t n = FLen[size_t(i)];
  return FTexts.Visit(FPlace[size_t(i)], n, [&](auto text) {
    if constexpr (std::is_same_v<decltype(text), QStringView>) {
      return text.contains(needle);
    } else {
      if (latin1.size() != needle.size()) return false;  // needle has non-Latin-1 characters
      if (latin1.isEmpty()) return true;
      if (n < size_t(latin1.size())) return false;
      return memmem(text.data(), n, latin1.constData(), size_t(latin1.size())) != nullptr;
    }
  });
}

qint64 TDnSearchTexts::MemoryBytes() const {
  return FTexts.MemoryBytes() + qint64(FPlace.capacity()) * 8 + qint64(FLen.capacity()) * 4;
}

namespace {

/// A growing UTF-16 buffer written through a raw pointer: the search texts of a million
/// articles are built with no allocation and no bounds bookkeeping per character.
class TText {
 public:
  void Clear() { FLen = 0; }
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
  void PutLowered(QStringView s) {
    Reserve(size_t(s.size()));
    for (QChar q : s) {
      const char16_t c = q.unicode();
      FBuf[FLen++] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
  }
  QStringView View() const { return QStringView(FBuf.data(), qsizetype(FLen)); }

 private:
  std::vector<char16_t> FBuf = std::vector<char16_t>(1024);
  size_t FLen = 0;
};

/// Builds search texts into one reused buffer. Articles of one goods group share their group
/// names, so those are looked up once per (main group, group) pair.
class TSearchTextBuilder {
 public:
  explicit TSearchTextBuilder(const TDnCatalog& cat) : FCat(cat) {}
  QStringView Build(const TDnArticle& a) {
    const char16_t sep = 1;
    const TDnStrPool& pool = FCat.Pool();
    FText.Clear();
    FText.PutLowered(pool, a.ArtNr);
    FText.Put(sep);
    FText.PutLowered(pool, a.Kurztext1);
    FText.Put(u' ');
    FText.PutLowered(pool, a.Kurztext2);
    FText.Put(sep);
    // The article's Kurztext: both lines, with a blank between them unless joined.
    FText.PutLowered(pool, a.Kurztext1);
    if (!a.Kurztext1.IsEmpty() && !a.Kurztext2.IsEmpty() && !a.KtJoin) FText.Put(u' ');
    FText.PutLowered(pool, a.Kurztext2);
    for (const TDnStr* f :
         {&a.EAN, &a.Matchcode, &a.Hersteller, &a.HerstArtNr, &a.HerstTyp, &a.AltArtNr, &a.WG}) {
      FText.Put(sep);
      FText.PutLowered(pool, *f);
    }
    const std::pair<quint64, quint64> key{a.HWG.Bits(), a.WG.Bits()};
    if (!FHaveGroup || key != FGroupKey) {
      // Handles of equal short texts are equal, and group keys are stored once per text, so
      // equal handles mean equal keys; different handles are simply looked up again.
      FGroupKey = key;
      FHaveGroup = true;
      FGroupNames = FCat.WGText(a);
      FGroupNames += QChar(sep);
      FGroupNames += FCat.HWGText(a);
    }
    FText.Put(sep);
    FText.PutLowered(FGroupNames);
    return FText.View();
  }

 private:
  const TDnCatalog& FCat;
  TText FText;
  bool FHaveGroup = false;
  std::pair<quint64, quint64> FGroupKey;
  QString FGroupNames;
};

}  // namespace

QString SearchText(const TDnCatalog& cat, const TDnArticle& a) {
  TSearchTextBuilder b(cat);
  return b.Build(a).toString();
}

namespace {

TDnSearchTexts BuildRange(const TDnCatalog& cat, qsizetype from, qsizetype to) {
  TDnSearchTexts texts;
  texts.ReserveFor(to - from);
  TSearchTextBuilder builder(cat);
  for (qsizetype i = from; i < to; ++i) texts.Append(builder.Build(cat.Articles[i]));
  return texts;
}

}  // namespace

TDnSearchTexts BuildSearchTexts(const TDnCatalog& cat) {
  // Only reads the catalog, so large catalogs are split between two threads.
  const qsizetype n = cat.Articles.size();
  TDnSearchTexts parts[2];
  DnSplitRange(n, DnPartsFor(n, 100000), [&](qsizetype from, qsizetype to, int part) {
    parts[part] = BuildRange(cat, from, to);
  });
  parts[0].AppendAll(std::move(parts[1]));
  return std::move(parts[0]);
}
