// SPDX-License-Identifier: MIT
// Quote and markups: command-line and settings texts, the info and detail lines.
#include "logic/DnKalkulation.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "export/DnNumbers.h"
#include "logic/uSettings.h"
#include "model/DnRecordFields.h"

namespace {

// Amounts in these lines are formatted with two decimals in German number format, as in "879,00".
QString Euro(double v) { return FormatDecimal(v, 2, 2, kNumFmtDE); }

// Trims the user's text and cuts it to 40 characters plus "…", so that a long wrong input cannot
// swamp the error message. A 50-character text shows its first 40.
QString Shown(QStringView text) {
  const QStringView t = TrimView(text);
  return t.size() > 40 ? t.first(40).toString() + QStringLiteral("\u2026") : t.toString();
}

}  // namespace

// Accepts only digits with at most one "," or "." that is neither first nor last, and at most 20
// characters after trimming. So "12,5" and "12.5" give 12.5, while "1.234,5", ",5", "5," and "-3"
// fail. No sign is accepted, so the value is never negative.
bool ParseBetrag(QStringView text, double* v) {
  const QStringView t = TrimView(text);
  if (t.isEmpty() || t.size() > 20) return false;
  int seps = 0;
  for (QChar c : t) {
    if (c == u',' || c == u'.')
      ++seps;
    else if (c < u'0' || c > u'9')
      return false;
  }
  if (seps > 1 || t.front() == u',' || t.front() == u'.' || t.back() == u',' || t.back() == u'.')
    return false;
  QString s = t.toString();
  s.replace(u',', u'.');
  bool ok = false;
  *v = s.toDouble(&ok);
  return ok && std::isfinite(*v);
}

// "d.M.yyyy" takes one- or two-digit day and month, so "1.12.2026" is written back as
// "01.12.2026". QDate rejects impossible days such as 31.02.
bool ParseDatum(QStringView text, QString* out) {
  const QDate d = QDate::fromString(TrimView(text).toString(), QStringLiteral("d.M.yyyy"));
  if (!d.isValid()) return false;
  *out = d.toString(QStringLiteral("dd.MM.yyyy"));
  return true;
}

bool ParseNotierung(QStringView text, TDnKalkulation* k, QString* error) {
  QStringView quote = TrimView(text);
  QString date;
  // The date follows the last comma when the part after it has dots: "879,50,01.12.2026".
  const qsizetype comma = quote.lastIndexOf(u',');
  // A date is split off only when the part after the last comma holds a dot. "879,50" keeps its
  // comma as the decimal separator, while "879.50,01.12.2026" splits into quote "879.50" and date
  // "01.12.2026".
  if (comma >= 0 && quote.sliced(comma + 1).contains(u'.')) {
    if (!ParseDatum(quote.sliced(comma + 1), &date)) {
      *error = QStringLiteral(
                   "Datum der Metallnotierung \u201E%1\u201C ung\u00FCltig "
                   "(erwartet TT.MM.JJJJ)")
                   .arg(Shown(quote.sliced(comma + 1)));
      return false;
    }
    // Only the amount before the date's comma is left for ParseBetrag.
    quote = quote.first(comma);
  }
  double v = 0;
  // Zero is rejected, and so is anything of 1e6 or more.
  if (!ParseBetrag(quote, &v) || v <= 0 || v >= 1e6) {
    *error = QStringLiteral(
                 "Metallnotierung \u201E%1\u201C ung\u00FCltig (erwartet \u20AC je "
                 "100 kg, z.\u00A0B. 879 oder 879,50,01.12.2026)")
                 .arg(Shown(quote));
    return false;
  }
  k->Notierung = RoundCents(v);
  // This is also assigned when empty, so a quote entered without a date drops the date of an
  // earlier quote.
  k->NotierungDatum = date;
  return true;
}

// Without "=" the default markup is set. With "=" the trimmed text before it names the group, and
// "=30" with no group fails. Values from 0 to 1000 are accepted. An insert for a group already
// present replaces its markup.
bool ParseAufschlag(QStringView text, TDnKalkulation* k, QString* error) {
  const QStringView t = TrimView(text);
  const qsizetype eq = t.indexOf(u'=');
  const QStringView group = eq < 0 ? QStringView() : TrimView(t.first(eq));
  const QStringView value = eq < 0 ? t : t.sliced(eq + 1);
  double v = 0;
  if ((eq >= 0 && group.isEmpty()) || !ParseBetrag(value, &v) || v > 1000) {
    *error = QStringLiteral(
                 "Aufschlag \u201E%1\u201C ung\u00FCltig (erwartet Prozent wie 25 "
                 "oder Rabattgruppe=Prozent wie E10=30)")
                 .arg(Shown(t));
    return false;
  }
  if (eq < 0) {
    k->HasAufschlag = true;
    k->Aufschlag = v;
  } else {
    k->GruppenAufschlag.insert(group.toString(), v);
  }
  return true;
}

QString NotierungText(const TDnKalkulation& k) {
  if (!k.HasNotierung()) return QString();
  QString out = QStringLiteral("Cu %1 \u20AC/100 kg").arg(Euro(k.Notierung));
  if (!k.NotierungDatum.isEmpty()) out += QStringLiteral(" vom ") + k.NotierungDatum;
  if (k.Bezugskosten != 0)
    out +=
        QStringLiteral(" + %1 % Bezugskosten").arg(FormatDecimal(k.Bezugskosten, 0, 2, kNumFmtDE));
  return out;
}

// A date that does not parse counts as not old. A quote 32 days before today is old, one 31 days
// before is not.
bool NotierungAlt(const TDnKalkulation& k, const QDate& today) {
  if (!k.HasNotierung() || k.NotierungDatum.isEmpty()) return false;
  const QDate d = QDate::fromString(k.NotierungDatum, QStringLiteral("dd.MM.yyyy"));
  return d.isValid() && d.daysTo(today) > 31;
}

QString MetallZeile(const TDnCatalog& cat, const TDnArticle& a) {
  QStringList parts;
  const QString unit = cat.Einheit(a);
  // A PE of 0 or 1 gives "je Stück", and a PE of 100 gives "je 100 Stück".
  const QString je = a.PE < 2 ? QStringLiteral("je ") + unit
                              : QStringLiteral("je %1 %2").arg(QString::number(a.PE), unit);
  TDnMetall m;
  if (cat.Metall(a, &m)) {
    QString line =
        QStringLiteral("Metall: %1 kg %2 %3, Basis %4 \u20AC/100 kg")
            .arg(FormatDecimal(MetallGewicht(m, a.PE), 2, 4, kNumFmtDE), m.Name, je, Euro(m.Basis));
    double z;
    if (ArtikelMetallzuschlag(cat, a, &z))
      line += QStringLiteral(" \u2013 Zuschlag bei %1 \u20AC/100 kg: %2 %3 %4")
                  .arg(Euro(WirksameNotierung(cat.Kalkulation)), Euro(z), cat.Waehrung, je);
    parts << line;
  }
  double vk;
  if (Verkaufspreis(cat, a, &vk)) {
    double pct = 0;
    // pct starts at 0, and that is what is shown if AufschlagFuer does not set it.
    AufschlagFuer(cat.Kalkulation, a.RabGr.IsEmpty() ? QString() : cat.Str(a.RabGr), &pct);
    parts << QStringLiteral("VK %1 %2 %3 (Aufschlag %4 %)")
                 .arg(Euro(vk), cat.Waehrung, je, FormatDecimal(pct, 0, 2, kNumFmtDE));
  }
  // Each part appears only when its own lookup succeeded. The parts are joined with " · ", and the
  // result is empty when neither exists.
  return parts.join(QStringLiteral("  \u00B7  "));
}

TDnCols WithKalkulation(TDnCols withData, const TDnKalkulation& k) {
  // Both computed columns are removed first, so they appear only when the current quote and
  // markups make them computable, whatever withData held.
  TDnCols out = withData;
  out.Exclude(TDnCol::dcMetallzuschlag);
  out.Exclude(TDnCol::dcVK);
  if (k.HasNotierung() && withData.Has(TDnCol::dcMetallgewicht))
    out.Include(TDnCol::dcMetallzuschlag);
  if (k.HasAnyAufschlag() && withData.Has(TDnCol::dcEK)) out.Include(TDnCol::dcVK);
  return out;
}

// Keys are sorted so the settings text does not depend on the map's order. Values use the
// invariant format with up to four decimals, so {E20: 12.5, E10: 30} gives "E10=30;E20=12.5".
QString GruppenText(const TDnKalkulation& k) {
  QStringList groups = k.GruppenAufschlag.keys();
  std::sort(groups.begin(), groups.end());
  QStringList out;
  for (const QString& g : groups)
    out << g + QLatin1Char('=') +
               FormatDecimal(k.GruppenAufschlag.value(g), 0, 4, kNumFmtInvariant);
  return out.join(u';');
}

// Uses the same ranges as the parsers, but a damaged setting is dropped silently instead of
// failing. The date is only taken together with a valid quote.
TDnKalkulation KalkulationAus(const TAppSettings& s) {
  TDnKalkulation k;
  double v;
  QString date;
  if (ParseBetrag(s.MetalQuote, &v) && v > 0 && v < 1e6) {
    k.Notierung = RoundCents(v);
    if (ParseDatum(s.MetalQuoteDate, &date)) k.NotierungDatum = date;
  }
  if (ParseBetrag(s.MetalDelivery, &v) && v <= 100) k.Bezugskosten = v;
  if (ParseBetrag(s.Markup, &v) && v <= 1000) {
    k.HasAufschlag = true;
    k.Aufschlag = v;
  }
  QString error;
  // Error texts of damaged entries are discarded. Pieces without "=" are ignored, so a bare number
  // here never sets the default markup.
  for (QStringView piece : QStringView(s.GroupMarkups).split(u';', Qt::SkipEmptyParts))
    if (piece.contains(u'=')) ParseAufschlag(piece, &k, &error);  // a damaged entry is skipped
  return k;
}

// Writes numbers in the invariant format, which ParseBetrag reads back, and empty strings for
// unset values. The date is written only together with a quote.
void KalkulationIn(TAppSettings& s, const TDnKalkulation& k) {
  auto num = [](double v) { return FormatDecimal(v, 0, 4, kNumFmtInvariant); };
  s.MetalQuote = k.HasNotierung() ? num(k.Notierung) : QString();
  s.MetalQuoteDate = k.HasNotierung() ? k.NotierungDatum : QString();
  s.MetalDelivery = k.Bezugskosten != 0 ? num(k.Bezugskosten) : QString();
  s.Markup = k.HasAufschlag ? num(k.Aufschlag) : QString();
  s.GroupMarkups = GruppenText(k);
}
