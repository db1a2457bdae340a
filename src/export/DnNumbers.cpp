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
#include <string>
#include <string_view>

#include "model/DnRecordFields.h"

namespace {

/// Adds one to the decimal digit string \a digits; false when it overflowed ("99" → "00").
bool Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return true;
    }
    *it = '0';
  }
  return false;
}

bool AllZero(const std::string& digits) {
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
}

// A hyphen at a line end before one of these words ends a word of its own ("Kalt- und
// Warmwasser") rather than dividing one.
constexpr QLatin1StringView kLangtextConjunctions[] = {
    QLatin1StringView("und"),  QLatin1StringView("oder"),  QLatin1StringView("bzw"),
    QLatin1StringView("bzw."), QLatin1StringView("sowie"), QLatin1StringView("bis"),
};

}  // namespace

QString FormatDecimal(double value, int minDecimals, int maxDecimals, const TDnNumFmt& fmt) {
  // The reader stores only finite numbers; NaN and infinity have no decimal text, so they give
  // an empty cell rather than a made-up one.
  if (!std::isfinite(value)) return QString();
  minDecimals = std::max(minDecimals, 0);
  maxDecimals = std::max(maxDecimals, minDecimals);

  // Round the number as it is written, not as it is stored: 2.675 is held as 2.67499999…, but
  // the catalog said 2.675, and a person rounds that to 2.68. The shortest digits that read back
  // as the same double are that written number. Scientific form keeps the text short for any
  // magnitude; the digits are laid out in full below, so no value ever shows an exponent.
  char buf[32];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const std::string_view sci(buf, res.ptr - buf);  // "d.ddde+xx" or "de-xx"
  const size_t ePos = sci.find('e');
  std::string digits(1, sci[0]);
  if (ePos > 1) digits.append(sci.substr(2, ePos - 2));
  int exponent = 0;  // of the first digit
  std::from_chars(sci.data() + ePos + 2, sci.data() + sci.size(), exponent);
  if (sci[ePos + 1] == '-') exponent = -exponent;

  std::string intPart;
  std::string fraction;
  if (exponent >= 0) {
    const size_t intLen = size_t(exponent) + 1;
    if (digits.size() <= intLen) {
      intPart = digits + std::string(intLen - digits.size(), '0');
    } else {
      intPart = digits.substr(0, intLen);
      fraction = digits.substr(intLen);
    }
  } else {
    intPart = "0";
    fraction = std::string(size_t(-exponent - 1), '0') + digits;
  }

  // Half away from zero: the sign is added afterwards, so rounding the magnitude up is enough.
  if (fraction.size() > size_t(maxDecimals)) {
    const bool up = fraction[size_t(maxDecimals)] >= '5';
    fraction.resize(size_t(maxDecimals));
    if (up && !Increment(fraction) && !Increment(intPart)) intPart.insert(0, 1, '1');
  }
  while (fraction.size() > size_t(minDecimals) && fraction.back() == '0') fraction.pop_back();
  fraction.append(size_t(minDecimals) - std::min(fraction.size(), size_t(minDecimals)), '0');

  QString out;
  out.reserve(qsizetype(intPart.size() + intPart.size() / 3 + fraction.size() + 2));
  // A value that rounds to zero is written without a sign: "-0,00" would read as a debt.
  if (value < 0 && !(AllZero(intPart) && AllZero(fraction))) out += u'-';
  for (size_t i = 0; i < intPart.size(); ++i) {
    if (!fmt.Thousands.isNull() && i > 0 && (intPart.size() - i) % 3 == 0) out += fmt.Thousands;
    out += QLatin1Char(intPart[i]);
  }
  if (!fraction.empty()) {
    out += fmt.Decimal;
    out += QLatin1StringView(fraction.data(), qsizetype(fraction.size()));
  }
  return out;
}

QString FormatPrice(double value, const TDnNumFmt& fmt) {
  // Prices normally have two decimals; up to four are shown only when the cents are not whole.
  const double cents = value * 100;
  const double whole = std::round(cents);
  // Beyond about 1.8e306 the product overflows: cents and whole are infinite, their difference
  // is NaN and the comparison false, so such values get two decimals. A double that large has
  // no digits after the point anyway.
  const bool fractionalCents = std::fabs(cents - whole) > 0.000001;
  return fractionalCents ? FormatDecimal(value, 2, 4, fmt) : FormatDecimal(value, 2, 2, fmt);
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
  while (result.contains(QLatin1StringView("  "))) {
    result.replace(QLatin1StringView("  "), QLatin1StringView(" "));
  }
  return result;
}
