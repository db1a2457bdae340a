#pragma once
// SPDX-License-Identifier: MIT

#include <QHash>
#include <QString>
#include <cstdint>

class TDnArticle;
class TDnCatalog;

// Metal surcharges at the day's quote and selling prices with markups.

/// An article's metal content as its record states it.
struct TDnMetall {
  QString Name;        ///< "Kupfer" where the record names no metal
  double Gewicht = 0;  ///< kg per Menge units
  int32_t Menge = 1;   ///< the units the weight is stated for: 1, 100 or 1000
  double Basis = 0;    ///< metal price the list price already covers, € per 100 kg
};

/// What the office enters to price articles: the day's copper quote and the markups.
struct TDnKalkulation {
  double Notierung = 0;                     ///< copper quote in € per 100 kg; 0 for none
  QString NotierungDatum;                   ///< "TT.MM.JJJJ", may be empty
  double Bezugskosten = 0;                  ///< percent the supplier adds to the quote for delivery
  bool HasAufschlag = false;                ///< a default markup is set
  double Aufschlag = 0;                     ///< default markup in percent
  QHash<QString, double> GruppenAufschlag;  ///< markup per discount group, in percent

  bool HasNotierung() const { return Notierung > 0; }
  bool HasAnyAufschlag() const { return HasAufschlag || !GruppenAufschlag.isEmpty(); }
  bool operator==(const TDnKalkulation& o) const = default;
};

/// The name of a metal code of the raw-material records ("CU" → "Kupfer"); an unknown code
/// comes back unchanged, an empty one as "Kupfer".
QString MetallName(QStringView code);
/// The code a record gives for the metal named \a name ("Kupfer" → "CU"); a name the list
/// does not know is its own code, as the reader keeps it.
QString MetallCode(QStringView name);
/// \a v rounded half away from zero to cents on its shortest decimal text (12.725 → 12.73).
double RoundCents(double v);
/// The quote the surcharge is computed at: the quote plus the delivery percentage, in cents.
double WirksameNotierung(const TDnKalkulation& k);
/// Metal weight in kg of \a units units.
double MetallGewicht(const TDnMetall& m, double units);
/// The surcharge in € for \a units units at \a notierung (€ per 100 kg), to the cent: weight
/// times (quote − base) / 100, never below zero. Only copper has a quote; false for other
/// metals and without a quote.
bool Metallzuschlag(const TDnMetall& m, double notierung, int units, double* v);
/// \a price times 1 + \a pct percent, half away from zero to the cent, computed in decimal
/// (prices to 1/10,000, percentages to 1/100).
double MitAufschlag(double price, double pct);
/// The markup in percent for discount group \a rabGr: its own, else the default. False when
/// neither is set.
bool AufschlagFuer(const TDnKalkulation& k, const QString& rabGr, double* pct);
/// The article's metal surcharge per price unit at the catalog's quote.
bool ArtikelMetallzuschlag(const TDnCatalog& cat, const TDnArticle& a, double* v);
/// The selling price per price unit: purchase price plus metal surcharge, times 1 + markup,
/// to the cent. False without a markup, without a purchase price, and for an article with
/// metal while no quote is set (its price would miss the surcharge).
bool Verkaufspreis(const TDnCatalog& cat, const TDnArticle& a, double* v);
