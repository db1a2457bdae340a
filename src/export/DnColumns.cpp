// SPDX-License-Identifier: MIT
// The column model: names, widths and keys of the 38 columns, cell values, columns with data.
#include <cstring>

#include "export/DnExport.h"

const std::array<const char16_t*, kDnColCount> ColLongName = {
    u"Artikelnummer",
    u"Kurztext 1",
    u"Kurztext 2",
    u"Kurztext (1+2)",
    u"Langtext",
    u"Gesamttext (nach Textkennzeichen)",
    u"Mengeneinheit",
    u"Mengeneinheit (wie geliefert)",
    u"Preiseinheit",
    u"Listenpreis",
    u"Nettopreis",
    u"Preisempfehlung (UVP)",
    u"Preishinweis",
    u"Rabattgruppe",
    u"Rabattgruppe Bezeichnung",
    u"Rabatt",
    u"Einkaufspreis (berechnet)",
    u"Hauptwarengruppe",
    u"Hauptwarengruppe Bezeichnung",
    u"Warengruppe",
    u"Warengruppe Bezeichnung",
    u"Matchcode",
    u"EAN/GTIN",
    u"Hersteller",
    u"Hersteller-Art.-Nr.",
    u"Hersteller-Typ",
    u"K\u00FCrzel Alternativ-Nr.",
    u"Alternativ-Art.-Nr.",
    u"K\u00FCrzel Referenz-Nr.",
    u"Referenz-Art.-Nr.",
    u"Katalogseite",
    u"Verpackungsmenge",
    u"Lagermerker",
    u"Kostenart",
    u"Anbindungsnummer",
    u"Bild",
    u"Langtextnummer",
    u"Textkennzeichen",
};

const std::array<const char16_t*, kDnColCount> ColShortName = {
    u"Artikelnummer",
    u"Kurztext 1",
    u"Kurztext 2",
    u"Kurztext",
    u"Langtext",
    u"Gesamttext",
    u"ME",
    u"ME geliefert",
    u"PE",
    u"Listenpreis",
    u"Nettopreis",
    u"UVP",
    u"Preishinweis",
    u"Rabattgr.",
    u"Rabattgruppe",
    u"Rabatt",
    u"EK berechnet",
    u"HWG",
    u"Hauptwarengruppe",
    u"WG",
    u"Warengruppe",
    u"Matchcode",
    u"EAN/GTIN",
    u"Hersteller",
    u"Herst.-Art.-Nr.",
    u"Herst.-Typ",
    u"K\u00FCrzel Alt.-Nr.",
    u"Alt.-Art.-Nr.",
    u"K\u00FCrzel Ref.-Nr.",
    u"Ref.-Art.-Nr.",
    u"Katalogseite",
    u"VPE",
    u"Lager",
    u"Kostenart",
    u"Anbindung",
    u"Bild",
    u"Langtextnr.",
    u"Textkz.",
};

const std::array<float, kDnColCount> ColWidth = {
    120, 260, 260, 430, 420, 420, 50,  60,  46,  96,  96,  96,  150, 76,  160, 110, 106, 56,  180,
    56,  200, 140, 120, 140, 140, 140, 90,  120, 90,  120, 80,  80,  100, 70,  100, 140, 110, 70};

const std::array<const char*, 2> ExportFileExt = {".xlsx", ".csv"};

namespace {

constexpr std::array<const char*, kDnColCount> kKeys = {
    "ArtNr",     "Kurztext1",    "Kurztext2",  "Kurztext",  "Langtext",   "Gesamttext",
    "ME",        "MECode",       "PE",         "Listenpreis", "Nettopreis", "UVP",
    "PreisHinweis", "RabGr",     "RabGrText",  "Rabatt",    "EK",         "HWG",
    "HWGText",   "WG",           "WGText",     "Matchcode", "EAN",        "Hersteller",
    "HerstArtNr", "HerstTyp",    "AltKurz",    "AltArtNr",  "RefKurz",    "RefArtNr",
    "Katalogseite", "VPE",       "Lager",      "Kostenart", "Anbindung",  "Bild",
    "LangtextNr", "Textkz"};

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

}  // namespace

std::vector<TDnCol> TDnCols::ToList() const {
  std::vector<TDnCol> out;
  for (int i = 0; i < kDnColCount; ++i)
    if (Has(TDnCol(i))) out.push_back(TDnCol(i));
  return out;
}

QString ColumnKey(TDnCol c) { return QLatin1String(kKeys[size_t(c)]); }

bool TryParseColumnKey(QStringView text, TDnCol* col) {
  // Keys are ASCII; only a-z and A-Z count as the same letter (no Kelvin sign for "K").
  QStringView t = TrimView(text);
  auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
  for (int i = 0; i < kDnColCount; ++i) {
    const char* key = kKeys[size_t(i)];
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

QString ColumnKeys(const std::vector<TDnCol>& cols) {
  QString out;
  for (TDnCol c : cols) {
    if (!out.isEmpty()) out += QLatin1Char(',');
    out += ColumnKey(c);
  }
  return out;
}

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
  const double divisor = (perUnit && a.PE > 1) ? double(a.PE) : 1.0;
  auto price = [&](bool has, double v) { return has ? FormatPrice(v / divisor, nf) : QString(); };
  switch (col) {
    case TDnCol::dcArtNr:
      return cat.Str(a.ArtNr);
    case TDnCol::dcKurztext1:
      return cat.Str(a.Kurztext1);
    case TDnCol::dcKurztext2:
      return cat.Str(a.Kurztext2);
    case TDnCol::dcKurztext:
      return cat.Kurztext(a);
    case TDnCol::dcLangtext:
      return mode == TLangtextMode::lmLineBreaks ? cat.Langtext(a)
                                                 : JoinLangtextLines(cat.Langtext(a));
    case TDnCol::dcGesamttext:
      return mode == TLangtextMode::lmLineBreaks ? cat.Gesamttext(a)
                                                 : JoinLangtextLines(cat.Gesamttext(a));
    case TDnCol::dcME:
      return cat.Einheit(a);
    case TDnCol::dcMECode:
      return cat.Str(a.ME);
    case TDnCol::dcPE:
      return perUnit ? QStringLiteral("1") : QString::number(a.PE);
    case TDnCol::dcListenpreis:
      return price(a.HasListe, a.Listenpreis);
    case TDnCol::dcNettopreis:
      return price(a.HasNetto, a.Nettopreis);
    case TDnCol::dcUVP:
      return price(a.HasUVP, a.UVP);
    case TDnCol::dcPreisHinweis:
      return cat.Str(a.PreisHinweis);
    case TDnCol::dcRabGr:
      return cat.Str(a.RabGr);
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
    case TDnCol::dcHWG:
      return cat.Str(a.HWG);
    case TDnCol::dcHWGText:
      return cat.HWGText(a);
    case TDnCol::dcWG:
      return cat.Str(a.WG);
    case TDnCol::dcWGText:
      return cat.WGText(a);
    case TDnCol::dcMatchcode:
      return cat.Str(a.Matchcode);
    case TDnCol::dcEAN:
      return cat.Str(a.EAN);
    case TDnCol::dcHersteller:
      return cat.Str(a.Hersteller);
    case TDnCol::dcHerstArtNr:
      return cat.Str(a.HerstArtNr);
    case TDnCol::dcHerstTyp:
      return cat.Str(a.HerstTyp);
    case TDnCol::dcAltKurz:
      return cat.Str(a.AltKurz);
    case TDnCol::dcAltArtNr:
      return cat.Str(a.AltArtNr);
    case TDnCol::dcRefKurz:
      return cat.Str(a.RefKurz);
    case TDnCol::dcRefArtNr:
      return cat.Str(a.RefArtNr);
    case TDnCol::dcKatalogseite:
      return cat.Str(a.Katalogseite);
    case TDnCol::dcVPE:
      return cat.Str(a.VPE);
    case TDnCol::dcLager:
      return cat.Str(a.Lager);
    case TDnCol::dcKostenart:
      return cat.Str(a.Kostenart);
    case TDnCol::dcAnbindung:
      return cat.Str(a.Anbindung);
    case TDnCol::dcBild:
      return cat.BildName(a);
    case TDnCol::dcLangtextNr:
      return cat.Str(a.LangtextKey);
    case TDnCol::dcTextkz:
      return cat.Str(a.Textkz);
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
      return (!a.LangtextKey.IsEmpty() || a.HasDLines) && !cat.Langtext(a).isEmpty();
    case TDnCol::dcGesamttext:  // the full text itself is not built for this
      return !a.LangtextKey.IsEmpty() || a.HasDLines;
    case TDnCol::dcME:  // an unknown unit comes back unchanged, a known one is never empty
      return !a.ME.IsEmpty();
    case TDnCol::dcMECode:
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
      return (a.HasListe || a.HasNetto) && cat.Einkaufspreis(a, &v);
    case TDnCol::dcHWGText:
      return !a.HWG.IsEmpty() && !cat.HWGText(a).isEmpty();
    case TDnCol::dcWGText:
      return !a.WG.IsEmpty() && !cat.WGText(a).isEmpty();
    case TDnCol::dcBild:
      return !a.BildKey.IsEmpty() && !cat.BildName(a).isEmpty();
    default:
      // Every other column shows one stored field unchanged.
      return !CellValue(cat, a, c, kNumFmtInvariant, false, TLangtextMode::lmLineBreaks)
                  .isEmpty();
  }
}

/// The stored field that a plain column shows, or null for derived columns.
const TDnStr* PlainField(const TDnArticle& a, TDnCol c) {
  switch (c) {
    case TDnCol::dcArtNr: return &a.ArtNr;
    case TDnCol::dcKurztext1: return &a.Kurztext1;
    case TDnCol::dcKurztext2: return &a.Kurztext2;
    case TDnCol::dcMECode: return nullptr;
    case TDnCol::dcPreisHinweis: return &a.PreisHinweis;
    case TDnCol::dcRabGr: return &a.RabGr;
    case TDnCol::dcHWG: return &a.HWG;
    case TDnCol::dcWG: return &a.WG;
    case TDnCol::dcMatchcode: return &a.Matchcode;
    case TDnCol::dcEAN: return &a.EAN;
    case TDnCol::dcHersteller: return &a.Hersteller;
    case TDnCol::dcHerstArtNr: return &a.HerstArtNr;
    case TDnCol::dcHerstTyp: return &a.HerstTyp;
    case TDnCol::dcAltKurz: return &a.AltKurz;
    case TDnCol::dcAltArtNr: return &a.AltArtNr;
    case TDnCol::dcRefKurz: return &a.RefKurz;
    case TDnCol::dcRefArtNr: return &a.RefArtNr;
    case TDnCol::dcKatalogseite: return &a.Katalogseite;
    case TDnCol::dcVPE: return &a.VPE;
    case TDnCol::dcLager: return &a.Lager;
    case TDnCol::dcKostenart: return &a.Kostenart;
    case TDnCol::dcAnbindung: return &a.Anbindung;
    case TDnCol::dcLangtextNr: return &a.LangtextKey;
    case TDnCol::dcTextkz: return &a.Textkz;
    default: return nullptr;
  }
}

}  // namespace

TDnCols ColumnsWithData(TDnCatalog& cat) {
  if (cat.Articles.isEmpty()) return DefaultTableCols;
  TDnCols result{TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcKurztext};
  std::vector<TDnCol> open;
  for (int i = 0; i < kDnColCount; ++i)
    if (!result.Has(TDnCol(i))) open.push_back(TDnCol(i));
  std::vector<TDnCol> still;
  for (const TDnArticle& a : cat.Articles) {
    still.clear();
    for (TDnCol c : open) {
      const TDnStr* field = PlainField(a, c);
      if (field ? !field->IsEmpty() : HasValue(cat, a, c))
        result.Include(c);
      else
        still.push_back(c);
    }
    open.swap(still);
    if (open.empty()) break;
  }
  if (result.Intersects(PriceCols)) result.Include(TDnCol::dcPE);
  return result;
}
