// SPDX-License-Identifier: MIT
// Comparing two deliveries: matching, classifying, the values of a change and the row filter.
#include "logic/DnCompare.h"

#include <QAnyStringView>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <unordered_map>

#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "infra/DnParallel.h"
#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

namespace {

bool PriceNumber(bool has, double value, double* v) {
  *v = has ? value : 0;
  return has;
}

/// Equal numbers, or both missing.
bool SameNumbers(bool hasO, double o, bool hasN, double n) {
  return hasO == hasN && (!hasO || o == n);
}

bool SameKurztext(TDnCmpContext& ctx, const TDnArticle& o, const TDnArticle& n) {
  if (ctx.SameText(o.Kurztext1, n.Kurztext1) && ctx.SameText(o.Kurztext2, n.Kurztext2) &&
      o.KtJoin == n.KtJoin)
    return true;
  // The same line split differently over the two Kurztexte is the same text.
  return ctx.Old.Kurztext(o) == ctx.New.Kurztext(n);
}

bool SameEinheit(TDnCmpContext& ctx, const TDnArticle& o, const TDnArticle& n) {
  if (ctx.Old.Format == ctx.New.Format && ctx.SameText(o.ME, n.ME)) return true;
  // Version 4 and 5 write some units with different codes.
  return ctx.Old.Einheit(o) == ctx.New.Einheit(n);
}

bool SameEK(TDnCmpContext& ctx, const TDnArticle& o, const TDnArticle& n) {
  // The purchase price follows from the prices, the price kind and the discounts.
  if (o.HasListe == n.HasListe && o.HasNetto == n.HasNetto && o.LastPK == n.LastPK &&
      o.Listenpreis == n.Listenpreis && o.Nettopreis == n.Nettopreis && ctx.SameRabatt(o, n))
    return true;
  double vo, vn;
  const bool ho = ctx.Old.Einkaufspreis(o, &vo), hn = ctx.New.Einkaufspreis(n, &vn);
  return SameNumbers(ho, vo, hn, vn);
}

constexpr uint64_t kHashStart = 0x9E3779B97F4A7C15ull;

/// Mixes \a text into the hash *\a h. A catalog keeps a text as Latin-1 exactly when all of
/// its characters allow it, so equal texts have equal bytes and the bytes can be hashed.
void FeedHash(uint64_t* h, QLatin1StringView text) {
  if (text.isEmpty()) {
    *h = *h * 31u + 0x4C30u;  // an empty view may have no data at all
    return;
  }
  *h = qHashBits(text.data(), size_t(text.size()), size_t(*h) ^ 0x4C31u);
}
void FeedHash(uint64_t* h, QStringView text) {
  if (!text.isEmpty()) {
    bool latin1 = true;
    for (QChar c : text) latin1 = latin1 && c.unicode() < 256;
    if (latin1) {
      // The same text as a catalog may keep it as Latin-1: hash it the same way.
      const QByteArray l = text.toLatin1();
      FeedHash(h, QLatin1StringView(l));
      return;
    }
  }
  *h = qHashBits(text.data(), size_t(text.size()) * sizeof(char16_t), size_t(*h) ^ 0x5531u);
}
void FeedHash(uint64_t* h, const QString& text) { FeedHash(h, QStringView(text)); }

void FeedNumber(uint64_t* h, int64_t n) { *h = qHash(qint64(n), size_t(*h)) * 31u + 7u; }

}  // namespace

// Staffeln and price conditions, as their cells show them: the same text is the same Staffeln. Most
// articles have none on either side.
namespace {
bool SameStepText(TDnCmpContext& ctx, const TDnArticle& o, const TDnArticle& n, TDnCol col) {
  if (o.StCount == 0 && n.StCount == 0) return true;
  return CellValue(ctx.Old, o, col, kNumFmtInvariant, false, TLangtextMode::lmJoin) ==
         CellValue(ctx.New, n, col, kNumFmtInvariant, false, TLangtextMode::lmJoin);
}
}  // namespace

// --- the fields ------------------------------------------------------------------------------

const std::vector<TDnCmpField> kDnCmpFields = {
    {"Listenpreis", TDnCol::dcListenpreis, TDnCmpKind::ckPrice,
     [](const TDnCatalog&, const TDnArticle& a, double* v) {
       return PriceNumber(a.HasListe, a.Listenpreis, v);
     },
     nullptr},
    {"Nettopreis", TDnCol::dcNettopreis, TDnCmpKind::ckPrice,
     [](const TDnCatalog&, const TDnArticle& a, double* v) {
       return PriceNumber(a.HasNetto, a.Nettopreis, v);
     },
     nullptr},
    {"PE", TDnCol::dcPE, TDnCmpKind::ckPrice,
     [](const TDnCatalog&, const TDnArticle& a, double* v) { return PriceNumber(true, a.PE, v); },
     nullptr},
    {"UVP", TDnCol::dcUVP, TDnCmpKind::ckPrice,
     [](const TDnCatalog&, const TDnArticle& a, double* v) {
       return PriceNumber(a.HasUVP, a.UVP, v);
     },
     nullptr},
    {"EK", TDnCol::dcEK, TDnCmpKind::ckPrice,
     [](const TDnCatalog& cat, const TDnArticle& a, double* v) { return cat.Einkaufspreis(a, v); },
     SameEK},
    {"RabGr", TDnCol::dcRabGr, TDnCmpKind::ckRabatt, nullptr, nullptr},
    {"Rabatt", TDnCol::dcRabatt, TDnCmpKind::ckRabatt, nullptr,
     [](TDnCmpContext& ctx, const TDnArticle& o, const TDnArticle& n) {
       return ctx.SameRabatt(o, n);
     }},
    {"ME", TDnCol::dcME, TDnCmpKind::ckUnit, nullptr, SameEinheit},
    {"Kurztext", TDnCol::dcKurztext, TDnCmpKind::ckText, nullptr, SameKurztext},
    {"Langtext", TDnCol::dcLangtext, TDnCmpKind::ckText, nullptr,
     [](TDnCmpContext& ctx, const TDnArticle& o, const TDnArticle& n) {
       return ctx.SameLangtext(o, n);
     }},
    {"HWG", TDnCol::dcHWG, TDnCmpKind::ckGroup, nullptr, nullptr},
    {"WG", TDnCol::dcWG, TDnCmpKind::ckGroup, nullptr, nullptr},
    {"EAN", TDnCol::dcEAN, TDnCmpKind::ckEAN, nullptr, nullptr},
    {"Hersteller", TDnCol::dcHersteller, TDnCmpKind::ckMaker, nullptr, nullptr},
    {"HerstArtNr", TDnCol::dcHerstArtNr, TDnCmpKind::ckMaker, nullptr, nullptr},
    {"HerstTyp", TDnCol::dcHerstTyp, TDnCmpKind::ckMaker, nullptr, nullptr},
    {"Staffelpreise", TDnCol::dcStaffelpreise, TDnCmpKind::ckPrice, nullptr,
     [](TDnCmpContext& ctx, const TDnArticle& o, const TDnArticle& n) {
       return SameStepText(ctx, o, n, TDnCol::dcStaffelpreise);
     }},
    {"ZuAbschlag", TDnCol::dcZuAbschlag, TDnCmpKind::ckPrice, nullptr,
     [](TDnCmpContext& ctx, const TDnArticle& o, const TDnArticle& n) {
       return SameStepText(ctx, o, n, TDnCol::dcZuAbschlag);
     }},
    {"Metallgewicht", TDnCol::dcMetallgewicht, TDnCmpKind::ckPrice,
     [](const TDnCatalog& cat, const TDnArticle& a, double* v) {
       // Read first: the order in which a call's arguments are evaluated is unspecified.
       TDnMetall m;
       const bool has = cat.Metall(a, &m);
       return PriceNumber(has, MetallGewicht(m, a.PE), v);
     },
     nullptr},
    {"Metallbasis", TDnCol::dcMetallbasis, TDnCmpKind::ckPrice,
     [](const TDnCatalog& cat, const TDnArticle& a, double* v) {
       TDnMetall m;
       const bool has = cat.Metall(a, &m);
       return PriceNumber(has, m.Basis, v);
     },
     nullptr},
    {"Metallzuschlag", TDnCol::dcMetallzuschlag, TDnCmpKind::ckPrice,
     [](const TDnCatalog& cat, const TDnArticle& a, double* v) {
       return ArtikelMetallzuschlag(cat, a, v);
     },
     nullptr},
    {"VK", TDnCol::dcVK, TDnCmpKind::ckPrice,
     [](const TDnCatalog& cat, const TDnArticle& a, double* v) { return Verkaufspreis(cat, a, v); },
     nullptr},
};

QString CmpFieldName(int field) { return LongName(kDnCmpFields[size_t(field)].Col); }

QString CmpKindName(TDnCmpKind kind) {
  switch (kind) {
    case TDnCmpKind::ckPrice:
      return QStringLiteral("Preise");
    case TDnCmpKind::ckText:
      return QStringLiteral("Texte");
    case TDnCmpKind::ckUnit:
      return QStringLiteral("Mengeneinheit");
    case TDnCmpKind::ckGroup:
      return QStringLiteral("Warengruppen");
    case TDnCmpKind::ckRabatt:
      return QStringLiteral("Rabatte");
    case TDnCmpKind::ckEAN:
      return QStringLiteral("EAN/GTIN");
    case TDnCmpKind::ckMaker:
      return QStringLiteral("Herstellerangaben");
  }
  return QString();
}

QString CmpKindKey(TDnCmpKind kind) {
  static const char* const keys[kDnCmpKindCount] = {"price",  "text", "unit", "group",
                                                    "rabatt", "ean",  "maker"};
  return QLatin1String(keys[size_t(kind)]);
}

// --- the context: equality with caches ---------------------------------------------------------

struct TDnCmpContext::TSide {
  explicit TSide(TDnCatalog& c) : Cat(c) {}
  TDnCatalog& Cat;
  // Group discounts by the handle of the group's text (group texts are shared, so a handle
  // stands for one text): found, kind and value.
  struct TGroupRabatt {
    bool Found;
    int32_t Kz;
    double Wert;
  };
  std::unordered_map<uint64_t, TGroupRabatt> Groups;
  // Hashes of text blocks (key "T" + name) and insert blocks (key "E" + name).
  QHash<QString, uint64_t> Blocks;

  TGroupRabatt Group(const TDnArticle& a) {
    auto it = Groups.find(a.RabGr.Bits());
    if (it != Groups.end()) return it->second;
    TDnRabatt r;
    const bool found = Cat.FindRabatt(a, &r);
    const TGroupRabatt g{found, r.Kz, r.Wert};
    Groups.emplace(a.RabGr.Bits(), g);
    return g;
  }

  uint64_t BlockHash(bool insert, const QString& key) {
    const QString k = (insert ? QLatin1Char('E') : QLatin1Char('T')) + key;
    auto it = Blocks.constFind(k);
    if (it != Blocks.constEnd()) return *it;
    uint64_t h = kHashStart;
    for (const QString& line : Cat.BlockLines(insert, key)) FeedHash(&h, line);
    Blocks.insert(k, h);
    return h;
  }

  /// A hash of what the article's Langtext is made of: its text block and its own lines
  /// with the blocks they name. A line of kind "E" or "T" takes its text from the insert
  /// block or the text block of its key, whichever exists, and neighbouring lines join when
  /// their keys are equal: so the key and both blocks of that name go into the hash.
  uint64_t LangtextHash(const TDnArticle& a) {
    uint64_t h = kHashStart;
    if (!a.LangtextKey.IsEmpty()) FeedNumber(&h, int64_t(BlockHash(false, Cat.Str(a.LangtextKey))));
    if (a.HasDLines) {
      for (const TDnDEntry& e : Cat.DLines(a)) {
        FeedNumber(&h, e.No);
        FeedNumber(&h, e.Kz);
        Cat.Pool().Visit(e.Text, [&h](auto v) { FeedHash(&h, v); });
        if (e.Kz == u'E' || e.Kz == u'T') {
          const QString key = Cat.Str(e.Key);
          FeedHash(&h, key);
          FeedNumber(&h, int64_t(BlockHash(true, key)));
          FeedNumber(&h, int64_t(BlockHash(false, key)));
        }
      }
    }
    return h;
  }
};

TDnCmpContext::TDnCmpContext(TDnCatalog& oldCat, TDnCatalog& newCat)
    : Old(oldCat), New(newCat), FSide{new TSide(oldCat), new TSide(newCat)} {}

TDnCmpContext::~TDnCmpContext() {
  delete FSide[0];
  delete FSide[1];
}

bool TDnCmpContext::SameText(TDnStr o, TDnStr n) const {
  if (o.IsEmpty() || n.IsEmpty()) return o.IsEmpty() == n.IsEmpty();
  // Short texts live in their handles (low bits 01), so equal handles are equal texts there.
  if ((o.Bits() & 3) == 1 && (n.Bits() & 3) == 1) return o.Bits() == n.Bits();
  return Old.Pool().Visit(o, [&](auto vo) {
    return New.Pool().Visit(n, [&](auto vn) { return QAnyStringView::equal(vo, vn); });
  });
}

bool TDnCmpContext::SameRabatt(const TDnArticle& o, const TDnArticle& n) {
  if (o.RabCount > 0 || n.RabCount > 0) {
    // Own discounts on one side may be just what the group gives on the other.
    const std::vector<TDnRabatt> ro = Old.Rabatte(o), rn = New.Rabatte(n);
    if (ro.size() != rn.size()) return false;
    for (size_t i = 0; i < ro.size(); ++i)
      if (ro[i].Kz != rn[i].Kz || ro[i].Wert != rn[i].Wert) return false;
    return true;
  }
  if (o.RabGr.IsEmpty() && n.RabGr.IsEmpty()) return true;
  const TSide::TGroupRabatt go = FSide[0]->Group(o), gn = FSide[1]->Group(n);
  if (!go.Found || !gn.Found) return go.Found == gn.Found;
  return go.Kz == gn.Kz && go.Wert == gn.Wert;
}

bool TDnCmpContext::SameLangtext(const TDnArticle& o, const TDnArticle& n) {
  const bool ho = !o.LangtextKey.IsEmpty() || o.HasDLines;
  const bool hn = !n.LangtextKey.IsEmpty() || n.HasDLines;
  if (!ho && !hn) return true;
  if (ho && hn && FSide[0]->LangtextHash(o) == FSide[1]->LangtextHash(n)) return true;
  // Made of different pieces (or of nothing on one side), which may still give the same text.
  if (DeferLangtext) {
    Deferred = true;
    return false;
  }
  return Old.Langtext(o) == New.Langtext(n);
}

// --- the comparison ----------------------------------------------------------------------------

namespace {

/// Positions of articles from their addresses: the list keeps its articles in blocks.
class TArticlePositions {
 public:
  explicit TArticlePositions(const TDnArticleList& list) {
    for (qsizetype i = 0; i < list.size(); i += kBlock) FBases.push_back({&list[i], i});
    std::sort(FBases.begin(), FBases.end());
  }
  qsizetype Of(const TDnArticle* a) const {
    auto it = std::upper_bound(FBases.begin(), FBases.end(),
                               std::pair<const TDnArticle*, qsizetype>{a, kMax});
    --it;
    return it->second + (a - it->first);
  }

 private:
  static constexpr qsizetype kBlock = qsizetype(1) << 13;
  static constexpr qsizetype kMax = std::numeric_limits<qsizetype>::max();
  std::vector<std::pair<const TDnArticle*, qsizetype>> FBases;
};

}  // namespace

void TDnComparison::Compare(TDnCatalog& oldCat, TDnCatalog& newCat,
                            const std::atomic<bool>* cancel) {
  // Looked at every few thousand articles.
  constexpr qsizetype kCancelEvery = 4096;
  auto stop = [cancel](qsizetype i) {
    if (cancel && i % kCancelEvery == 0 && cancel->load(std::memory_order_relaxed))
      throw TDnCancelled();
  };
  FOld = &oldCat;
  FNew = &newCat;
  FRows.clear();
  FRemovedPos.clear();
  FNewCount = size_t(newCat.Articles.size());
  FCount = {};
  FKindCount = {};
  FFieldCount.assign(kDnCmpFields.size(), 0);
  FListCompared = 0;
  FListPercentSum = 0;
  FRenamed = 0;

  const qsizetype newCount = newCat.Articles.size();
  const qsizetype oldCount = oldCat.Articles.size();
  const TArticlePositions oldPos(oldCat.Articles);
  // Step 1, on two threads: the old partner of every new article (its position + 1, 0 for
  // none). A new delivery mostly keeps the order of the old one, so the article after the last
  // partner is tried before the index, which keeps the memory accesses in order.
  std::vector<uint32_t> partner(size_t(newCount), 0);
  std::vector<qsizetype> matchedParts(2, 0);
  const int parts = DnPartsFor(newCount, 50000);
  DnSplitRange(newCount, parts, [&](qsizetype from, qsizetype to, int part) {
    std::vector<char16_t> buf;
    qsizetype next = -1;  // the old position to try first
    qsizetype matched = 0;
    for (qsizetype i = from; i < to; ++i) {
      stop(i);
      const TDnArticle& n = newCat.Articles[i];
      qsizetype pos = -1;
      if (next >= 0 && next < oldCount && newCat.Pool().Visit(n.ArtNr, [&](auto v) {
            return oldCat.Pool().Visit(oldCat.Articles[next].ArtNr,
                                       [&](auto w) { return QAnyStringView::equal(v, w); });
          })) {
        pos = next;
      } else {
        const TDnArticle* o = newCat.Pool().Visit(n.ArtNr, [&](auto v) -> const TDnArticle* {
          if constexpr (std::is_same_v<decltype(v), QStringView>) {
            return oldCat.FindArticle(v);
          } else {
            buf.resize(size_t(v.size()));
            for (qsizetype k = 0; k < v.size(); ++k)
              buf[size_t(k)] = char16_t(uchar(v[k].toLatin1()));
            return oldCat.FindArticle(QStringView(buf.data(), v.size()));
          }
        });
        if (o) pos = oldPos.Of(o);
      }
      if (pos >= 0) {
        partner[size_t(i)] = uint32_t(pos + 1);
        ++matched;
        next = pos + 1;
      }
    }
    matchedParts[size_t(part)] = matched;
  });
  qsizetype removed = oldCount - matchedParts[0] - matchedParts[1];

  // --- renamed articles ---
  // An article that the newer delivery's rename records gave a new number is the older
  // delivery's article of its former number, as long as no newer article has that number.
  std::vector<bool> renamedRow;
  if (!newCat.RenamedFrom.isEmpty()) {
    renamedRow.assign(size_t(newCount), false);
    const TArticlePositions newPos(newCat.Articles);
    for (auto it = newCat.RenamedFrom.cbegin(); it != newCat.RenamedFrom.cend(); ++it) {
      const TDnArticle* n = newCat.FindArticle(it.key());
      const TDnArticle* o = oldCat.FindArticle(it.value());
      if (!n || !o || newCat.FindArticle(it.value())) continue;
      const qsizetype i = newPos.Of(n);
      if (partner[size_t(i)] != 0) continue;  // the older delivery has the new number too
      partner[size_t(i)] = uint32_t(oldPos.Of(o) + 1);
      renamedRow[size_t(i)] = true;
      --removed;
    }
  }
  // --- end of renamed articles ---

  // Step 2, on two threads: the rows of the new articles and their changed fields. Each thread
  // has caches of its own; Langtexte whose pieces differ are checked afterwards on this thread,
  // because building a Langtext fills the catalog's cache.
  FRows.reserve(size_t(newCount + removed));
  FRows.resize(size_t(newCount));
  std::vector<std::vector<qsizetype>> recheck(2);
  constexpr uint32_t kLangBit = uint32_t(1) << kDnCmpLangtext;
  DnSplitRange(newCount, parts, [&](qsizetype from, qsizetype to, int part) {
    TDnCmpContext ctx(oldCat, newCat);
    ctx.DeferLangtext = true;
    for (qsizetype i = from; i < to; ++i) {
      stop(i);
      TDnCmpRow& row = FRows[size_t(i)];
      const TDnArticle& n = newCat.Articles[i];
      row.New = &n;
      const uint32_t p = partner[size_t(i)];
      if (p == 0) {
        row.Status = TDnCmpStatus::csNew;
        continue;
      }
      const TDnArticle& o = oldCat.Articles[qsizetype(p) - 1];
      row.Old = &o;
      row.Renamed = !renamedRow.empty() && renamedRow[size_t(i)];
      for (size_t f = 0; f < kDnCmpFields.size(); ++f)
        if (!SameField(ctx, int(f), o, n)) row.Changed |= uint32_t(1) << f;
      if (ctx.Deferred) {
        ctx.Deferred = false;
        recheck[size_t(part)].push_back(i);
      }
    }
  });
  qsizetype rechecked = 0;
  for (const auto& list : recheck)
    for (qsizetype i : list) {
      stop(++rechecked);
      TDnCmpRow& row = FRows[size_t(i)];
      if (oldCat.Langtext(*row.Old) == newCat.Langtext(*row.New)) row.Changed &= ~kLangBit;
    }

  // The removed articles: those of the old catalog that no new one took as its partner.
  {
    std::vector<bool> taken(size_t(oldCount), false);
    for (uint32_t p : partner)
      if (p) taken[p - 1] = true;
    partner = std::vector<uint32_t>();
    for (qsizetype i = 0; i < oldCount; ++i) {
      if (taken[size_t(i)]) continue;
      TDnCmpRow row;
      row.Old = &oldCat.Articles[i];
      row.Status = TDnCmpStatus::csRemoved;
      FRows.push_back(row);
      FRemovedPos.push_back(i);
    }
  }

  for (TDnCmpRow& row : FRows) {
    if (row.Old && row.New) {
      row.Status = row.Changed || row.Renamed ? TDnCmpStatus::csChanged : TDnCmpStatus::csUnchanged;
      if (row.Renamed) ++FRenamed;
      const TDnArticle &o = *row.Old, &n = *row.New;
      if (o.HasListe && n.HasListe && o.Listenpreis != 0 && n.Listenpreis != 0) {
        ++FListCompared;
        FListPercentSum += (n.Listenpreis - o.Listenpreis) / o.Listenpreis * 100.0;
      }
    }
    ++FCount[size_t(row.Status)];
    if (!row.Changed) continue;
    uint32_t kinds = 0;
    for (size_t f = 0; f < kDnCmpFields.size(); ++f)
      if (row.Changed & (uint32_t(1) << f)) {
        ++FFieldCount[f];
        kinds |= uint32_t(1) << int(kDnCmpFields[f].Kind);
      }
    for (int k = 0; k < kDnCmpKindCount; ++k)
      if (kinds & (uint32_t(1) << k)) ++FKindCount[size_t(k)];
  }
}

bool SameField(TDnCmpContext& ctx, int field, const TDnArticle& o, const TDnArticle& n) {
  const TDnCmpField& f = kDnCmpFields[size_t(field)];
  if (f.Same) return f.Same(ctx, o, n);
  if (f.Number) {
    double vo, vn;
    const bool ho = f.Number(ctx.Old, o, &vo), hn = f.Number(ctx.New, n, &vn);
    return SameNumbers(ho, vo, hn, vn);
  }
  if (const TDnStr TDnArticle::*member = ColumnDef(f.Col).Field)
    return ctx.SameText(o.*member, n.*member);
  return CellValue(ctx.Old, o, f.Col, kNumFmtInvariant, false, TLangtextMode::lmJoin) ==
         CellValue(ctx.New, n, f.Col, kNumFmtInvariant, false, TLangtextMode::lmJoin);
}

std::vector<TDnPriceChange> TDnComparison::LargestListPriceChanges(bool rises, size_t n) const {
  std::vector<TDnPriceChange> all;
  for (const TDnCmpRow& row : FRows) {
    if (!(row.Changed & (uint32_t(1) << kDnCmpListenpreis))) continue;
    const TDnArticle &o = *row.Old, &a = *row.New;
    if (!o.HasListe || !a.HasListe || o.Listenpreis == 0) continue;
    const double p = (a.Listenpreis - o.Listenpreis) / o.Listenpreis * 100.0;
    if (rises ? p > 0 : p < 0) all.push_back({&row, o.Listenpreis, a.Listenpreis, p});
  }
  auto larger = [rises](const TDnPriceChange& x, const TDnPriceChange& y) {
    return rises ? x.Percent > y.Percent : x.Percent < y.Percent;
  };
  const size_t keep = std::min(n, all.size());
  std::partial_sort(all.begin(), all.begin() + qsizetype(keep), all.end(),
                    [&](const TDnPriceChange& x, const TDnPriceChange& y) {
                      if (larger(x, y)) return true;
                      if (larger(y, x)) return false;
                      return x.Row < y.Row;
                    });
  all.resize(keep);
  return all;
}

TDnCmpValue TDnComparison::Value(const TDnCmpRow& row, int field, const TDnNumFmt& fmt) const {
  const TDnCmpField& f = kDnCmpFields[size_t(field)];
  TDnCmpValue v;
  if (row.Old) v.OldText = CellValue(*FOld, *row.Old, f.Col, fmt, false, TLangtextMode::lmJoin);
  if (row.New) v.NewText = CellValue(*FNew, *row.New, f.Col, fmt, false, TLangtextMode::lmJoin);
  if (f.Number) {
    if (row.Old) v.HasOld = f.Number(*FOld, *row.Old, &v.OldNumber);
    if (row.New) v.HasNew = f.Number(*FNew, *row.New, &v.NewNumber);
    if (v.HasOld && v.HasNew && v.OldNumber != 0) {
      v.HasPercent = true;
      v.Percent = (v.NewNumber - v.OldNumber) / v.OldNumber * 100.0;
    }
  }
  return v;
}

QString TDnComparison::ArtNr(const TDnCmpRow& row) const {
  return row.New ? FNew->Str(row.New->ArtNr) : FOld->Str(row.Old->ArtNr);
}

QString TDnComparison::Kurztext(const TDnCmpRow& row) const {
  return row.New ? FNew->Kurztext(*row.New) : FOld->Kurztext(*row.Old);
}

// --- selecting rows -----------------------------------------------------------------------

bool TDnCmpFilter::Selects(const TDnCmpRow& row) const {
  switch (row.Status) {
    case TDnCmpStatus::csNew:
      return New;
    case TDnCmpStatus::csRemoved:
      return Removed;
    case TDnCmpStatus::csUnchanged:
      return Unchanged;
    case TDnCmpStatus::csChanged:
      return (row.Changed & ChangedFields) != 0 || (Renamed && row.Renamed);
  }
  return false;
}

namespace {

uint32_t FieldsOfKind(TDnCmpKind kind) {
  uint32_t mask = 0;
  for (size_t f = 0; f < kDnCmpFields.size(); ++f)
    if (kDnCmpFields[f].Kind == kind) mask |= uint32_t(1) << f;
  return mask;
}

}  // namespace

TDnCmpFilter TDnCmpFilter::PriceChanges() {
  TDnCmpFilter f;
  f.New = f.Removed = f.Renamed = false;
  f.ChangedFields = FieldsOfKind(TDnCmpKind::ckPrice);
  return f;
}

bool ParseCmpOnly(QStringView list, TDnCmpFilter* filter, QString* err) {
  TDnCmpFilter f;
  f.New = f.Removed = f.Renamed = false;
  f.ChangedFields = 0;
  for (QStringView piece : list.split(u',')) {
    const QStringView w = TrimView(piece);
    if (w.isEmpty()) continue;
    auto is = [&w](QAnyStringView key) {
      return QAnyStringView::compare(w, key, Qt::CaseInsensitive) == 0;
    };
    if (is(u"new")) {
      f.New = true;
    } else if (is(u"removed")) {
      f.Removed = true;
    } else if (is(u"changed")) {
      f.ChangedFields = 0xFFFFFFFFu;
      f.Renamed = true;
    } else if (is(u"unchanged")) {
      f.Unchanged = true;
    } else {
      bool known = false;
      for (int k = 0; k < kDnCmpKindCount && !known; ++k)
        if (is(CmpKindKey(TDnCmpKind(k)))) {
          f.ChangedFields |= FieldsOfKind(TDnCmpKind(k));
          known = true;
        }
      for (size_t i = 0; i < kDnCmpFields.size() && !known; ++i)
        if (is(QLatin1String(kDnCmpFields[i].Key))) {
          f.ChangedFields |= uint32_t(1) << i;
          known = true;
        }
      if (!known) {
        QStringList words = {QStringLiteral("new"), QStringLiteral("removed"),
                             QStringLiteral("changed"), QStringLiteral("unchanged")};
        for (int k = 0; k < kDnCmpKindCount; ++k) words << CmpKindKey(TDnCmpKind(k));
        for (const TDnCmpField& field : kDnCmpFields) words << QLatin1String(field.Key);
        *err = QStringLiteral("Unbekannte Auswahl \u201E%1\u201C f\u00FCr --only. M\u00F6glich: %2")
                   .arg(w.toString(), words.join(QStringLiteral(", ")));
        return false;
      }
    }
  }
  *filter = f;
  return true;
}

QString CmpStatusText(TDnCmpStatus s) {
  switch (s) {
    case TDnCmpStatus::csNew:
      return QStringLiteral("neu");
    case TDnCmpStatus::csRemoved:
      return QStringLiteral("entfernt");
    case TDnCmpStatus::csChanged:
      return QStringLiteral("ge\u00E4ndert");
    case TDnCmpStatus::csUnchanged:
      return QStringLiteral("unver\u00E4ndert");
  }
  return QString();
}

QString CmpPercentText(double percent) {
  // One decimal, rounded half away from zero; a change that rounds to nothing has no sign.
  QString digits = FormatDecimal(std::fabs(percent), 1, 1, kNumFmtDE);
  const bool zero = digits == u"0,0";
  return (zero ? QString() : QString(percent < 0 ? QChar(0x2212) : QLatin1Char('+'))) + digits +
         QStringLiteral(" %");
}

QString CmpChangeText(const TDnComparison& cmp, const TDnCmpRow& row) {
  if (row.Status != TDnCmpStatus::csChanged) {
    return row.Status == TDnCmpStatus::csUnchanged ? QString() : CmpStatusText(row.Status);
  }
  QStringList parts;
  if (row.Renamed)
    parts << QStringLiteral("neue Nummer (vorher ") + cmp.OldCatalog().Str(row.Old->ArtNr) +
                 QLatin1Char(')');
  bool text = false;
  for (size_t f = 0; f < kDnCmpFields.size(); ++f) {
    if (!(row.Changed & (uint32_t(1) << f))) continue;
    const TDnCmpField& field = kDnCmpFields[f];
    if (field.Kind == TDnCmpKind::ckText) {
      if (!text) parts << QStringLiteral("Text ge\u00E4ndert");
      text = true;
      continue;
    }
    if (field.Number && field.Kind == TDnCmpKind::ckPrice && field.Col != TDnCol::dcPE) {
      const TDnCmpValue v = cmp.Value(row, int(f), kNumFmtDE);
      if (v.HasPercent) {
        parts << CmpFieldName(int(f)) + QLatin1Char(' ') + CmpPercentText(v.Percent);
        continue;
      }
      if (!v.HasOld) {
        parts << CmpFieldName(int(f)) + QStringLiteral(" neu");
        continue;
      }
      if (!v.HasNew) {
        parts << CmpFieldName(int(f)) + QStringLiteral(" entfallen");
        continue;
      }
    }
    parts << CmpFieldName(int(f)) + QStringLiteral(" ge\u00E4ndert");
  }
  return parts.join(QStringLiteral(", "));
}

bool CmpChangeSize(const TDnComparison& cmp, const TDnCmpRow& row, double* size) {
  bool any = false;
  *size = 0;
  if (row.Status != TDnCmpStatus::csChanged) return false;
  for (size_t f = 0; f < kDnCmpFields.size(); ++f) {
    const TDnCmpField& field = kDnCmpFields[f];
    if (!(row.Changed & (uint32_t(1) << f)) || !field.Number || field.Kind != TDnCmpKind::ckPrice ||
        field.Col == TDnCol::dcPE)
      continue;
    const TDnCmpValue v = cmp.Value(row, int(f), kNumFmtInvariant);
    if (!v.HasPercent) continue;
    *size = std::max(*size, std::fabs(v.Percent));
    any = true;
  }
  return any;
}
