#pragma once
// SPDX-License-Identifier: MIT

#include <QDate>
#include <QString>
#include <QStringView>

#include "export/DnColumns.h"
#include "model/DnCatalog.h"
#include "model/DnPricing.h"

class TAppSettings;

// The day's metal quote and the markups as the user enters them: on the command line, in the
// window's dialogs and in the settings file.

/// Reads "879", "879.50" or "879,50", optionally followed by ",TT.MM.JJJJ", into the quote
/// and its date of \a k. False, with a German *error naming the text, for anything else.
bool ParseNotierung(QStringView text, TDnKalkulation* k, QString* error);
/// Reads "25" (the default markup) or "E10=30" (discount group E10) into \a k; percentages
/// from 0 to 1000 with "," or "." as decimal separator. False, with a German *error.
bool ParseAufschlag(QStringView text, TDnKalkulation* k, QString* error);
/// A percentage or amount of the user ("12,5", "12.5"); false for anything else.
bool ParseBetrag(QStringView text, double* v);
/// "TT.MM.JJJJ" checked and written with two-digit day and month; false for a wrong date.
bool ParseDatum(QStringView text, QString* out);
/// "Cu 879,00 €/100 kg vom 01.12.2026" (and " + 1,50 % Bezugskosten"), or empty without a quote.
QString NotierungText(const TDnKalkulation& k);
/// Whether the quote's date lies more than 31 days before \a today.
bool NotierungAlt(const TDnKalkulation& k, const QDate& today);
/// The line of the detail pane and of `show` about the article's metal and its selling price:
/// "Metall: 2,50 kg Kupfer je 100 Stück, Basis 150,00 €/100 kg – Zuschlag bei 879,00 €/100 kg:
/// 18,23 € je 100 Stück"; empty for an article without either.
QString MetallZeile(const TDnCatalog& cat, const TDnArticle& a);
/// \a withData with the columns Metallzuschlag and VK set as \a k makes them computable: the
/// surcharge where articles have metal and a quote is set, VK where they have a purchase price
/// and a markup is set.
TDnCols WithKalkulation(TDnCols withData, const TDnKalkulation& k);
/// The quote and markups kept in the settings, and back.
TDnKalkulation KalkulationAus(const TAppSettings& s);
void KalkulationIn(TAppSettings& s, const TDnKalkulation& k);
/// Markups per discount group as the settings keep them: "E10=30;E20=12.5", sorted by group.
QString GruppenText(const TDnKalkulation& k);
