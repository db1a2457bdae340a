// SPDX-License-Identifier: MIT
#include "logic/DnDetailTexts.h"

#include <QLocale>
#include <QStringList>
#include <system_error>

#include "export/DnColumns.h"
#include "export/DnNumbers.h"
#include "infra/DnParallel.h"
#include "logic/DnKalkulation.h"
#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

QString GroupedCount(qint64 n) { return QLocale(QLocale::German).toString(n); }

// Only exactly 1 takes the singular, so 0 reads "0 Preise" and 2 reads "2 Preise".
QString CountText(qint64 n, const QString& one, const QString& many) {
  return GroupedCount(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// Escaping twice doubles again: "A&B" becomes "A&&B", and escaping that gives "A&&&&B"; each text
// is escaped once only.
QString EscapeAmp(const QString& s) {
  QString out = s;
  out.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return out;
}

// Pairs are replaced left to right: "A&&&&B" gives "A&&B", and the odd "&" in "A&&&B" stays,
// giving "A&&B".
QString LabelText(const QString& escaped) {
  QString s = escaped;
  return s.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

qsizetype CountWithLangtext(const TDnCatalog& cat) {
  const qsizetype count = cat.Articles.size();
  // A long catalog is counted in two halves at once.
  qsizetype parts[2] = {0, 0};
  // Each part writes only its own slot of parts, so no lock is needed; the result adds the two
  // slots.
  auto countPart = [&cat, &parts](qsizetype from, qsizetype to, int part) {
    qsizetype n = 0;
    for (qsizetype i = from; i < to; ++i) {
      const TDnArticle& a = cat.Articles[i];
      if (!a.LangtextKey.IsEmpty() || a.HasDLines) ++n;
    }
    parts[part] = n;
  };
  try {
    DnSplitRange(count, DnPartsFor(count, qsizetype(1) << 16), countPart);
  } catch (const std::system_error&) {
    // Here the whole range is counted into slot 0.
    countPart(0, count, 0);  // no second thread to be had
  }
  return parts[0] + parts[1];
}

// A supplier or date made only of blanks counts as missing, but a kept supplier is added
// untrimmed.
QString InfoLine(const TDnCatalog& cat) {
  // Joined, not filled in with arg(): a "%1" inside a supplier's text must stay as it is.
  QStringList parts{cat.FormatName()};
  if (!TrimView(cat.Lieferant).isEmpty()) parts << cat.Lieferant;
  if (!TrimView(cat.Datum).isEmpty()) parts << QStringLiteral("Stand ") + cat.Datum;
  parts << GroupedCount(cat.Articles.size()) + QStringLiteral(" Artikel, ") +
               GroupedCount(CountWithLangtext(cat)) + QStringLiteral(" mit Langtext, ") +
               CountText(cat.CountWG(), QStringLiteral("Warengruppe"),
                         QStringLiteral("Warengruppen")) +
               QStringLiteral(", ") +
               CountText(cat.CountRabatt(), QStringLiteral("Rabattgruppe"),
                         QStringLiteral("Rabattgruppen"));
  // The price and repair counts below are added after the join with ", ", so they extend the last
  // part instead of getting their own " · " separator: CntPreise 1 adds ", 1 Preis aus
  // Preispflege".
  QString s = parts.join(QStringLiteral("  \u00B7  "));
  if (cat.CntPreise > 0)
    s += QStringLiteral(", ") +
         CountText(cat.CntPreise, QStringLiteral("Preis"), QStringLiteral("Preise")) +
         QStringLiteral(" aus Preispflege");
  if (cat.CntRepaired > 0)
    s += QStringLiteral(", ") +
         CountText(cat.CntRepaired, QStringLiteral("defekter Satz"),
                   QStringLiteral("defekte S\u00E4tze")) +
         QStringLiteral(" repariert");
  return s;
}

namespace {

/// "ab 45 bis 899 m²", "ab 1.800 m²", "bis 44 m²" or "".
QString DetailRange(const TDnStaffel& s, const QString& unit) {
  // A range needs both bounds above 0: Ab 45, Bis 899 and unit "m²" give "ab 45 bis 899 m²". A
  // one-sided range is left to StaffelMengeText.
  if (s.Ab > 0 && s.Bis > 0) {
    QString out = QStringLiteral("ab ") + FormatDecimal(s.Ab, 0, 3, kNumFmtDE) +
                  QStringLiteral(" bis ") + FormatDecimal(s.Bis, 0, 3, kNumFmtDE);
    return unit.isEmpty() ? out : out + QLatin1Char(' ') + unit;
  }
  return StaffelMengeText(s, unit, kNumFmtDE);
}

/// One line per Staffel of \a a for the detail pane, prices per the article's price unit with
/// \a suffix (" je m²"), each with its difference to the price it is based on.
QStringList StaffelLines(TDnCatalog& cat, const TDnArticle& a, const QString& unit,
                         const QString& suffix) {
  QStringList lines;
  // Without Staffeln, cat.Staffeln is not even asked.
  if (a.StCount == 0) return lines;
  const std::vector<TDnStaffel> staffeln = cat.Staffeln(a);
  const QString minus = QStringLiteral("\u2212");
  auto percent = [&](double p, int decimals) {
    return (p < 0 ? minus : QStringLiteral("+")) +
           FormatDecimal(std::fabs(p), decimals, decimals, kNumFmtDE) + QStringLiteral(" %");
  };
  for (const TDnStaffel& s : staffeln) {
    // The check comes before a line is added, so exactly 12 Staffeln are all listed; 15 give 12
    // lines and "… 3 weitere Staffeln".
    if (lines.size() == kDetailMaxStaffeln) {
      lines << QStringLiteral("\u2026 %1 weitere Staffeln")
                   .arg(staffeln.size() - size_t(lines.size()));
      break;
    }
    // Basis 2 is based on the net price, or the purchase price when there is none; otherwise the
    // list price. base stays 0 when neither exists, and every percentage below is only written for
    // base > 0, which keeps it from dividing by zero.
    double base = 0;
    if (s.Basis == 2) {
      if (a.HasNetto)
        base = a.Nettopreis;
      else if (!cat.Einkaufspreis(a, &base))
        base = 0;
    } else if (a.HasListe) {
      base = a.Listenpreis;
    }
    const QString baseName =
        s.Basis == 2 ? QStringLiteral("Nettopreis") : QStringLiteral("Listenpreis");
    // The Staffel value is scaled from its own price unit to the article's: Wert 50 per PE 100
    // with article PE 1 gives 0.5. max(…, 1) treats a PE of 0 as 1.
    const double price = s.Wert / double(std::max(s.PE, 1)) * double(std::max(a.PE, 1));
    const QString range = DetailRange(s, unit);
    QString line;
    // Art 1 is an absolute price compared with its base: price 9 on a list price of 10 gives 9 /
    // 10 * 100 - 100 = -10, shown as "(−10,0 % zum Listenpreis)".
    if (s.Art == 1) {
      line = QStringLiteral("Staffelpreis");
      if (!range.isEmpty()) line += QLatin1Char(' ') + range;
      line += QStringLiteral(": ") + FormatPrice(price, kNumFmtDE) + QLatin1Char(' ') +
              cat.Waehrung + suffix;
      if (base > 0)
        line += QStringLiteral(" (%1 zum %2)").arg(percent(price / base * 100 - 100, 1), baseName);
    } else {
      line = s.Abschlag ? QStringLiteral("Abschlag") : QStringLiteral("Zuschlag");
      if (!range.isEmpty()) line += QLatin1Char(' ') + range;
      const double signedValue = s.Abschlag ? -s.Wert : s.Wert;
      // Art 3 shows Wert as a percentage with 2 decimals: an Abschlag of 5 reads "−5,00 % auf
      // Listenpreis". Other kinds show an amount, with its share of the base: an Abschlag of 1 on
      // 20 gives "(−5,0 %)".
      if (s.Art == 3) {
        line += QStringLiteral(": ") + percent(signedValue, 2) + QStringLiteral(" auf ") + baseName;
      } else {
        line += QStringLiteral(": ") + (s.Abschlag ? minus : QStringLiteral("+")) +
                FormatPrice(price, kNumFmtDE) + QLatin1Char(' ') + cat.Waehrung + suffix +
                QStringLiteral(" auf ") + baseName;
        if (base > 0)
          line +=
              QStringLiteral(" (%1)").arg(percent((s.Abschlag ? -price : price) / base * 100, 1));
      }
    }
    lines << line;
  }
  return lines;
}

}  // namespace

TDnDetailTexts DetailTexts(TDnCatalog& cat, const TDnArticle* pa) {
  TDnDetailTexts d;
  if (!pa) return d;
  const TDnArticle& a = *pa;
  // Head, Info, Staffeln and Metall go to labels and get "&" doubled; the memo is left unescaped.
  d.Head = EscapeAmp(cat.Str(a.ArtNr) + QStringLiteral("  \u2013  ") + cat.Kurztext(a));

  const QString unit = cat.Einheit(a);
  // PE below 2 gives " je m²", PE 100 gives " je 100 m²"; the Staffel lines reuse this suffix.
  const QString suffix =
      a.PE < 2 ? QStringLiteral(" je ") + unit : QStringLiteral(" je %1 %2").arg(a.PE).arg(unit);
  auto priceText = [](double v) { return FormatDecimal(v, 2, 2, kNumFmtDE); };
  QStringList parts;
  auto pricePart = [&](const char16_t* label, double v) {
    parts << QString::fromUtf16(label) + priceText(v) + QLatin1Char(' ') + cat.Waehrung + suffix;
  };
  if (a.HasListe) pricePart(u"Listenpreis ", a.Listenpreis);
  if (a.HasNetto) pricePart(u"Nettopreis ", a.Nettopreis);
  if (a.HasUVP) pricePart(u"UVP ", a.UVP);
  if (!a.PreisHinweis.IsEmpty()) parts << cat.Str(a.PreisHinweis);
  auto discountText = [&] {
    return CellValue(cat, a, TDnCol::dcRabatt, kNumFmtDE, false, TLangtextMode::lmLineBreaks);
  };
  TDnRabatt r;
  // The article's own discount wins over its group's. A group named but not in the discount file
  // is still listed, with the reason.
  if (a.RabCount > 0)
    parts << QStringLiteral("Artikelrabatt ") + discountText();
  else if (cat.FindRabatt(a, &r))
    parts << QStringLiteral("Rabattgruppe ") + cat.Str(a.RabGr) + QStringLiteral(" (") +
                 discountText() + QLatin1Char(')');
  else if (!a.RabGr.IsEmpty())
    // Without the group's discount there is no purchase price either: say why.
    parts << QStringLiteral("Rabattgruppe ") + cat.Str(a.RabGr) +
                 QStringLiteral(" \u2013 nicht in der Rabattdatei");
  double ek;
  // ek is read only when Einkaufspreis returns true, and the EK line has no unit suffix.
  if (cat.Einkaufspreis(a, &ek))
    parts << QStringLiteral("EK ") + priceText(ek) + QLatin1Char(' ') + cat.Waehrung;
  // The WG text is preferred, falling back to the HWG text; trimming keeps a missing HWG from
  // leaving a leading blank.
  if (!a.WG.IsEmpty() || !a.HWG.IsEmpty()) {
    QString group = cat.WGText(a);
    if (group.isEmpty()) group = cat.HWGText(a);
    QString p = QStringLiteral("Warengruppe ") +
                TrimView(cat.Str(a.HWG) + QLatin1Char(' ') + cat.Str(a.WG)).toString();
    if (!group.isEmpty()) p += QLatin1Char(' ') + group;
    parts << p;
  }
  if (!a.EAN.IsEmpty()) parts << QStringLiteral("EAN ") + cat.Str(a.EAN);
  QString maker = cat.Str(a.Hersteller) + QLatin1Char(' ') + cat.Str(a.HerstArtNr);
  if (!a.HerstTyp.IsEmpty()) maker += QStringLiteral(" (") + cat.Str(a.HerstTyp) + QLatin1Char(')');
  // Trimming means empty maker fields leave no stray blanks, and no part at all when all are
  // empty.
  maker = TrimView(maker).toString();
  if (!maker.isEmpty()) parts << QStringLiteral("Hersteller ") + maker;
  const QString bild = cat.BildName(a);
  if (!bild.isEmpty()) parts << QStringLiteral("Bild ") + bild;
  d.Info = EscapeAmp(parts.join(QStringLiteral("  \u00B7  ")));
  d.Staffeln = EscapeAmp(StaffelLines(cat, a, unit, suffix).join(QLatin1Char('\n')));
  d.Metall = EscapeAmp(MetallZeile(cat, a));

  const QString lang = cat.Langtext(a);
  if (lang.isEmpty()) {
    d.Memo = QStringLiteral("(kein Langtext)");
  } else {
    d.Memo = lang;
    // LF becomes CR LF for the memo; a missing Langtext shows "(kein Langtext)" instead.
    d.Memo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  }
  return d;
}

QString CaptionLine(const TDnCatalog& cat) {
  QString name = TrimView(cat.Lieferant).toString();
  // Without a supplier the first source's name is used; with no sources, or an empty name, the
  // caption is "Tessaro" alone.
  if (name.isEmpty() && !cat.Sources.isEmpty()) name = cat.Sources.first().Name;
  if (name.isEmpty()) return QStringLiteral("Tessaro");
  return QStringLiteral("Tessaro \u2013 ") + name;
}
