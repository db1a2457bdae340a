// SPDX-License-Identifier: MIT
// The fields of a record line: trimming, numbers, price units, discounts, quantities, the
// short-text join and the header's info text.
#include "model/DnRecordFields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "model/DnCatalog.h"

namespace {

// Put between the pieces that JoinInfo joins: a middle dot with one blank on each side.
const QString kSep = QStringLiteral(" \u00B7 ");

}  // namespace

// --- trimming and plain fields --------------------------------------------------------------

QStringView TrimRightView(QStringView s) {
  // Walks back over every character up to U+0020, so tabs and control characters go as well as
  // blanks; a view of nothing but such characters becomes empty.
  qsizetype e = s.size();
  while (e > 0 && s[e - 1].unicode() <= 0x20) --e;
  return s.first(e);
}

/// Whole trimmed text read as a 32-bit integer (optional sign, decimal digits).
bool ParseInt(QStringView text, int32_t* out) {
  QStringView s = TrimView(text);
  if (s.isEmpty()) return false;
  qsizetype i = 0;
  bool neg = false;
  if (s[0] == u'+' || s[0] == u'-') {
    neg = s[0] == u'-';
    ++i;
  }
  if (i >= s.size()) return false;
  // The digits add up in 64 bits and stop past INT32_MAX + 1, so a long run of digits cannot
  // overflow; INT32_MAX + 1 itself is kept because "-2147483648" still fits once negated, and the
  // check below turns down "+2147483648".
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (neg) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *out = int32_t(v);
  return true;
}

int32_t IntOr(QStringView text, int32_t fallback) {
  int32_t v;
  return ParseInt(text, &v) ? v : fallback;
}

// --- fields --------------------------------------------------------------------------

bool IsRecordStart(QStringView line) {
  // "A;…" and "V …" count as record starts; "a;…", "B …" and a single character do not.
  if (line.size() < 2) return false;
  const char16_t c = line[0].unicode();
  if (c < u'A' || c > u'Z') return false;
  return line[1] == u';' || (c == u'V' && line[1] == u' ');
}

bool ParseNumber(QStringView text, double* value) {
  QStringView s = TrimView(text);
  if (s.isEmpty() || s.size() > 400) return false;
  // Eighteen digits always fit in int64, so a short all-digit field is read in place: "12345"
  // gives 123.45. Anything else, such as a sign, a separator or a blank inside, goes on to the
  // general reading below.
  if (s.size() <= 18) {
    // Most prices are plain digits with two implied decimals: read them without a copy.
    int64_t v = 0;
    qsizetype i = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') v = v * 10 + (s[i++].unicode() - u'0');
    if (i == s.size()) {
      *value = double(v) / 100.0;
      return true;
    }
  }
  // With a comma or dot the text is a decimal written out, and only then are exponent letters and
  // inner signs allowed; without one, only digits may follow the sign.
  const bool decimal = s.contains(u',') || s.contains(u'.');
  // There is room for 400 characters plus one, and the length check above guarantees the text
  // fits.
  char buf[401];
  qsizetype n = 0;
  bool neg = false;
  qsizetype i = 0;
  if (s[0] == u'+' || s[0] == u'-') {
    neg = s[0] == u'-';
    i = 1;
  }
  // A lone "+" or "-" is not a number.
  if (i >= s.size()) return false;
  int points = 0;
  for (; i < s.size(); ++i) {
    char16_t c = s[i].unicode();
    // A comma becomes a dot for from_chars: "12,50" reads as 12.5. "1.234,50" has two points and
    // is turned down.
    if (c == u',') c = u'.';
    if (c == u'.') ++points;
    const bool ok = (c >= u'0' && c <= u'9') ||
                    (decimal && (c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'));
    if (!ok) return false;
    buf[n++] = char(c);
  }
  if (decimal) {
    if (points != 1) return false;
    double v = 0;
    auto [end, ec] = std::from_chars(buf, buf + n, v, std::chars_format::general);
    if (ec != std::errc() || end != buf + n || !std::isfinite(v)) return false;
    // from_chars accepts "1.e5" and ".5"; a lone "." has no digit and fails above.
    *value = neg ? -v : v;
    return true;
  }
  // No separator: whole digits with two implied decimals, so "-150" gives -1.50; a run too long
  // for int64 fails in from_chars.
  int64_t v = 0;
  auto [end, ec] = std::from_chars(buf, buf + n, v);
  if (ec != std::errc() || end != buf + n) return false;
  *value = (neg ? -double(v) : double(v)) / 100.0;
  return true;
}

bool ParseRabatt(QStringView kind, QStringView value, TDnRabatt* r) {
  TDnRabatt out;
  // An empty or non-numeric kind reads as 0 and is turned down along with every kind outside 1 to
  // 3.
  out.Kz = IntOr(kind, 0);
  double w = 0;
  if (out.Kz < 1 || out.Kz > 3 || !ParseNumber(value, &w)) return false;
  if (out.Kz == 2) {
    // ParseNumber has already taken two implied decimals; kind 2 without a separator is divided
    // once more, so "150" becomes 1.50 and then 0.15. A kind 2 value of 0 or less is turned down.
    if (!value.contains(u',') && !value.contains(u'.')) w /= 10.0;
    if (!(w > 0)) return false;
  }
  out.Wert = w;
  *r = out;
  return true;
}

int PriceUnit(QStringView code, TDnFormat fmt) { return PriceUnitOf(IntOr(code, 0), fmt); }

// DATANORM 5 keeps 1, 10, 100 and 1000 as written and maps code 2 to 100 and 3 to 1000; DATANORM 4
// maps 1 to 10, 2 to 100 and 3 to 1000. In both, 0 and unknown codes give 1, so code 1 means per 1
// in version 5 but per 10 in version 4.
int PriceUnitOf(int32_t c, TDnFormat fmt) {
  if (fmt == TDnFormat::dfDN5) {
    switch (c) {
      case 1:
      case 10:
      case 100:
      case 1000:
        return c;
      case 2:
        return 100;
      case 3:
        return 1000;
      default:
        return 1;
    }
  }
  switch (c) {
    case 1:
      return 10;
    case 2:
      return 100;
    case 3:
      return 1000;
    default:
      return 1;
  }
}

bool IsKnownPriceUnit(QStringView code, TDnFormat fmt) {
  int32_t c;
  return ParseInt(code, &c) && IsKnownPriceUnitCode(c, fmt);
}

bool IsKnownPriceUnitCode(int32_t c, TDnFormat fmt) {
  // Codes 0 to 3 are known in both versions; the written-out units are known only in DATANORM 5.
  if (c >= 0 && c <= 3) return true;
  return fmt == TDnFormat::dfDN5 && (c == 10 || c == 100 || c == 1000);
}

bool IsKnownPriceKind(QStringView code) {
  int32_t c;
  return ParseInt(code, &c) && ((c >= 1 && c <= 4) || c == 9);
}

bool NeedsKtJoin(QStringView raw1, QStringView raw2) {
  const QStringView first = TrimRightView(raw1);
  // Forty characters after trimming is a full short-text line. A second line that is empty or
  // begins with a blank always starts a separate phrase.
  if (first.size() < 40 || raw2.isEmpty() || raw2[0] == u' ') return false;
  // A full first line alone also ends many separate phrases ("… 1,50 x 3" + "1,5m x 30 m",
  // "… Meldersockel" + "VPE 10 Stck."); only a word cut off in lower case, or at its
  // hyphen, and going on in lower case, is one word.
  const QChar last = first.back();
  return (last.isLower() || last == u'-') && raw2[0].isLower();
}

bool ParseQuantity(QStringView text, double* value, uint32_t* digits, uint8_t* decimals,
                   bool* fits) {
  const QStringView s = TrimView(text);
  *digits = 0;
  *decimals = 0;
  *value = 0;
  *fits = true;
  if (s.isEmpty()) return true;
  // 15 characters hold every quantity a catalog writes, "99999999" for "and above" included.
  if (s.size() > 15) return false;
  uint64_t raw = 0;
  int dec = -1;
  bool any = false;
  for (QChar c : s) {
    if (c == u',' || c == u'.') {
      // A second separator, as in "1.000,5", makes the text no quantity.
      if (dec >= 0) return false;
      dec = 0;
      continue;
    }
    if (c < u'0' || c > u'9') return false;
    raw = raw * 10 + uint64_t(c.unicode() - u'0');
    any = true;
    if (dec >= 0) ++dec;
  }
  // A separator alone, such as ",", has no digit.
  if (!any) return false;
  if (dec < 0) dec = 0;
  // Trailing zeros after the separator are dropped: "12,500" gives raw 125 with 1 decimal, that is
  // 12.5.
  while (dec > 0 && raw % 10 == 0) {
    raw /= 10;
    --dec;
  }
  static constexpr double kScale[] = {1, 10, 100, 1000};
  *value = dec <= 3 ? double(raw) / kScale[dec] : double(raw) / std::pow(10.0, dec);
  *fits = dec <= 3 && raw <= UINT32_MAX;
  if (!*fits) return true;
  *digits = uint32_t(raw);
  *decimals = uint8_t(dec);
  return true;
}

QString JoinInfo(QStringView text) {
  QString out;
  qsizetype pos = 0;
  // The loop also runs when pos equals the length; the break below stops it once the last piece is
  // taken.
  while (pos <= text.size()) {
    qsizetype next = text.indexOf(QLatin1String("   "), pos);
    if (next < 0) next = text.size();
    // Runs longer than three blanks leave blanks at a piece's start, which trimming removes; a
    // piece of blanks only is skipped. "Firma   Ort     Tel" becomes "Firma · Ort · Tel".
    QStringView piece = TrimView(text.sliced(pos, next - pos));
    if (!piece.isEmpty()) {
      if (!out.isEmpty()) out += kSep;
      out += piece;
    }
    if (next >= text.size()) break;
    pos = next + 3;
  }
  return out;
}
