// SPDX-License-Identifier: MIT
// The column model: names, widths and keys of the 44 columns, cell values, columns with data.
#include <algorithm>
#include <cstring>
#include <system_error>

#include "export/DnExport.h"
#include "export/DnNumbers.h"
#include "infra/DnParallel.h"
#include "model/DnCatalog.h"
#include "model/DnPricing.h"
#include "model/DnRecordFields.h"

// Defines the table of export columns and the texts of their cells. Each entry of kDnColumns gives
// a key, a long name, a short name, a width, numeric and price flags, and, for a column that shows
// one stored field, a pointer to that field. Entries are looked up by TDnCol value, so their order
// must match that enum. CellValue builds a cell's text for an article, with the Staffel and
// discount helpers composing the multi-part texts. ColumnsWithData finds the columns holding data
// with the cheaper HasValue test. The key helpers convert between column lists and comma-separated
// keys.
const std::array<TDnColumnDef, kDnColCount> kDnColumns = {{
    {"ArtNr", u"Artikelnummer", u"Artikelnummer", 120, false, false, &TDnArticle::ArtNr},
    {"Kurztext1", u"Kurztext 1", u"Kurztext 1", 260, false, false, &TDnArticle::Kurztext1},
    {"Kurztext2", u"Kurztext 2", u"Kurztext 2", 260, false, false, &TDnArticle::Kurztext2},
    {"Kurztext", u"Kurztext (1+2)", u"Kurztext", 430, false, false, nullptr},
    {"Langtext", u"Langtext", u"Langtext", 420, false, false, nullptr},
    {"Gesamttext", u"Gesamttext (nach Textkennzeichen)", u"Gesamttext", 420, false, false, nullptr},
    {"ME", u"Mengeneinheit", u"ME", 50, false, false, nullptr},
    {"MECode", u"Mengeneinheit (wie geliefert)", u"ME geliefert", 60, false, false,
     &TDnArticle::ME},
    {"PE", u"Preiseinheit", u"PE", 46, true, false, nullptr},
    {"Listenpreis", u"Listenpreis", u"Listenpreis", 96, true, true, nullptr},
    {"Nettopreis", u"Nettopreis", u"Nettopreis", 96, true, true, nullptr},
    {"UVP", u"Preisempfehlung (UVP)", u"UVP", 96, true, true, nullptr},
    {"PreisHinweis", u"Preishinweis", u"Preishinweis", 150, false, false,
     &TDnArticle::PreisHinweis},
    {"RabGr", u"Rabattgruppe", u"Rabattgr.", 76, false, false, &TDnArticle::RabGr},
    {"RabGrText", u"Rabattgruppe Bezeichnung", u"Rabattgruppe", 160, false, false, nullptr},
    {"Rabatt", u"Rabatt", u"Rabatt", 110, true, false, nullptr},
    {"EK", u"Einkaufspreis (berechnet)", u"EK berechnet", 106, true, true, nullptr},
    {"HWG", u"Hauptwarengruppe", u"HWG", 56, false, false, &TDnArticle::HWG},
    {"HWGText", u"Hauptwarengruppe Bezeichnung", u"Hauptwarengruppe", 180, false, false, nullptr},
    {"WG", u"Warengruppe", u"WG", 56, false, false, &TDnArticle::WG},
    {"WGText", u"Warengruppe Bezeichnung", u"Warengruppe", 200, false, false, nullptr},
    {"Matchcode", u"Matchcode", u"Matchcode", 140, false, false, &TDnArticle::Matchcode},
    {"EAN", u"EAN/GTIN", u"EAN/GTIN", 120, false, false, &TDnArticle::EAN},
    {"Hersteller", u"Hersteller", u"Hersteller", 140, false, false, &TDnArticle::Hersteller},
    {"HerstArtNr", u"Hersteller-Art.-Nr.", u"Herst.-Art.-Nr.", 140, false, false,
     &TDnArticle::HerstArtNr},
    {"HerstTyp", u"Hersteller-Typ", u"Herst.-Typ", 140, false, false, &TDnArticle::HerstTyp},
    {"AltKurz", u"K\u00FCrzel Alternativ-Nr.", u"K\u00FCrzel Alt.-Nr.", 90, false, false,
     &TDnArticle::AltKurz},
    {"AltArtNr", u"Alternativ-Art.-Nr.", u"Alt.-Art.-Nr.", 120, false, false,
     &TDnArticle::AltArtNr},
    {"RefKurz", u"K\u00FCrzel Referenz-Nr.", u"K\u00FCrzel Ref.-Nr.", 90, false, false,
     &TDnArticle::RefKurz},
    {"RefArtNr", u"Referenz-Art.-Nr.", u"Ref.-Art.-Nr.", 120, false, false, &TDnArticle::RefArtNr},
    {"Katalogseite", u"Katalogseite", u"Katalogseite", 80, false, false, &TDnArticle::Katalogseite},
    {"VPE", u"Verpackungsmenge", u"VPE", 80, false, false, &TDnArticle::VPE},
    {"Lager", u"Lagermerker", u"Lager", 100, false, false, &TDnArticle::Lager},
    {"Kostenart", u"Kostenart", u"Kostenart", 70, false, false, &TDnArticle::Kostenart},
    {"Anbindung", u"Anbindungsnummer", u"Anbindung", 100, false, false, &TDnArticle::Anbindung},
    {"Bild", u"Bild", u"Bild", 140, false, false, nullptr},
    {"LangtextNr", u"Langtextnummer", u"Langtextnr.", 110, false, false, &TDnArticle::LangtextKey},
    {"Textkz", u"Textkennzeichen", u"Textkz.", 70, false, false, &TDnArticle::Textkz},
    {"Staffelpreise", u"Staffelpreise", u"Staffelpreise", 260, false, false, nullptr},
    {"ZuAbschlag", u"Zu-/Abschl\u00E4ge", u"Zu-/Abschl.", 220, false, false, nullptr},
    {"Metallgewicht", u"Metallgewicht (kg)", u"Metall kg", 80, true, true, nullptr},
    {"Metallbasis", u"Metallbasis (\u20AC/100 kg)", u"Metallbasis", 90, true, false, nullptr},
    {"Metallzuschlag", u"Metallzuschlag", u"Metallzuschl.", 96, true, true, nullptr},
    {"VK", u"Verkaufspreis (VK)", u"VK", 96, true, true, nullptr},
}};

// Collects every column whose given bool member of its definition is true, using a pointer to that
// member.
TDnCols ColumnsWhere(bool TDnColumnDef::*flag) {
  TDnCols out;
  for (int i = 0; i < kDnColCount; ++i)
    if (kDnColumns[size_t(i)].*flag) out.Include(TDnCol(i));
  return out;
}

// These sets are built during static initialisation from kDnColumns, which works because
// kDnColumns is defined earlier in this file.
const TDnCols NumericCols = ColumnsWhere(&TDnColumnDef::Numeric);
const TDnCols PriceCols = ColumnsWhere(&TDnColumnDef::Price);

const std::array<const char*, 2> ExportFileExt = {".xlsx", ".csv"};

namespace {

// Gives the same text as TDnCellBytes::PutDiscounts: entries joined by " / ", with entries of an
// unknown Kz adding nothing.
QString DiscountText(const std::vector<TDnRabatt>& list, const TDnNumFmt& fmt) {
  QString out;
  for (const TDnRabatt& r : list) {
    if (!out.isEmpty()) out += QStringLiteral(" / ");
    if (r.Kz == 1)
      out += FormatDecimal(r.Wert, 2, 2, fmt) + QStringLiteral(" %");
    else if (r.Kz == 2)
      out += QStringLiteral("x ") + FormatDecimal(r.Wert, 3, 3, fmt);
    else if (r.Kz == 3)
      out += QLatin1Char('+') + FormatDecimal(r.Wert, 2, 2, fmt) + QStringLiteral(" %");
  }
  return out;
}

const QString kStepSep = QStringLiteral(" \u00B7 ");

/// A Staffel's value converted from its own price unit to the article's, or to 1 per unit.
double StepPrice(const TDnStaffel& s, int articlePE, bool perUnit) {
  // A Staffel value of 12.00 for its own PE 100 becomes 1.20 for an article with PE 10, or 0.12
  // per unit. A PE below 1 on either side counts as 1.
  const double per = perUnit ? 1.0 : double(std::max(articlePE, 1));
  return s.Wert / double(std::max(s.PE, 1)) * per;
}

/// The format of quantities inside a Staffel cell: \a fmt, and where it has no thousands
/// separator (the files) the one that goes with its decimal separator, so that a file reads
/// "ab 1.800 m²" as the table does (with a decimal point "ab 1,800 m²").
TDnNumFmt QuantityFmt(const TDnNumFmt& fmt) {
  if (!fmt.Thousands.isNull()) return fmt;
  // A comma as decimal sign gets a point for grouping, and any other decimal sign gets a comma.
  return TDnNumFmt{fmt.Decimal, fmt.Decimal == u',' ? u'.' : u','};
}

}  // namespace

QString StaffelMengeText(const TDnStaffel& s, const QString& unit, const TDnNumFmt& fmt) {
  const QString suffix = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
  // Ab takes precedence over Bis. With neither set the range is empty, and callers then add no
  // colon or blank.
  if (s.Ab > 0) return QStringLiteral("ab ") + FormatDecimal(s.Ab, 0, 3, fmt) + suffix;
  if (s.Bis > 0) return QStringLiteral("bis ") + FormatDecimal(s.Bis, 0, 3, fmt) + suffix;
  return QString();
}

QString StaffelpreisText(const std::vector<TDnStaffel>& staffeln, const QString& unit,
                         int articlePE, const TDnNumFmt& fmt, bool perUnit) {
  // Prices inside a Staffel cell never get grouping; only the quantities use the grouped format.
  const TDnNumFmt nf{fmt.Decimal, QChar()};
  const TDnNumFmt qf = QuantityFmt(fmt);
  QString out;
  for (const TDnStaffel& s : staffeln) {
    // Only Art 1 steps are prices; Art 2 and 3 belong to the Zu-/Abschlag column.
    if (s.Art != 1) continue;
    if (!out.isEmpty()) out += kStepSep;
    const QString range = StaffelMengeText(s, unit, qf);
    if (!range.isEmpty()) out += range + QStringLiteral(": ");
    out += FormatPrice(StepPrice(s, articlePE, perUnit), nf);
  }
  return out;
}

QString ZuAbschlagText(const std::vector<TDnStaffel>& staffeln, const QString& unit, int articlePE,
                       const QString& currency, const TDnNumFmt& fmt, bool perUnit) {
  const TDnNumFmt nf{fmt.Decimal, QChar()};
  const TDnNumFmt qf = QuantityFmt(fmt);
  QString out;
  for (const TDnStaffel& s : staffeln) {
    if (s.Art != 2 && s.Art != 3) continue;
    if (!out.isEmpty()) out += kStepSep;
    // An Abschlag uses the Unicode minus sign U+2212 rather than a hyphen.
    out += s.Abschlag ? QStringLiteral("\u2212") : QStringLiteral("+");
    // Art 3 gives a percentage with two decimals; Art 2 gives an amount converted to the article's
    // price unit and followed by the catalog's currency.
    if (s.Art == 3)
      out += FormatDecimal(s.Wert, 2, 2, nf) + QStringLiteral(" %");
    else
      out += FormatPrice(StepPrice(s, articlePE, perUnit), nf) + QLatin1Char(' ') + currency;
    // Basis 2 means the net price; any other Basis reads as the list price.
    out += s.Basis == 2 ? QStringLiteral(" auf Nettopreis") : QStringLiteral(" auf Listenpreis");
    const QString range = StaffelMengeText(s, unit, qf);
    if (!range.isEmpty()) out += QLatin1Char(' ') + range;
  }
  return out;
}

std::vector<TDnCol> TDnCols::ToList() const {
  std::vector<TDnCol> out;
  for (int i = 0; i < kDnColCount; ++i)
    if (Has(TDnCol(i))) out.push_back(TDnCol(i));
  return out;
}

QString ColumnKey(TDnCol c) { return QLatin1String(ColumnDef(c).Key); }

// The match ignores case: after trimming, " ean " matches "EAN". The first key of equal length
// whose letters all match wins.
bool TryParseColumnKey(QStringView text, TDnCol* col) {
  // Keys are ASCII; only a-z and A-Z count as the same letter (no Kelvin sign for "K").
  QStringView t = TrimView(text);
  auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
  for (int i = 0; i < kDnColCount; ++i) {
    const char* key = kDnColumns[size_t(i)].Key;
    if (qsizetype(std::strlen(key)) != t.size()) continue;
    bool same = true;
    for (qsizetype k = 0; k < t.size() && same; ++k)
      same = fold(t[k].unicode()) == fold(char16_t(key[k]));
    if (same) {
      *col = TDnCol(i);
      return true;
    }
  }
  return false;
}

// Joins keys with commas and no blanks, so ParseColumnKeys reads the result back to the same list.
QString ColumnKeys(const std::vector<TDnCol>& cols) {
  QString out;
  for (TDnCol c : cols) {
    if (!out.isEmpty()) out += QLatin1Char(',');
    out += ColumnKey(c);
  }
  return out;
}

// Unknown pieces are skipped without notice, and repeated keys stay repeated.
std::vector<TDnCol> ParseColumnKeys(QStringView text) {
  std::vector<TDnCol> out;
  for (QStringView piece : text.split(u',')) {
    TDnCol c;
    if (TryParseColumnKey(piece, &c)) out.push_back(c);
  }
  return out;
}

QString CellValue(TDnCatalog& cat, const TDnArticle& a, TDnCol col, const TDnNumFmt& fmt,
                  bool perUnit, TLangtextMode mode) {
  // Prices and discounts never get a thousands separator, whatever the caller's settings.
  const TDnNumFmt nf{fmt.Decimal, QChar()};
  // Per-unit output divides prices by PE only when PE is above 1, matching TDnCellBytes.
  const double divisor = (perUnit && a.PE > 1) ? double(a.PE) : 1.0;
  auto price = [&](bool has, double v) { return has ? FormatPrice(v / divisor, nf) : QString(); };
  // Every stored-field column, including MECode's raw unit, returns the pool's text unchanged.
  if (const TDnStr TDnArticle::*field = ColumnDef(col).Field) return cat.Str(a.*field);
  switch (col) {
    case TDnCol::dcKurztext:
      return cat.Kurztext(a);
    case TDnCol::dcLangtext:
      // lmLineBreaks keeps the line breaks; any other mode joins the lines through
      // JoinLangtextLines.
      return mode == TLangtextMode::lmLineBreaks ? cat.Langtext(a)
                                                 : JoinLangtextLines(cat.Langtext(a));
    case TDnCol::dcGesamttext:
      return mode == TLangtextMode::lmLineBreaks ? cat.Gesamttext(a)
                                                 : JoinLangtextLines(cat.Gesamttext(a));
    case TDnCol::dcME:
      return cat.Einheit(a);
    case TDnCol::dcPE:
      // In per-unit output the prices are per 1, so the price unit shows as "1".
      return perUnit ? QStringLiteral("1") : QString::number(a.PE);
    case TDnCol::dcListenpreis:
      return price(a.HasListe, a.Listenpreis);
    case TDnCol::dcNettopreis:
      return price(a.HasNetto, a.Nettopreis);
    case TDnCol::dcUVP:
      return price(a.HasUVP, a.UVP);
    case TDnCol::dcRabGrText: {
      TDnRabatt r;
      return cat.FindRabatt(a, &r) ? r.Text : QString();
    }
    case TDnCol::dcRabatt:
      return DiscountText(cat.Rabatte(a), nf);
    case TDnCol::dcEK: {
      double v;
      return cat.Einkaufspreis(a, &v) ? FormatPrice(v / divisor, nf) : QString();
    }
    case TDnCol::dcHWGText:
      return cat.HWGText(a);
    case TDnCol::dcWGText:
      return cat.WGText(a);
    case TDnCol::dcBild:
      return cat.BildName(a);
    case TDnCol::dcStaffelpreise:
      return a.StCount == 0 ? QString()
                            : StaffelpreisText(cat.Staffeln(a), cat.Einheit(a), a.PE, fmt, perUnit);
    case TDnCol::dcZuAbschlag:
      return a.StCount == 0 ? QString()
                            : ZuAbschlagText(cat.Staffeln(a), cat.Einheit(a), a.PE, cat.Waehrung,
                                             fmt, perUnit);
    case TDnCol::dcMetallgewicht:
    case TDnCol::dcMetallbasis: {
      TDnMetall m;
      if (!cat.Metall(a, &m)) return QString();
      // The Metallbasis is shown with two decimals and is not divided by PE; the weight comes from
      // MetallGewicht for the article's PE and is then divided.
      return col == TDnCol::dcMetallbasis ? FormatDecimal(m.Basis, 2, 2, nf)
                                          : FormatPrice(MetallGewicht(m, a.PE) / divisor, nf);
    }
    case TDnCol::dcMetallzuschlag: {
      double v;
      return ArtikelMetallzuschlag(cat, a, &v) ? FormatPrice(v / divisor, nf) : QString();
    }
    case TDnCol::dcVK: {
      double v;
      return Verkaufspreis(cat, a, &v) ? FormatPrice(v / divisor, nf) : QString();
    }
    default:
      break;  // a stored field, answered from the table above
  }
  return QString();
}

namespace {

/// Whether CellValue would give a non-empty text for \a c, without building the text.
bool HasValue(TDnCatalog& cat, const TDnArticle& a, TDnCol c) {
  TDnRabatt r;
  double v;
  switch (c) {
    case TDnCol::dcKurztext:
      return !a.Kurztext1.IsEmpty() || !a.Kurztext2.IsEmpty();
    case TDnCol::dcLangtext:
      // The stored key and the D lines are checked first, so the Langtext is built only when the
      // article could have one.
      return (!a.LangtextKey.IsEmpty() || a.HasDLines) && !cat.Langtext(a).isEmpty();
    case TDnCol::dcGesamttext:  // the Gesamttext itself is not built for this
      return !a.LangtextKey.IsEmpty() || a.HasDLines;
    case TDnCol::dcME:  // an unknown unit comes back unchanged, a known one is never empty
      return !a.ME.IsEmpty();
    case TDnCol::dcMECode:
      // The delivered unit code counts only where the displayed unit name differs from it.
      return cat.Einheit(a) != cat.Str(a.ME);
    case TDnCol::dcPE:
      return true;
    case TDnCol::dcListenpreis:
      return a.HasListe;
    case TDnCol::dcNettopreis:
      return a.HasNetto;
    case TDnCol::dcUVP:
      return a.HasUVP;
    case TDnCol::dcRabGrText:
      return !a.RabGr.IsEmpty() && cat.FindRabatt(a, &r) && !r.Text.isEmpty();
    case TDnCol::dcRabatt:
      return a.RabCount > 0 || (!a.RabGr.IsEmpty() && cat.FindRabatt(a, &r));
    case TDnCol::dcEK:
      // A purchase price needs a list or net price before Einkaufspreis is even asked.
      return (a.HasListe || a.HasNetto) && cat.Einkaufspreis(a, &v);
    case TDnCol::dcHWGText:
      return !a.HWG.IsEmpty() && !cat.HWGText(a).isEmpty();
    case TDnCol::dcWGText:
      return !a.WG.IsEmpty() && !cat.WGText(a).isEmpty();
    case TDnCol::dcBild:
      return !a.BildKey.IsEmpty() && !cat.BildName(a).isEmpty();
    case TDnCol::dcStaffelpreise:
      return cat.HasStaffeln(a, false);
    case TDnCol::dcZuAbschlag:
      return cat.HasStaffeln(a, true);
    case TDnCol::dcMetallgewicht:
    case TDnCol::dcMetallbasis:
      return a.HasMetall;
    case TDnCol::dcMetallzuschlag:
      // HasMetall is checked first so that the surcharge is computed only for articles with metal
      // data.
      return a.HasMetall && ArtikelMetallzuschlag(cat, a, &v);
    case TDnCol::dcVK:
      return Verkaufspreis(cat, a, &v);
    default:
      // Every other column shows one stored field unchanged.
      return !CellValue(cat, a, c, kNumFmtInvariant, false, TLangtextMode::lmLineBreaks).isEmpty();
  }
}

}  // namespace

TDnCols ColumnsWithData(TDnCatalog& cat) {
  // A catalog without articles gets the default table columns. Otherwise the article number,
  // Kurztext 1 and the joined Kurztext are always included.
  if (cat.Articles.isEmpty()) return DefaultTableCols;
  TDnCols result{TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcKurztext};
  std::vector<TDnCol> open;
  for (int i = 0; i < kDnColCount; ++i)
    if (!result.Has(TDnCol(i))) open.push_back(TDnCol(i));
  // Looks at the articles [from, to) for the columns still \a open, until none is left; those
  // found go into \a found.
  auto scan = [&cat](qsizetype from, qsizetype to, std::vector<TDnCol>& open, TDnCols& found) {
    std::vector<TDnCol> still;
    // The scan stops as soon as every open column has been found somewhere.
    for (qsizetype i = from; i < to && !open.empty(); ++i) {
      const TDnArticle& a = cat.Articles[i];
      still.clear();
      for (TDnCol c : open) {
        // The unit code counts only where it differs from the unit's display name.
        const TDnStr TDnArticle::*field = c == TDnCol::dcMECode ? nullptr : ColumnDef(c).Field;
        // Stored fields are tested for emptiness directly. MECode's field is set aside so its
        // check goes through HasValue.
        if (field ? !(a.*field).IsEmpty() : HasValue(cat, a, c))
          found.Include(c);
        else
          still.push_back(c);
      }
      // After each article, open keeps only the columns still without data, so later articles test
      // fewer columns.
      open.swap(still);
    }
  };
  // Most columns show up among the first articles. The long text's check may build the text
  // and keep it in the catalog, which one thread at a time may do: once that column is settled,
  // the rest of a long catalog is looked at in two halves at once.
  constexpr qsizetype kStep = 4096, kHalvesFrom = qsizetype(1) << 16;
  // With 200000 articles and the Langtext settled in the first step, the first loop ends at 4096.
  // The remaining 195904 articles are at least kHalvesFrom, so they split at 102048.
  const qsizetype n = cat.Articles.size();
  qsizetype at = 0;
  auto langtextOpen = [&open] {
    return std::find(open.begin(), open.end(), TDnCol::dcLangtext) != open.end();
  };
  do {
    const qsizetype to = std::min(n, at + kStep);
    scan(at, to, open, result);
    at = to;
  } while (at < n && !open.empty() && langtextOpen());
  bool halves = false;
  if (!open.empty() && n - at >= kHalvesFrom) {
    const qsizetype mid = at + (n - at) / 2;
    // Each half works on its own open list and found set: part 0 writes open and result, and part
    // 1 writes open2 and found2. The two are merged only after DnSplitRange returns.
    std::vector<TDnCol> open2 = open;
    TDnCols found2;
    try {
      DnSplitRange(2, 2, [&](qsizetype part, qsizetype, int) {
        if (part == 0)
          scan(at, mid, open, result);
        else
          scan(mid, n, open2, found2);
      });
      for (TDnCol c : found2.ToList()) result.Include(c);
      halves = true;
    } catch (const std::system_error&) {
      // no second thread to be had: one pass below
    }
  }
  // Without the two halves, whatever articles remain are scanned on this thread with the current
  // open list.
  if (!halves) scan(at, n, open, result);
  // The price unit is included whenever any price column has data, since the prices are stated per
  // that unit.
  if (result.Intersects(PriceCols)) result.Include(TDnCol::dcPE);
  return result;
}
