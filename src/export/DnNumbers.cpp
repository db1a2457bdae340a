// SPDX-License-Identifier: MIT
// Number texts for cells and export files, and the one-line form of Langtexte.
#include "export/DnNumbers.h"

#include <QChar>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "model/DnRecordFields.h"

namespace {

/// Adds one to the decimal digits [\a digits, + \a n); false when it overflowed ("99" → "00").
bool Increment(char* digits, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return true;
    }
    digits[i] = '0';
  }
  return false;
}

bool AllZero(const char* digits, int n) {
  for (int i = 0; i < n; ++i)
    if (digits[i] != '0') return false;
  return true;
}

// A hyphen at a line end before one of these words ends a word of its own ("Kalt- und
// Warmwasser") rather than dividing one.
constexpr QLatin1StringView kLangtextConjunctions[] = {
    QLatin1StringView("und"),  QLatin1StringView("oder"),  QLatin1StringView("bzw"),
    QLatin1StringView("bzw."), QLatin1StringView("sowie"), QLatin1StringView("bis"),
};

// The most decimals a number text is given; far beyond what any double holds.
constexpr int kMaxDecimals = 340;

/// A number laid out in decimal digits: the integer digits, the fraction and the sign.
struct TDigits {
  char Int[320];  // a finite double has at most 309 integer digits, one more after rounding
  int IntLen = 0;
  char Frac[kMaxDecimals + 24];
  int FracLen = 0;
  bool Minus = false;
};

/// Fills \a d with \a value rounded to between \a minDecimals and \a maxDecimals decimals;
/// false for NaN and infinity.
bool Digits(double value, int minDecimals, int maxDecimals, TDigits* d) {
  // The reader stores only finite numbers; NaN and infinity have no decimal text, so they give
  // an empty cell rather than a made-up one.
  if (!std::isfinite(value)) return false;
  minDecimals = std::clamp(minDecimals, 0, kMaxDecimals);
  maxDecimals = std::clamp(maxDecimals, minDecimals, kMaxDecimals);

  // Round the number as it is written, not as it is stored: 2.675 is held as 2.67499999…, but
  // the catalog said 2.675, and a person rounds that to 2.68. The shortest digits that read back
  // as the same double are that written number. Scientific form keeps the text short for any
  // magnitude; the digits are laid out in full below, so no value ever shows an exponent.
  char buf[32];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const std::string_view sci(buf, size_t(res.ptr - buf));  // "d.ddde+xx" or "de-xx"
  const size_t ePos = sci.find('e');
  char digits[24];
  int digitCount = 1;
  digits[0] = sci[0];
  for (size_t i = 2; i < ePos; ++i) digits[digitCount++] = sci[i];
  int exponent = 0;  // of the first digit
  std::from_chars(sci.data() + ePos + 2, sci.data() + sci.size(), exponent);
  if (sci[ePos + 1] == '-') exponent = -exponent;

  d->IntLen = 0;
  d->FracLen = 0;
  if (exponent >= 0) {
    const int intLen = exponent + 1;
    for (int i = 0; i < intLen; ++i) d->Int[d->IntLen++] = i < digitCount ? digits[i] : '0';
    for (int i = intLen; i < digitCount; ++i) d->Frac[d->FracLen++] = digits[i];
  } else {
    d->Int[d->IntLen++] = '0';
    // Only the digits up to one beyond the most decimals matter for the text.
    const int zeros = std::min(-exponent - 1, maxDecimals + 1);
    for (int i = 0; i < zeros; ++i) d->Frac[d->FracLen++] = '0';
    for (int i = 0; i < digitCount && d->FracLen <= maxDecimals; ++i)
      d->Frac[d->FracLen++] = digits[i];
  }

  // Half away from zero: the sign is added afterwards, so rounding the magnitude up is enough.
  if (d->FracLen > maxDecimals) {
    const bool up = d->Frac[maxDecimals] >= '5';
    d->FracLen = maxDecimals;
    if (up && !Increment(d->Frac, d->FracLen) && !Increment(d->Int, d->IntLen)) {
      memmove(d->Int + 1, d->Int, size_t(d->IntLen));
      d->Int[0] = '1';
      ++d->IntLen;
    }
  }
  while (d->FracLen > minDecimals && d->Frac[d->FracLen - 1] == '0') --d->FracLen;
  while (d->FracLen < minDecimals) d->Frac[d->FracLen++] = '0';
  // A value that rounds to zero is written without a sign: "-0,00" would read as a debt.
  d->Minus = value < 0 && !(AllZero(d->Int, d->IntLen) && AllZero(d->Frac, d->FracLen));
  return true;
}

/// Whether a price is shown with up to four decimals: when its cents are not whole.
bool FractionalCents(double value) {
  const double cents = value * 100;
  const double whole = std::round(cents);
  // Beyond about 1.8e306 the product overflows: cents and whole are infinite, their difference
  // is NaN and the comparison false, so such values get two decimals. A double that large has
  // no digits after the point anyway.
  return std::fabs(cents - whole) > 0.000001;
}

}  // namespace

QString FormatDecimal(double value, int minDecimals, int maxDecimals, const TDnNumFmt& fmt) {
  TDigits d;
  if (!Digits(value, minDecimals, maxDecimals, &d)) return QString();
  QString out;
  out.reserve(qsizetype(d.IntLen + d.IntLen / 3 + d.FracLen + 2));
  if (d.Minus) out += u'-';
  for (int i = 0; i < d.IntLen; ++i) {
    if (!fmt.Thousands.isNull() && i > 0 && (d.IntLen - i) % 3 == 0) out += fmt.Thousands;
    out += QLatin1Char(d.Int[i]);
  }
  if (d.FracLen > 0) {
    out += fmt.Decimal;
    out += QLatin1StringView(d.Frac, qsizetype(d.FracLen));
  }
  return out;
}

int FormatDecimalChars(double value, int minDecimals, int maxDecimals, char decimal, char* out) {
  TDigits d;
  if (!Digits(value, minDecimals, maxDecimals, &d)) return 0;
  char* o = out;
  if (d.Minus) *o++ = '-';
  memcpy(o, d.Int, size_t(d.IntLen));
  o += d.IntLen;
  if (d.FracLen > 0) {
    *o++ = decimal;
    memcpy(o, d.Frac, size_t(d.FracLen));
    o += d.FracLen;
  }
  return int(o - out);
}

int FormatPriceChars(double value, char decimal, char* out) {
  return FractionalCents(value) ? FormatDecimalChars(value, 2, 4, decimal, out)
                                : FormatDecimalChars(value, 2, 2, decimal, out);
}

QString FormatPrice(double value, const TDnNumFmt& fmt) {
  // Prices normally have two decimals; up to four are shown only when the cents are not whole.
  return FractionalCents(value) ? FormatDecimal(value, 2, 4, fmt) : FormatDecimal(value, 2, 2, fmt);
}

QString JoinLangtextLines(const QString& text) {
  QString result;
  const QStringList pieces = text.split(u'\n');
  for (const QString& piece : pieces) {
    const QStringView line = TrimView(piece);
    if (line.isEmpty()) continue;
    if (result.isEmpty()) {
      result = line.toString();
      continue;
    }
    // A word divided at the line end: a letter, then a hyphen ("Kunst-" / "stoff").
    const qsizetype n = result.size();
    bool divided = n >= 2 && result[n - 1] == u'-' && result[n - 2].isLetter();
    if (divided) {
      qsizetype wordEnd = 0;
      while (wordEnd < line.size() && line[wordEnd] != u' ' && line[wordEnd] != u',' &&
             line[wordEnd] != u';') {
        ++wordEnd;
      }
      const QString word = line.first(wordEnd).toString().toLower();
      for (QLatin1StringView conjunction : kLangtextConjunctions) {
        if (word == conjunction) divided = false;
      }
    }
    if (divided && result[n - 2].isLower() && line.front().isLower()) {
      // "Kunststoff": the hyphen was only the line break's.
      result.chop(1);
      result += line;
    } else if (divided) {
      // "PVC-Rohr", "Stahl-Rohr": the hyphen belongs to the compound.
      result += line;
    } else {
      result += u' ';
      result += line;
    }
  }
  // Most texts have no two blanks in a row: one plain pass tells.
  auto doubleBlank = [](const QString& s) {
    return std::adjacent_find(s.cbegin(), s.cend(),
                              [](QChar a, QChar b) { return a == u' ' && b == u' '; }) != s.cend();
  };
  while (doubleBlank(result)) {
    result.replace(QLatin1StringView("  "), QLatin1StringView(" "));
  }
  return result;
}
