// SPDX-License-Identifier: MIT
// Query operations of a loaded catalog: long text, full text, unit, discounts, purchase price,
// group and picture names.
#include <algorithm>
#include <cmath>

#include "model/DatanormModel.h"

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
  // Counting off: the full text never changes the catalog.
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
