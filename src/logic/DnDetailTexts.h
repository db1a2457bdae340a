#pragma once
// SPDX-License-Identifier: MIT

#include <QString>

#include "model/DnCatalog.h"

// The texts shown about a loaded catalog and one of its articles: info line, caption, detail
// pane.

/// \a n with thousands separators, as German writes it ("200.000").
QString GroupedCount(qint64 n);
/// \a n grouped, a blank and \a one for exactly 1, else \a many: "1 defekter Satz",
/// "2.000 defekte Sätze".
QString CountText(qint64 n, const QString& one, const QString& many);

/// Doubles every "&" so that a label shows it instead of taking it as an accelerator.
QString EscapeAmp(const QString& s);
/// The text as a label displays it: undoes EscapeAmp (Qt labels show "&" as it is).
QString LabelText(const QString& escaped);

/// The texts of the detail pane: head label, info label, the Staffeln under them (all with "&"
/// doubled) and the memo (lines separated by CR LF).
struct TDnDetailTexts {
  QString Head;
  QString Info;
  QString Staffeln;  ///< one line per Staffel or price condition, separated by LF; often empty
  QString Metall;    ///< the metal surcharge and selling price (MetallZeile); often empty
  QString Memo;
};
/// The most Staffeln the detail pane lists one by one; a line says how many more there are.
inline constexpr int kDetailMaxStaffeln = 12;
/// The detail texts of \a a, or empty texts when \a a is null.
TDnDetailTexts DetailTexts(TDnCatalog& cat, const TDnArticle* a);

/// The summary line shown after a load ("DATANORM 5  ·  Lieferant  ·  Stand …"), unescaped.
/// A supplier or date the header does not give is left out with its separator.
QString InfoLine(const TDnCatalog& cat);
/// The window caption for \a cat: "Tessaro – " and the supplier, or the first file's name
/// when the header names no supplier.
QString CaptionLine(const TDnCatalog& cat);
/// Number of articles with a Langtext key or own text lines.
qsizetype CountWithLangtext(const TDnCatalog& cat);
