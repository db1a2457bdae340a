#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "model/DnCatalog.h"

// The fields of a record line: splitting, trimming, numbers, price units, discounts, quantities.

/// A line that begins like a record: a capital letter and ';', or "V ".
bool IsRecordStart(QStringView line);
// The three below are defined here, as they are read a few dozen times per record: a call
// into another file costs more than what they do.
/// Removes leading and trailing characters up to U+0020.
inline QStringView TrimView(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].unicode() <= 0x20) ++b;
  while (e > b && s[e - 1].unicode() <= 0x20) --e;
  return s.sliced(b, e - b);
}
/// Field \a n (1-based) as it stands, untrimmed; empty when missing.
inline QStringView RawField(const std::vector<QStringView>& fields, int n) {
  return n >= 1 && size_t(n) <= fields.size() ? fields[size_t(n - 1)] : QStringView();
}
/// Field \a n (1-based) trimmed, or empty when missing.
inline QStringView FieldAt(const std::vector<QStringView>& fields, int n) {
  return TrimView(RawField(fields, n));
}
/// The whole trimmed text read as a 32-bit integer (optional sign, decimal digits).
bool ParseInt(QStringView text, int32_t* out);
/// ParseInt's value, or \a fallback when the text is not such an integer.
int32_t IntOr(QStringView text, int32_t fallback);
/// Decimal number with two implied decimals when it has no separator.
bool ParseNumber(QStringView text, double* value);
/// One discount from its kind and value texts; Text stays empty.
bool ParseRabatt(QStringView kind, QStringView value, TDnRabatt* r);
/// Price unit from its code for the given version.
int PriceUnit(QStringView code, TDnFormat fmt);
/// Price unit from a code already read as a number.
int PriceUnitOf(int32_t code, TDnFormat fmt);
/// Whether \a code (trimmed) is a price-unit code of the given version: 0 to 3, in DATANORM 5
/// also 10, 100 and 1000 written out (PriceUnit says what each stands for). PriceUnit reads
/// any other code as 1.
bool IsKnownPriceUnit(QStringView code, TDnFormat fmt);
/// Whether a code already read as a number is a price unit of the version.
bool IsKnownPriceUnitCode(int32_t code, TDnFormat fmt);
/// Whether \a code (trimmed) is a known price flag: 1 list price, 2 net price, 3 works price,
/// 4 recommended price, 9 price on request. Any other flag is read as a list price.
bool IsKnownPriceKind(QStringView code);
/// Whether short-text line 1 runs on into line 2 without a blank: line 1 fills 40 characters
/// and ends in a lower-case letter or a hyphen, and line 2 begins with a lower-case letter.
bool NeedsKtJoin(QStringView raw1, QStringView raw2);
/// A Staffel's to quantity from which on it means "and above".
inline constexpr double kStaffelOpenEnd = 99999998;
/// A quantity of a Staffel: digits with at most one decimal separator (no implied decimals);
/// empty reads as 0. False for anything else (signs included). *fits tells whether it can be
/// stored: at most 3 decimals and 4294967295 as digits, which *digits and *decimals then hold.
bool ParseQuantity(QStringView text, double* value, uint32_t* digits, uint8_t* decimals,
                   bool* fits);
/// Header text columns separated by three or more blanks, joined with " · ".
QString JoinInfo(QStringView text);
/// Removes trailing characters up to U+0020.
QStringView TrimRightView(QStringView s);
