// SPDX-License-Identifier: MIT
#include "model/DatanormModel.h"

#include <algorithm>
#include <new>

// --- TDnArticleList ------------------------------------------------------------------------

TDnArticleList::TDnArticleList() = default;
TDnArticleList::~TDnArticleList() = default;

TDnArticle& TDnArticleList::Append() {
  FItems.push_back(TDnArticle());
  return FItems.back();
}

void TDnArticleList::SweepDeleted() {
  size_t out = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TDnArticle& a = FItems[i];
    if (a.Deleted) continue;
    if (out != i) FItems[out] = a;
    ++out;
  }
  FItems.truncate(out);
}

// --- trimming ------------------------------------------------------------------------------

QStringView TrimView(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].unicode() <= 0x20) ++b;
  while (e > b && s[e - 1].unicode() <= 0x20) --e;
  return s.sliced(b, e - b);
}

QStringView TrimRightView(QStringView s) {
  qsizetype e = s.size();
  while (e > 0 && s[e - 1].unicode() <= 0x20) --e;
  return s.first(e);
}

// --- TDnCatalog ----------------------------------------------------------------------------

TDnCatalog::TDnCatalog() { FFields.reserve(64); }
TDnCatalog::~TDnCatalog() = default;

qsizetype TDnCatalog::IndexFind(QStringView artNr, uint32_t hash) const {
  if (FIndex.empty()) return -1;
  const size_t mask = FIndex.size() - 1;
  size_t i = hash & mask;
  while (FIndex[i].Pos != 0) {
    if (FIndex[i].Hash == hash && FPool.Equals(Articles[FIndex[i].Pos - 1].ArtNr, artNr))
      return qsizetype(i);
    i = (i + 1) & mask;
  }
  return -1;
}

void TDnCatalog::IndexRehash(size_t count) {
  std::vector<TIndexSlot> old(count, TIndexSlot{0, 0});
  old.swap(FIndex);
  const size_t mask = FIndex.size() - 1;
  for (const TIndexSlot& s : old) {
    if (s.Pos == 0) continue;
    size_t i = s.Hash & mask;
    while (FIndex[i].Pos != 0) i = (i + 1) & mask;
    FIndex[i] = s;
  }
}

void TDnCatalog::IndexReserve(qint64 articles) {
  size_t count = 1024;
  while (qint64(count) < articles * 2 && count < (size_t(1) << 31)) count *= 2;
  if (count > FIndex.size()) IndexRehash(count);
}

void TDnCatalog::IndexGrow() { IndexRehash(std::max<size_t>(1024, FIndex.size() * 2)); }

void TDnCatalog::IndexInsert(uint32_t hash, uint32_t pos) {
  if ((FIndexCount + 1) * 2 > qsizetype(FIndex.size())) IndexGrow();
  const size_t mask = FIndex.size() - 1;
  size_t i = hash & mask;
  while (FIndex[i].Pos != 0) i = (i + 1) & mask;
  FIndex[i] = TIndexSlot{hash, pos};
  ++FIndexCount;
}

void TDnCatalog::IndexRemoveSlot(qsizetype slot) {
  FLastArtPos = -1;
  // Linear probing: shift later entries of the same cluster back instead of leaving tombstones.
  const size_t mask = FIndex.size() - 1;
  size_t hole = size_t(slot);
  FIndex[hole] = TIndexSlot{0, 0};
  size_t i = (hole + 1) & mask;
  while (FIndex[i].Pos != 0) {
    const size_t home = FIndex[i].Hash & mask;
    // Move the entry into the hole when its home lies cyclically at or before the hole.
    const bool move = (i > hole) ? (home <= hole || home > i) : (home <= hole && home > i);
    if (move) {
      FIndex[hole] = FIndex[i];
      FIndex[i] = TIndexSlot{0, 0};
      hole = i;
    }
    i = (i + 1) & mask;
  }
  --FIndexCount;
}

const TDnArticle* TDnCatalog::FindArticle(QStringView artNr) const {
  const qsizetype slot = IndexFind(artNr, TDnStrPool::Hash(artNr));
  return slot < 0 ? nullptr : &Articles[FIndex[size_t(slot)].Pos - 1];
}

std::vector<TDnDEntry> TDnCatalog::DLines(const TDnArticle& a) const {
  std::vector<TDnDEntry> out;
  for (int32_t i = a.DFirst; i >= 0; i = FDStore[size_t(i)].Next) out.push_back(FDStore[size_t(i)]);
  for (TDnDEntry& e : out) e.Last = -1;
  return out;
}

std::vector<TDnRabatt> TDnCatalog::ArtRabatt(const TDnArticle& a) const {
  std::vector<TDnRabatt> out;
  out.reserve(a.RabCount);
  for (uint32_t i = 0; i < a.RabCount; ++i) {
    const TRabattEntry& e = FRabStore[a.RabFirst + i];
    out.push_back(TDnRabatt{e.Kz, e.Wert, QString()});
  }
  return out;
}

void TDnCatalog::SetArtRabatt(TDnArticle& a, const TDnRabatt* list, int count) {
  a.RabFirst = uint32_t(FRabStore.size());
  a.RabCount = uint8_t(count);
  for (int i = 0; i < count; ++i) FRabStore.push_back(TRabattEntry{list[i].Kz, list[i].Wert});
}

QString TDnCatalog::Kurztext(const TDnArticle& a) const {
  if (!a.Kurztext1.IsEmpty() && !a.Kurztext2.IsEmpty() && !a.KtJoin)
    return Str(a.Kurztext1) + QLatin1Char(' ') + Str(a.Kurztext2);
  return Str(a.Kurztext1) + Str(a.Kurztext2);
}

QStringList TDnCatalog::TextBlock(QStringView key) const {
  QStringList out;
  auto it = FTexts.constFind(key.toString());
  if (it != FTexts.constEnd())
    for (const TDnLine& l : *it) out << Str(l.Text);
  return out;
}

QStringList TDnCatalog::InsertBlock(QStringView key) const {
  QStringList out;
  auto it = FEBlocks.constFind(key.toString());
  if (it != FEBlocks.constEnd())
    for (const TDnLine& l : *it) out << Str(l.Text);
  return out;
}
