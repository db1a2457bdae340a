// SPDX-License-Identifier: MIT
#include "model/DnCatalog.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/DnMarkup.h"
#include "model/DnReader.h"
#include "model/DnRecordFields.h"
#include "model/DnUnits.h"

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

// --- TDnCatalog ----------------------------------------------------------------------------

TDnCatalog::TDnCatalog() = default;
TDnCatalog::~TDnCatalog() = default;

void TDnCatalog::LoadFiles(const QStringList& files, const TDnProgress& progress,
                           const std::atomic<bool>* cancel) {
  FReader.reset();
  TDnReader(*this).LoadFiles(files, progress, cancel);
}

TDnReader& TDnCatalog::Reader() {
  if (!FReader) FReader = std::make_unique<TDnReader>(*this);
  return *FReader;
}

void TDnCatalog::ReadSource(const QString& name, QByteArrayView data, const TDnProgress& progress,
                            int lo, int hi, TDnFileBytes* file,
                            std::optional<TDnCodepage> codepage) {
  Reader().ReadSource(name, data, progress, lo, hi, file, codepage);
}

void TDnCatalog::FinishReading() { Reader().Finish(); }

void TDnCatalog::ParseRecord(TDnFormat fmt, QStringView line, TDnSourceInfo& src, int lineNo) {
  Reader().ParseRecord(fmt, line, src, lineNo);
}

qsizetype TDnCatalog::IndexFind(QStringView artNr, uint32_t hash) const {
  return IndexFind(artNr, hash, TDnStrPool::InHandle(artNr));
}

qsizetype TDnCatalog::IndexFind(QStringView artNr, uint32_t hash, uint64_t inHandle) const {
  if (FIndex.empty()) return -1;
  const size_t mask = FIndex.size() - 1;
  size_t i = hash & mask;
  while (FIndex[i].Pos != 0) {
    if (FIndex[i].Hash == hash && FPool.Equals(Articles[FIndex[i].Pos - 1].ArtNr, artNr, inHandle))
      return qsizetype(i);
    i = (i + 1) & mask;
  }
  return -1;
}

void TDnCatalog::IndexRehash(size_t count) {
  TDnLargeArray<TIndexSlot> old;
  old.Reset(count);
  std::swap(old, FIndex);
  const size_t mask = FIndex.size() - 1;
  for (size_t k = 0; k < old.size(); ++k) {
    const TIndexSlot& s = old[k];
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

// --- Staffeln (Z records) ---------------------------------------------------------------------

namespace {

/// Sorts \a run stably by number, keeps the last entry of each number and drops removed ones.
template <typename E>
void NormalizeRun(std::vector<E>& run) {
  std::stable_sort(run.begin(), run.end(), [](const E& x, const E& y) { return x.Nr < y.Nr; });
  size_t out = 0;
  for (size_t i = 0; i < run.size(); ++i) {
    if (i + 1 < run.size() && run[i + 1].Nr == run[i].Nr) continue;  // a later one replaces it
    if (run[i].Art == 0) continue;
    run[out++] = run[i];
  }
  run.resize(out);
}

}  // namespace

bool TDnCatalog::AddStaffel(TDnArticle& a, const TStaffelEntry& e) {
  if (a.StCount > 0) {
    TStaffelEntry& last = FStStore[a.StFirst + a.StCount - 1u];
    if (last.Nr == e.Nr) {  // a change right after the Staffel, or a removed Staffel read again
      last = e;
      return true;
    }
  }
  if (a.StCount >= kMaxStaffeln) {
    if (!a.StSorted) NormalizeStaffeln(a);
    if (a.StCount >= kMaxStaffeln) {
      // Full and in order: only a change of an existing Staffel still fits, found by halving.
      uint32_t lo = 0, hi = a.StCount;
      while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (FStStore[a.StFirst + mid].Nr < e.Nr)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo == a.StCount || FStStore[a.StFirst + lo].Nr != e.Nr) return false;
      FStStore[a.StFirst + lo] = e;
      return true;
    }
  }
  if (a.StCount > 0 && FStStore[a.StFirst + a.StCount - 1u].Nr > e.Nr) a.StSorted = false;
  if (a.StCount < a.StCap) {
    FStStore[a.StFirst + a.StCount] = e;
  } else if (a.StCap > 0 && a.StFirst + a.StCap == FStStore.size()) {
    FStStore.push_back(e);  // the run ends the store: it grows in place
    ++a.StCap;
  } else {
    // Move the run to the end with room to spare, so that Staffeln arriving mixed with other
    // articles' Staffeln cost no more than twice their room.
    const uint32_t first = uint32_t(FStStore.size());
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
  if (a.StCount == 0) return;
  // A removal is an entry of its own, resolved with the others when the run is put in order:
  // removing one of thousands of Staffeln then moves none of them.
  TStaffelEntry removed{};
  removed.Nr = nr;
  AddStaffel(a, removed);
}

void TDnCatalog::NormalizeStaffeln(TDnArticle& a) {
  std::vector<TStaffelEntry> run;
  run.reserve(a.StCount);
  for (uint32_t i = 0; i < a.StCount; ++i) run.push_back(FStStore[a.StFirst + i]);
  NormalizeRun(run);
  for (size_t i = 0; i < run.size(); ++i) FStStore[a.StFirst + i] = run[i];
  a.StCount = uint16_t(run.size());
  a.StSorted = true;
}

TDnStaffel TDnCatalog::StaffelOf(const TStaffelEntry& e) const {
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
  s.Bis = e.BisOffen ? 0 : double(e.Bis) / kScale[e.BisDec];
  const QString text = Str(e.Text);
  const qsizetype lf = text.indexOf(QLatin1Char('\n'));
  s.Kurztext = lf < 0 ? text : text.left(lf);
  if (lf >= 0) s.Langtext = text.mid(lf + 1);
  return s;
}

std::vector<TDnStaffel> TDnCatalog::Staffeln(const TDnArticle& a) const {
  std::vector<TStaffelEntry> run;
  run.reserve(a.StCount);
  for (uint32_t i = 0; i < a.StCount; ++i) run.push_back(FStStore[a.StFirst + i]);
  if (!a.StSorted) {
    NormalizeRun(run);
  } else {
    std::erase_if(run, [](const TStaffelEntry& e) { return e.Art == 0; });
  }
  std::vector<TDnStaffel> out;
  out.reserve(run.size());
  for (const TStaffelEntry& e : run) out.push_back(StaffelOf(e));
  return out;
}

bool TDnCatalog::HasStaffeln(const TDnArticle& a, bool conditions) const {
  if (a.StCount == 0) return false;
  if (!a.StSorted) {
    for (const TDnStaffel& s : Staffeln(a))
      if ((s.Art == 1) != conditions) return true;
    return false;
  }
  for (uint32_t i = 0; i < a.StCount; ++i) {
    const int art = FStStore[a.StFirst + i].Art;
    if (art != 0 && (art == 1) != conditions) return true;
  }
  return false;
}

// --- queries ------------------------------------------------------------------------------
// Query operations of a loaded catalog: Langtext, Gesamttext, unit, Rabatte, Einkaufspreis,
// group and picture names.

namespace {

bool IsBlank(QStringView s) { return TrimView(s).isEmpty(); }

}  // namespace

QStringList TDnCatalog::BlockLines(const QHash<QString, std::vector<TDnLine>>& dict,
                                   QStringView key) const {
  QStringList out;
  if (key.isEmpty()) return out;
  auto it = dict.constFind(key.toString());
  if (it == dict.constEnd()) return out;
  std::vector<TDnLine> lines = *it;
  // Equal numbers keep their order of arrival.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TDnLine& a, const TDnLine& b) { return a.No < b.No; });
  out.reserve(qsizetype(lines.size()));
  for (const TDnLine& l : lines) out << Str(l.Text);
  return out;
}

QStringList TDnCatalog::FillPlaceholders(const QStringList& lines,
                                         const QStringList& params) const {
  QStringList out;
  out.reserve(lines.size());
  qsizetype next = 0;  // one parameter counter across all lines of the block
  for (const QString& line : lines) {
    QString filled;
    filled.reserve(line.size());
    qsizetype pos = 0;
    for (;;) {
      const qsizetype dollar = line.indexOf(u'$', pos);
      if (dollar < 0) {
        filled += QStringView(line).sliced(pos);
        break;
      }
      filled += QStringView(line).sliced(pos, dollar - pos);
      qsizetype end = dollar;
      while (end < line.size() && line[end] == u'$') ++end;
      if (next < params.size()) filled += TrimView(params[next]);
      ++next;
      pos = end;
    }
    filled.truncate(TrimRightView(filled).size());
    out << filled;
  }
  return out;
}

void TDnCatalog::TextLines(const TDnArticle& a, QStringList* keyLines,
                           QStringList* ownLines) const {
  *keyLines = BlockLines(FTexts, Str(a.LangtextKey));
  ownLines->clear();
  if (!a.HasDLines) return;
  std::vector<TDnDEntry> d = DLines(a);
  std::stable_sort(d.begin(), d.end(),
                   [](const TDnDEntry& x, const TDnDEntry& y) { return x.No < y.No; });
  size_t i = 0;
  while (i < d.size()) {
    const TDnDEntry& e = d[i];
    if (e.Kz == u'E') {
      QString acc = Str(e.Text);
      size_t j = i + 1;
      for (; j < d.size() && d[j].Kz == u'E' && FPool.Get(d[j].Key) == FPool.Get(e.Key); ++j) {
        QString t = Str(d[j].Text);
        if (acc.endsWith(u'$') && t.startsWith(u'$')) t.remove(0, 1);
        acc += t;
      }
      if (acc.startsWith(u'$')) acc.remove(0, 1);
      const QStringList params = acc.split(u'$');
      const QString key = Str(e.Key);
      QStringList block = BlockLines(FEBlocks, key);
      if (block.isEmpty()) block = BlockLines(FTexts, key);
      *ownLines << FillPlaceholders(block, params);
      i = j;
    } else if (e.Kz == u'T') {
      const QString key = Str(e.Key);
      QStringList block = BlockLines(FTexts, key);
      if (block.isEmpty()) block = FillPlaceholders(BlockLines(FEBlocks, key), QStringList());
      *ownLines << block;
      size_t j = i + 1;
      while (j < d.size() && d[j].Kz == u'T' && d[j].Text.IsEmpty() && FPool.Get(d[j].Key) == key)
        ++j;
      if (!e.Text.IsEmpty()) *ownLines << Str(e.Text);
      i = j;
    } else {
      *ownLines << Str(e.Text);
      ++i;
    }
  }
}

QString TDnCatalog::FinishText(QStringList lines, bool count) {
  for (QString& l : lines)
    if (TrimView(l) == u"-") l.clear();
  while (!lines.isEmpty() && IsBlank(lines.last())) lines.removeLast();
  QString text = lines.join(u'\n');
  if (HasMarkup(text)) {
    text = CleanMarkup(text);
    if (count) ++CntHtml;
  }
  return text;
}

QString TDnCatalog::Langtext(const TDnArticle& article) {
  // The cache belongs to the catalog that owns the article.
  TDnArticle& a = const_cast<TDnArticle&>(article);
  if (a.LangDone) return Str(a.LangCache);
  QString text;
  if (!a.LangtextKey.IsEmpty() || a.HasDLines) {
    QStringList keyLines, ownLines;
    TextLines(a, &keyLines, &ownLines);
    keyLines << ownLines;
    text = FinishText(std::move(keyLines), !FShared);
  }
  if (FShared) return text;
  a.LangCache = FPool.Add(text);
  a.LangDone = true;
  return text;
}

QString TDnCatalog::Gesamttext(const TDnArticle& a) const {
  QStringList keyLines, ownLines;
  TextLines(a, &keyLines, &ownLines);
  const QString kz = Str(a.Textkz);
  int flag = -1;
  if (!kz.isEmpty() && kz[0] >= u'0' && kz[0] <= u'9') flag = kz[0].unicode() - u'0';
  const bool suppress = kz.size() >= 2 && kz[1] == u'1';
  const bool keyPresent = !keyLines.isEmpty(), ownPresent = !ownLines.isEmpty();
  if (flag < 0 || flag > 6) flag = (keyPresent || ownPresent) ? 6 : 0;
  const QString k1 = Str(a.Kurztext1), k2 = Str(a.Kurztext2);
  QStringList lines;
  auto first = [&] {
    if (!k1.isEmpty()) lines << k1;
  };
  auto second = [&] {
    if (!k2.isEmpty() && !suppress) lines << k2;
  };
  auto shortBlock = [&] {
    if (!k1.isEmpty() && !k2.isEmpty() && !suppress) {
      lines << Kurztext(a);
    } else {
      first();
      second();
    }
  };
  switch (flag) {
    case 0:
      shortBlock();
      break;
    case 1:
      if (keyPresent)
        lines << keyLines;
      else
        first();
      second();
      break;
    case 2:
      first();
      if (ownPresent)
        lines << ownLines;
      else
        second();
      break;
    case 3:
      if (keyPresent || ownPresent)
        lines << keyLines << ownLines;
      else
        shortBlock();
      break;
    case 4:
      shortBlock();
      lines << keyLines;
      break;
    case 5:
      shortBlock();
      lines << ownLines;
      break;
    default:
      shortBlock();
      lines << keyLines << ownLines;
      break;
  }
  // Counting off: the Gesamttext never changes the catalog.
  return const_cast<TDnCatalog*>(this)->FinishText(std::move(lines), false);
}

QString TDnCatalog::Einheit(const TDnArticle& a) const { return UnitName(Str(a.ME), Format); }

bool TDnCatalog::FindRabatt(const TDnArticle& a, TDnRabatt* r) const {
  *r = TDnRabatt();
  if (a.RabGr.IsEmpty()) return false;
  auto it = FRabatt.constFind(Str(a.RabGr));
  if (it == FRabatt.constEnd()) return false;
  *r = *it;
  return true;
}

std::vector<TDnRabatt> TDnCatalog::Rabatte(const TDnArticle& a) const {
  if (a.RabCount > 0) return ArtRabatt(a);
  TDnRabatt r;
  if (FindRabatt(a, &r)) return {r};
  return {};
}

bool TDnCatalog::Metall(const TDnArticle& a, TDnMetall* m) const {
  *m = TDnMetall();
  if (!a.HasMetall) return false;
  const auto it = FMetall.find(a.ArtNr.Bits());
  if (it == FMetall.end()) return false;
  m->Name = it->second.Name.IsEmpty() ? MetallName(u"") : Str(it->second.Name);
  m->Gewicht = it->second.Gewicht;
  m->Menge = it->second.Menge;
  m->Basis = it->second.Basis;
  return true;
}

void TDnCatalog::SetMetall(TDnArticle& a, const TMetallEntry& e) {
  FMetall[a.ArtNr.Bits()] = e;
  a.HasMetall = true;
}

void TDnCatalog::ClearMetall(TDnArticle& a) {
  if (!a.HasMetall) return;
  FMetall.erase(a.ArtNr.Bits());
  a.HasMetall = false;
}

void TDnCatalog::RekeyMetall(TDnStr oldNr, TDnStr newNr) {
  const auto it = FMetall.find(oldNr.Bits());
  if (it == FMetall.end()) return;
  const TMetallEntry e = it->second;
  FMetall.erase(it);
  FMetall[newNr.Bits()] = e;
}

bool TDnCatalog::Einkaufspreis(const TDnArticle& a, double* v) const {
  *v = 0;
  if (a.HasNetto && (a.LastPK == 2 || !a.HasListe)) {
    *v = a.Nettopreis;
    return true;
  }
  if (!a.HasListe) return false;
  const std::vector<TDnRabatt> rab = Rabatte(a);
  if (rab.empty()) return false;
  double x = a.Listenpreis;
  for (const TDnRabatt& r : rab) {
    if (r.Kz == 1)
      x *= 1 - r.Wert / 100;
    else if (r.Kz == 2)
      x *= r.Wert;
    else if (r.Kz == 3)
      x *= 1 + r.Wert / 100;
  }
  // Half up to cents; std::trunc keeps huge or infinite values out of integer conversions.
  *v = std::trunc(x * 100 + 0.5) / 100;
  return true;
}

QString TDnCatalog::HWGText(const TDnArticle& a) const {
  if (a.HWG.IsEmpty()) return QString();
  return FHWG.value(Str(a.HWG));
}

QString TDnCatalog::WGText(const TDnArticle& a) const {
  if (a.WG.IsEmpty()) return QString();
  const QString wg = Str(a.WG);
  auto it = FWG.constFind(Str(a.HWG) + QLatin1Char('|') + wg);
  if (it != FWG.constEnd()) return *it;
  it = FWG.constFind(QLatin1Char('|') + wg);
  if (it != FWG.constEnd()) return *it;
  return FHWG.value(wg);
}

QString TDnCatalog::BildName(const TDnArticle& a) const {
  if (a.BildKey.IsEmpty()) return QString();
  return FBilder.value(Str(a.BildKey));
}

QString TDnCatalog::FormatName() const {
  switch (Format) {
    case TDnFormat::dfDN4:
      return QStringLiteral("DATANORM 4");
    case TDnFormat::dfDN5:
      return QStringLiteral("DATANORM 5");
    default:
      return QStringLiteral("DATANORM");
  }
}
