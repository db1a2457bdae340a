// SPDX-License-Identifier: MIT
// Metal surcharges and selling prices: pure arithmetic on the catalog's metal data.
#include "model/DnPricing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "model/DnCatalog.h"

namespace {

const QString kKupfer = QStringLiteral("Kupfer");

}  // namespace

namespace {

struct TMetallName {
  const char16_t* Code;
  const char16_t* Name;
};
constexpr TMetallName kNames[] = {{u"CU", u"Kupfer"}, {u"AL", u"Aluminium"}, {u"MS", u"Messing"},
                                  {u"AG", u"Silber"}, {u"AU", u"Gold"},      {u"PB", u"Blei"},
                                  {u"SN", u"Zinn"},   {u"ZN", u"Zink"},      {u"NI", u"Nickel"}};

}  // namespace

QString MetallCode(QStringView name) {
  for (const TMetallName& n : kNames)
    if (name == QStringView(n.Name)) return QString::fromUtf16(n.Code);
  return name.toString();
}

QString MetallName(QStringView code) {
  if (code.isEmpty()) return kKupfer;
  for (const TMetallName& n : kNames)
    if (code.compare(QStringView(n.Code), Qt::CaseInsensitive) == 0)
      return QString::fromUtf16(n.Name);
  return code.toString();
}

double RoundCents(double v) {
  if (!std::isfinite(v)) return v;
  // The shortest text that reads back as v decides, so that 12.725 (stored a little below)
  // rounds up as it is written.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf - 1, std::abs(v), std::chars_format::fixed);
  *r.ptr = 0;
  const char* dot = std::strchr(buf, '.');
  double whole = 0;
  std::from_chars(buf, dot ? dot : r.ptr, whole);
  int cents = 0;
  if (dot) {
    const char* d = dot + 1;
    for (int i = 0; i < 2; ++i) cents = cents * 10 + (*d ? *d++ - '0' : 0);
    if (*d >= '5') ++cents;
  }
  const double out = whole + cents / 100.0;
  return v < 0 ? -out : out;
}

double WirksameNotierung(const TDnKalkulation& k) {
  if (!k.HasNotierung()) return 0;
  return RoundCents(k.Notierung * (100.0 + k.Bezugskosten) / 100.0);
}

double MetallGewicht(const TDnMetall& m, double units) {
  return m.Gewicht * units / double(std::max(m.Menge, 1));
}

bool Metallzuschlag(const TDnMetall& m, double notierung, int units, double* v) {
  *v = 0;
  if (notierung <= 0 || m.Name != kKupfer) return false;
  // kg × (€/100 kg) is cents: exact for the weights and quotes of real records.
  const double cents =
      m.Gewicht * double(units) * (notierung - m.Basis) / double(std::max(m.Menge, 1));
  *v = cents <= 0 ? 0 : RoundCents(cents / 100.0);
  return true;
}

double MitAufschlag(double price, double pct) {
  if (!std::isfinite(price) || !std::isfinite(pct) || std::abs(price) >= 1e9 || pct < -100 ||
      pct > 1e5)
    return RoundCents(price * (100.0 + pct) / 100.0);
  // In decimal: the price to 1/10,000 (a discounted price has no more places), the markup to
  // 1/100 %, the product exact in integers, then half away from zero to cents. Binary doubles
  // would put 223.65 × 1.30 = 290.745 just below the half.
  const long long p = std::llround(price * 10000.0);
  const long long m = 10000 + std::llround(pct * 100.0);
  const long long prod = p * m;  // in 1/100,000,000
  const long long half = 500000;
  const long long cents = prod >= 0 ? (prod + half) / 1000000 : -((-prod + half) / 1000000);
  return double(cents) / 100.0;
}

bool AufschlagFuer(const TDnKalkulation& k, const QString& rabGr, double* pct) {
  *pct = 0;
  if (!rabGr.isEmpty()) {
    const auto it = k.GruppenAufschlag.constFind(rabGr);
    if (it != k.GruppenAufschlag.constEnd()) {
      *pct = *it;
      return true;
    }
  }
  if (!k.HasAufschlag) return false;
  *pct = k.Aufschlag;
  return true;
}

bool ArtikelMetallzuschlag(const TDnCatalog& cat, const TDnArticle& a, double* v) {
  *v = 0;
  if (!a.HasMetall || !cat.Kalkulation.HasNotierung()) return false;
  TDnMetall m;
  if (!cat.Metall(a, &m)) return false;
  return Metallzuschlag(m, WirksameNotierung(cat.Kalkulation), a.PE, v);
}

bool Verkaufspreis(const TDnCatalog& cat, const TDnArticle& a, double* v) {
  *v = 0;
  const TDnKalkulation& k = cat.Kalkulation;
  if (!k.HasAnyAufschlag()) return false;
  double pct;
  if (!AufschlagFuer(k, a.RabGr.IsEmpty() ? QString() : cat.Str(a.RabGr), &pct)) return false;
  double ek;
  if (!cat.Einkaufspreis(a, &ek)) return false;
  double zuschlag = 0;
  if (a.HasMetall) {
    TDnMetall m;
    if (cat.Metall(a, &m) && m.Name == kKupfer) {
      if (!k.HasNotierung()) return false;
      Metallzuschlag(m, WirksameNotierung(k), a.PE, &zuschlag);
    }
  }
  *v = MitAufschlag(ek + zuschlag, pct);
  return true;
}
