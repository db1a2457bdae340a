// SPDX-License-Identifier: MIT
#include "model/DatanormModel.h"

#include <algorithm>
#include <new>

// --- TDnArticleList ------------------------------------------------------------------------

TDnArticleList::TDnArticleList() = default;
TDnArticleList::~TDnArticleList() = default;

// Returns the new default article at the end of the list, for the caller to fill.
TDnArticle& TDnArticleList::Append() {
  FItems.push_back(TDnArticle());
  return FItems.back();
}

// Compacts in one pass and keeps the order of the articles that remain.
void TDnArticleList::SweepDeleted() {
  size_t out = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TDnArticle& a = FItems[i];
    if (a.Deleted) continue;
    // Copies start only after the first deleted article has been skipped.
    if (out != i) FItems[out] = a;
    ++out;
  }
  FItems.truncate(out);
}

// --- trimming ------------------------------------------------------------------------------

QStringView TrimView(QStringView s) {
  // Every code unit up to 0x20 counts as blank: the space and the control characters.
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
  // Pos holds the article's index plus 1, so 0 marks an empty slot. The mask needs a power-of-two
  // size, which IndexRehash gets from IndexReserve and IndexGrow.
  if (FIndex.empty()) return -1;
  const size_t mask = FIndex.size() - 1;
  size_t i = hash & mask;
  // The probe ends because IndexInsert keeps the table at most half full.
  while (FIndex[i].Pos != 0) {
    // The hash is compared first, so the string comparison runs only for real candidates.
    if (FIndex[i].Hash == hash && FPool.Equals(Articles[FIndex[i].Pos - 1].ArtNr, artNr))
      return qsizetype(i);
    i = (i + 1) & mask;
  }
  return -1;
}

void TDnCatalog::IndexRehash(size_t count) {
  // The new table of \a count empty slots takes FIndex's place, and the old entries are probed in
  // again under the new mask.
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
  // A reservation never shrinks the table.
  if (count > FIndex.size()) IndexRehash(count);
}

void TDnCatalog::IndexGrow() { IndexRehash(std::max<size_t>(1024, FIndex.size() * 2)); }

void TDnCatalog::IndexInsert(uint32_t hash, uint32_t pos) {
  // Grows before the insert. With 1024 slots and 512 entries, (512 + 1) * 2 = 1026 > 1024 gives
  // 2048. An empty table grows to 1024.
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
  // Slots hold index plus 1.
  return slot < 0 ? nullptr : &Articles[FIndex[size_t(slot)].Pos - 1];
}

std::vector<TDnDEntry> TDnCatalog::DLines(const TDnArticle& a) const {
  std::vector<TDnDEntry> out;
  // Follows the Next chain from DFirst until a negative index.
  for (int32_t i = a.DFirst; i >= 0; i = FDStore[size_t(i)].Next) out.push_back(FDStore[size_t(i)]);
  // Last is cleared only in the copies; the store keeps its links.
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
  // Each call appends a fresh run at the end of the store, and the article's earlier run is left
  // where it was.
  a.RabFirst = uint32_t(FRabStore.size());
  a.RabCount = uint8_t(count);
  for (int i = 0; i < count; ++i) FRabStore.push_back(TRabattEntry{list[i].Kz, list[i].Wert});
}

QString TDnCatalog::Kurztext(const TDnArticle& a) const {
  // The two halves get a blank between them only when both are non-empty and KtJoin is not set.
  if (!a.Kurztext1.IsEmpty() && !a.Kurztext2.IsEmpty() && !a.KtJoin)
    return Str(a.Kurztext1) + QLatin1Char(' ') + Str(a.Kurztext2);
  return Str(a.Kurztext1) + Str(a.Kurztext2);
}

QStringList TDnCatalog::TextBlock(QStringView key) const {
  QStringList out;
  // A missing key gives an empty list.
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

// --- steps (Z records) ---------------------------------------------------------------------

namespace {

/// Sorts \a run stably by number, keeps the last entry of each number and drops removed ones.
template <typename E>
void NormalizeRun(std::vector<E>& run) {
  // A stable sort keeps the file order among equal numbers, so the last entry of a number is the
  // latest one.
  std::stable_sort(run.begin(), run.end(), [](const E& x, const E& y) { return x.Nr < y.Nr; });
  size_t out = 0;
  for (size_t i = 0; i < run.size(); ++i) {
    if (i + 1 < run.size() && run[i + 1].Nr == run[i].Nr) continue;  // a later one replaces it
    // Art 0 marks a removal, and it drops its number entirely. For example, 3, 1, 3 (Art 0) sorts
    // to 1, 3, 3 (Art 0) and leaves only 1.
    if (run[i].Art == 0) continue;
    run[out++] = run[i];
  }
  run.resize(out);
}

}  // namespace

bool TDnCatalog::AddStaffel(TDnArticle& a, const TStaffelEntry& e) {
  if (a.StCount > 0) {
    TStaffelEntry& last = FStStore[a.StFirst + a.StCount - 1u];
    // An entry with the same number as the run's last one replaces it. This keeps a sorted run
    // free of duplicates.
    if (last.Nr == e.Nr) {  // a change right after the step, or a removed step read again
      last = e;
      return true;
    }
  }
  if (a.StCount >= kMaxStaffeln) {
    // A full run may have room once duplicates and removals are resolved.
    if (!a.StSorted) NormalizeStaffeln(a);
    if (a.StCount >= kMaxStaffeln) {
      // Full and in order: only a change of an existing step still fits, found by halving.
      uint32_t lo = 0, hi = a.StCount;
      while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (FStStore[a.StFirst + mid].Nr < e.Nr)
          lo = mid + 1;
        else
          hi = mid;
      }
      // A new number on a full run is refused, and the caller gets false.
      if (lo == a.StCount || FStStore[a.StFirst + lo].Nr != e.Nr) return false;
      FStStore[a.StFirst + lo] = e;
      return true;
    }
  }
  // An entry below the last number marks the run unsorted, so readers normalise it first.
  if (a.StCount > 0 && FStStore[a.StFirst + a.StCount - 1u].Nr > e.Nr) a.StSorted = false;
  if (a.StCount < a.StCap) {
    FStStore[a.StFirst + a.StCount] = e;
  } else if (a.StCap > 0 && a.StFirst + a.StCap == FStStore.size()) {
    FStStore.push_back(e);  // the run ends the store: it grows in place
    ++a.StCap;
  } else {
    // Move the run to the end with room to spare, so that steps arriving mixed with other
    // articles' steps cost no more than twice their room.
    const uint32_t first = uint32_t(FStStore.size());
    // For example, a run of 3 with no room is copied to the end with room for 6, so steps 4 to 6
    // arrive without another move. The old slots stay unused in the store.
    const int cap = a.StCount == 0 ? 1 : std::min<int>(kMaxStaffeln, a.StCount * 2);
    for (uint32_t i = 0; i < a.StCount; ++i) FStStore.push_back(FStStore[a.StFirst + i]);
    FStStore.push_back(e);
    for (int i = a.StCount + 1; i < cap; ++i) FStStore.push_back(TStaffelEntry{});
    a.StFirst = first;
    a.StCap = uint16_t(std::max<int>(cap, a.StCount + 1));
  }
  ++a.StCount;
  return true;
}

void TDnCatalog::RemoveStaffel(TDnArticle& a, uint32_t nr) {
  // Without steps there is nothing to remove, and no removal entry is stored.
  if (a.StCount == 0) return;
  // A removal is an entry of its own, resolved with the others when the run is put in order:
  // removing one of thousands of steps then moves none of them.
  TStaffelEntry removed{};
  removed.Nr = nr;
  AddStaffel(a, removed);
}

void TDnCatalog::NormalizeStaffeln(TDnArticle& a) {
  std::vector<TStaffelEntry> run;
  run.reserve(a.StCount);
  for (uint32_t i = 0; i < a.StCount; ++i) run.push_back(FStStore[a.StFirst + i]);
  NormalizeRun(run);
  // The normalised run is written back from its start. StCap stays, so the freed slots are reused
  // by later additions.
  for (size_t i = 0; i < run.size(); ++i) FStStore[a.StFirst + i] = run[i];
  a.StCount = uint16_t(run.size());
  a.StSorted = true;
}

TDnStaffel TDnCatalog::StaffelOf(const TStaffelEntry& e) const {
  // AbDec, BisDec and PECode index these four-entry tables: Ab 1250 with AbDec 2 gives 12.5.
  static constexpr double kScale[] = {1, 10, 100, 1000};
  static constexpr int32_t kUnit[] = {1, 10, 100, 1000};
  TDnStaffel s;
  s.Nr = e.Nr;
  s.Art = e.Art;
  s.Abschlag = e.Minus;
  s.Basis = e.Basis;
  s.PE = kUnit[e.PECode];
  s.Wert = e.Wert;
  s.Ab = double(e.Ab) / kScale[e.AbDec];
  // An open upper limit reads as 0.
  s.Bis = e.BisOffen ? 0 : double(e.Bis) / kScale[e.BisDec];
  const QString text = Str(e.Text);
  const qsizetype lf = text.indexOf(QLatin1Char('\n'));
  // Text before the first line break is the Kurztext, and the rest is the Langtext.
  s.Kurztext = lf < 0 ? text : text.left(lf);
  if (lf >= 0) s.Langtext = text.mid(lf + 1);
  return s;
}

std::vector<TDnStaffel> TDnCatalog::Staffeln(const TDnArticle& a) const {
  std::vector<TStaffelEntry> run;
  run.reserve(a.StCount);
  for (uint32_t i = 0; i < a.StCount; ++i) run.push_back(FStStore[a.StFirst + i]);
  if (!a.StSorted) {
    // An unsorted run is normalised only in the copy; the store stays as it is.
    NormalizeRun(run);
  } else {
    // A sorted run holds each number once, so only removal entries need dropping.
    std::erase_if(run, [](const TStaffelEntry& e) { return e.Art == 0; });
  }
  std::vector<TDnStaffel> out;
  out.reserve(run.size());
  for (const TStaffelEntry& e : run) out.push_back(StaffelOf(e));
  return out;
}

// Looks for a step whose Art == 1 differs from \a conditions. With \a conditions true, any step of
// another Art than 1 counts; with false, only Art 1 counts.
bool TDnCatalog::HasStaffeln(const TDnArticle& a, bool conditions) const {
  if (a.StCount == 0) return false;
  if (!a.StSorted) {
    for (const TDnStaffel& s : Staffeln(a))
      if ((s.Art == 1) != conditions) return true;
    return false;
  }
  for (uint32_t i = 0; i < a.StCount; ++i) {
    // A sorted run is scanned in place, skipping removal entries, without building the step list.
    const int art = FStStore[a.StFirst + i].Art;
    if (art != 0 && (art == 1) != conditions) return true;
  }
  return false;
}
