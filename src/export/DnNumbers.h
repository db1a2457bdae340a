#pragma once
// SPDX-License-Identifier: MIT

#include <QChar>
#include <QString>

// Numbers and prices as text, independent of the system locale.

/// Number format settings: decimal separator and thousands separator (null for none).
struct TDnNumFmt {
  QChar Decimal = u'.';
  QChar Thousands;  // QChar() = no grouping
};
/// Decimal point, no grouping: XLSX cells and the column detection.
inline constexpr TDnNumFmt kNumFmtInvariant{u'.', QChar()};
/// Decimal comma with thousands points: the article table and the detail pane.
inline const TDnNumFmt kNumFmtDE{u',', u'.'};

/// \a value with at least \a minDecimals and at most \a maxDecimals decimals, rounded half away
/// from zero on the shortest decimal text that reads back as \a value (2.675 → "2.68"), with
/// \a fmt's separators. Never uses the system locale. Infinite and NaN values give "" .
QString FormatDecimal(double value, int minDecimals, int maxDecimals, const TDnNumFmt& fmt);
/// Price text: "0.00##" when the value has more than two decimals, else "0.00".
QString FormatPrice(double value, const TDnNumFmt& fmt);

/// Room that FormatDecimalChars and FormatPriceChars need at most.
constexpr int kDnNumberChars = 720;
/// FormatDecimal without grouping, as ASCII into \a out (kDnNumberChars bytes) with the decimal
/// separator \a decimal; returns the length, 0 where FormatDecimal gives "". Touches no heap.
int FormatDecimalChars(double value, int minDecimals, int maxDecimals, char decimal, char* out);
/// FormatPrice without grouping, as FormatDecimalChars writes.
int FormatPriceChars(double value, char decimal, char* out);
/// The one-line form of a Langtext: lines trimmed and joined by blanks, words divided at a
/// line end rejoined.
QString JoinLangtextLines(const QString& text);
