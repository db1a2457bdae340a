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
  // The same line split differently over the two short texts is the same text.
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

constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

/// Feeds \a text into the FNV-1a hash *\a h, one UTF-16 unit at a time, and a separator.
template <typename V>
void FeedHash(uint64_t* h, V text) {
  uint64_t x = *h;
  for (qsizetype i = 0; i < text.size(); ++i) {
    x = (x ^ QChar(text[i]).unicode()) * kFnvPrime;
  }
  *h = (x ^ 0x10000u) * kFnvPrime;  // no UTF-16 unit has this value
}

void FeedHash(uint64_t* h, const QString& text) { FeedHash(h, QStringView(text)); }

void FeedNumber(uint64_t* h, int64_t n) {
  for (int i = 0; i < 8; ++i) *h = (*h ^ uint64_t((n >> (8 * i)) & 0xFF)) * kFnvPrime;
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
     [](const TDnCatalog&, const TDnArticle& a, double* v) {
       return PriceNumber(true, a.PE, v);
     },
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
    uint64_t h = kFnvBasis;
    for (const QString& line : Cat.BlockLines(insert, key)) FeedHash(&h, line);
    Blocks.insert(k, h);
    return h;
  }

  /// A hash of what the article's long text is made of: its text block and its own lines
  /// with the insert blocks they name.
  uint64_t LangtextHash(const TDnArticle& a) {
    uint64_t h = kFnvBasis;
    if (!a.LangtextKey.IsEmpty()) FeedNumber(&h, int64_t(BlockHash(false, Cat.Str(a.LangtextKey))));
    if (a.HasDLines) {
      for (const TDnDEntry& e : Cat.DLines(a)) {
        FeedNumber(&h, e.No);
        FeedNumber(&h, e.Kz);
        Cat.Pool().Visit(e.Text, [&h](auto v) { FeedHash(&h, v); });
        if (e.Kz == u'E') FeedNumber(&h, int64_t(BlockHash(true, Cat.Str(e.Key))));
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
  return Old.Pool().Visit(o, [&](auto vo) {
    return New.Pool().Visit(n, [&](auto vn) { return QAnyStringView::equal(vo, vn); });
  });
}

bool TDnCmpContext::SameRabatt(const TDnArticle& o, const TDnArticle& n) {
  if (o.RabCount > 0 || n.RabCount > 0) {
    if (o.RabCount != n.RabCount) return false;
    const std::vector<TDnRabatt> ro = Old.ArtRabatt(o), rn = New.ArtRabatt(n);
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

void TDnComparison::Compare(TDnCatalog& oldCat, TDnCatalog& newCat) {
  FOld = &oldCat;
  FNew = &newCat;
  FRows.clear();
  FCount = {};
  FKindCount = {};
  FFieldCount.assign(kDnCmpFields.size(), 0);
  FListCompared = 0;
  FListPercentSum = 0;

  TDnCmpContext ctx(oldCat, newCat);
  const TArticlePositions oldPos(oldCat.Articles);
  std::vector<bool> matched(size_t(oldCat.Articles.size()), false);
  FRows.reserve(size_t(newCat.Articles.size()));
  std::vector<char16_t> buf;
  for (const TDnArticle& n : newCat.Articles) {
    TDnCmpRow row;
    row.New = &n;
    const TDnArticle* o = newCat.Pool().Visit(n.ArtNr, [&](auto v) -> const TDnArticle* {
      if constexpr (std::is_same_v<decltype(v), QStringView>) {
        return oldCat.FindArticle(v);
      } else {
        buf.resize(size_t(v.size()));
        for (qsizetype i = 0; i < v.size(); ++i) buf[size_t(i)] = char16_t(uchar(v[i].toLatin1()));
        return oldCat.FindArticle(QStringView(buf.data(), v.size()));
      }
    });
    if (!o) {
      row.Status = TDnCmpStatus::csNew;
    } else {
      row.Old = o;
      matched[size_t(oldPos.Of(o))] = true;
      for (size_t f = 0; f < kDnCmpFields.size(); ++f) {
        const TDnCmpField& field = kDnCmpFields[f];
        bool same;
        if (field.Same) {
          same = field.Same(ctx, *o, n);
        } else if (field.Number) {
          double vo, vn;
          const bool ho = field.Number(oldCat, *o, &vo), hn = field.Number(newCat, n, &vn);
          same = SameNumbers(ho, vo, hn, vn);
        } else if (const TDnStr TDnArticle::*member = ColumnDef(field.Col).Field) {
          same = ctx.SameText(o->*member, n.*member);
        } else {
          same = CellValue(oldCat, *o, field.Col, kNumFmtInvariant, false, TLangtextMode::lmJoin) ==
                 CellValue(newCat, n, field.Col, kNumFmtInvariant, false, TLangtextMode::lmJoin);
        }
        if (!same) row.Changed |= uint32_t(1) << f;
      }
      row.Status = row.Changed ? TDnCmpStatus::csChanged : TDnCmpStatus::csUnchanged;
      if (o->HasListe && n.HasListe && o->Listenpreis != 0 && n.Listenpreis != 0) {
        ++FListCompared;
        FListPercentSum += (n.Listenpreis - o->Listenpreis) / o->Listenpreis * 100.0;
      }
    }
    FRows.push_back(row);
  }
  for (qsizetype i = 0; i < oldCat.Articles.size(); ++i) {
    if (matched[size_t(i)]) continue;
    TDnCmpRow row;
    row.Old = &oldCat.Articles[i];
    row.Status = TDnCmpStatus::csRemoved;
    FRows.push_back(row);
  }
  for (const TDnCmpRow& row : FRows) {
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
  if (row.Old)
    v.OldText = CellValue(*FOld, *row.Old, f.Col, fmt, false, TLangtextMode::lmJoin);
  if (row.New)
    v.NewText = CellValue(*FNew, *row.New, f.Col, fmt, false, TLangtextMode::lmJoin);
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
      return (row.Changed & ChangedFields) != 0;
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
  f.New = f.Removed = false;
  f.ChangedFields = FieldsOfKind(TDnCmpKind::ckPrice);
  return f;
}

bool ParseCmpOnly(QStringView list, TDnCmpFilter* filter, QString* err) {
  TDnCmpFilter f;
  f.New = f.Removed = false;
  f.ChangedFields = 0;
  for (QStringView piece : list.split(u',')) {
    const QStringView w = TrimView(piece);
    if (w.isEmpty()) continue;
    auto is = [&w](QAnyStringView key) { return QAnyStringView::compare(w, key, Qt::CaseInsensitive) == 0; };
    if (is(u"new")) {
      f.New = true;
    } else if (is(u"removed")) {
      f.Removed = true;
    } else if (is(u"changed")) {
      f.ChangedFields = 0xFFFFFFFFu;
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
