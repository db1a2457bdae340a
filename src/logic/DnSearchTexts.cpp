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
  FGroup.push_back(kNoGroup);
}

void TDnSearchTexts::Append(QStringView own, QStringView group,
                            std::pair<quint64, quint64> groupKey) {
  auto it = FGroupIndex.constFind(groupKey);
  if (it == FGroupIndex.cend()) {
    it = FGroupIndex.insert(groupKey, uint32_t(FGroups.size()));
    FGroups.push_back(group.toString());
  }
  FPlace.push_back(FTexts.Append(own));
  FLen.push_back(uint32_t(own.size()));
  FGroup.push_back(*it);
}

void TDnSearchTexts::AppendAll(TDnSearchTexts&& other) {
  FPlace.reserve(FPlace.size() + other.FPlace.size());
  FLen.reserve(FLen.size() + other.FLen.size());
  FGroup.reserve(FGroup.size() + other.FGroup.size());
  const TDnTextPlace shift = FTexts.AppendAll(std::move(other.FTexts));
  for (const TDnTextPlace p : other.FPlace) FPlace.push_back(p + shift);
  FLen.insert(FLen.end(), other.FLen.begin(), other.FLen.end());
  // The other's groups go behind this one's; a group both know is kept twice, which costs
  // only its few names.
  const uint32_t groupShift = uint32_t(FGroups.size());
  for (const uint32_t g : other.FGroup) FGroup.push_back(g == kNoGroup ? g : g + groupShift);
  for (QString& g : other.FGroups) FGroups.push_back(std::move(g));
  for (auto it = other.FGroupIndex.cbegin(); it != other.FGroupIndex.cend(); ++it)
    if (!FGroupIndex.contains(it.key())) FGroupIndex.insert(it.key(), it.value() + groupShift);
  other = TDnSearchTexts();
}

QString TDnSearchTexts::At(qsizetype i) const {
  QString text = FTexts.Get(FPlace[size_t(i)], FLen[size_t(i)]);
  const uint32_t g = FGroup[size_t(i)];
  if (g != kNoGroup) {
    text += QChar(char16_t(1));
    text += FGroups[g];
  }
  return text;
}

TDnSearchWord TDnSearchTexts::Word(const QString& word) const {
  TDnSearchWord w;
  w.Text = word;
  bool latin1 = true;
  for (QChar c : word) latin1 = latin1 && c.unicode() <= 0xFF;
  if (latin1) w.Latin1 = word.toLatin1();
  w.Group.reserve(FGroups.size());
  for (const QString& g : FGroups) w.Group.push_back(g.contains(word) ? 1 : 0);
  return w;
}

bool TDnSearchTexts::Contains(qsizetype i, const TDnSearchWord& word) const {
  const QString& needle = word.Text;
  // A word with the separator itself may run across fields: only the whole text answers that.
  if (needle.contains(QChar(char16_t(1)))) return At(i).contains(needle);
  const uint32_t g = FGroup[size_t(i)];
  if (g != kNoGroup && word.Group[g]) return true;
  const uint32_t n = FLen[size_t(i)];
  return FTexts.Visit(FPlace[size_t(i)], n, [&](auto text) {
    if constexpr (std::is_same_v<decltype(text), QStringView>) {
      return text.contains(needle);
    } else {
      if (word.Latin1.size() != needle.size()) return false;  // has non-Latin-1 characters
      if (word.Latin1.isEmpty()) return true;
      if (n < size_t(word.Latin1.size())) return false;
      return memmem(text.data(), n, word.Latin1.constData(), size_t(word.Latin1.size())) != nullptr;
    }
  });
}

qint64 TDnSearchTexts::MemoryBytes() const {
  qint64 groups = 0;
  for (const QString& g : FGroups) groups += 2 * g.size();
  return FTexts.MemoryBytes() + qint64(FPlace.capacity()) * 8 + qint64(FLen.capacity()) * 4 +
         qint64(FGroup.capacity()) * 4 + groups;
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
    // The short text as the table shows it differs from the lines with a blank only where the
    // reader joined them; otherwise every word in it is in those lines already.
    if (a.KtJoin && !a.Kurztext1.IsEmpty() && !a.Kurztext2.IsEmpty()) {
      FText.Put(sep);
      FText.PutLowered(pool, a.Kurztext1);
      FText.PutLowered(pool, a.Kurztext2);
    }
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
      FGroupNames = FCat.WGText(a) + QChar(sep) + FCat.HWGText(a);
      for (QChar& c : FGroupNames)
        if (c >= u'A' && c <= u'Z') c = QChar(char16_t(c.unicode() + 32));
    }
    return FText.View();
  }
  /// The group names of the article last built, lowered.
  QStringView GroupNames() const { return FGroupNames; }
  std::pair<quint64, quint64> GroupKey() const { return FGroupKey; }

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
  QString text = b.Build(a).toString();
  text += QChar(char16_t(1));
  text += b.GroupNames();
  return text;
}

namespace {

TDnSearchTexts BuildRange(const TDnCatalog& cat, qsizetype from, qsizetype to) {
  TDnSearchTexts texts;
  texts.ReserveFor(to - from);
  TSearchTextBuilder builder(cat);
  for (qsizetype i = from; i < to; ++i) {
    const QStringView own = builder.Build(cat.Articles[i]);
    texts.Append(own, builder.GroupNames(), builder.GroupKey());
  }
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
