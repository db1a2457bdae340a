// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <limits>
#include <string>

#include "export/DnExport.h"
#include "export/DnNumbers.h"

namespace {

// Decimal comma without grouping, as in a CSV file written for German spreadsheets.
const TDnNumFmt kComma{u',', QChar()};

// Builds expected digit tails for huge values; for example, Zeros(3) is "000".
std::string Zeros(size_t n) { return std::string(n, '0'); }

// "1" followed by 300 zeros, in groups of three.
std::string GroupedE300() {
  std::string s = "1";
  // 100 groups of ".000" after "1" give 300 zeros, grouped with the '.' that kNumFmtDE uses, to
  // match the 1e300 case below.
  for (int i = 0; i < 100; ++i) s += ".000";
  return s;
}

// One FormatDecimal call: the value, the minimum and maximum decimals, the separators and the
// expected text.
struct TDecimalCase {
  double Value;
  int MinDecimals;
  int MaxDecimals;
  TDnNumFmt Fmt;
  std::string Expected;
};

// Rounding follows the decimal text of the double, not its binary value, and ties go away from
// zero: 2.5 → 3, -0.5 → -1, -2.675 → -2,68. A carry can lengthen the integer part, as in 9.995 →
// 10,00.
TEST(FormatDecimalTest, RoundsTheWrittenNumberHalfAwayFromZero) {
  const TDecimalCase cases[] = {
      // Stored as 2.67499999… and 1.00499999…, written as 2.675 and 1.005.
      {2.675, 2, 2, kComma, "2,68"},
      {1.005, 2, 2, kComma, "1,01"},
      {0.01235, 2, 4, kComma, "0,0124"},
      {7.12346, 2, 4, kComma, "7,1235"},
      {3.14159, 2, 4, kComma, "3,1416"},
      {-2.675, 2, 2, kComma, "-2,68"},
      {2.5, 0, 0, kComma, "3"},
      {0.5, 0, 0, kComma, "1"},
      {-0.5, 0, 0, kComma, "-1"},
      {2.674999, 2, 2, kComma, "2,67"},
      // The carry runs into the integer part and adds a digit.
      {9.995, 2, 2, kComma, "10,00"},
      {99.99999, 2, 4, kComma, "100,00"},
      {-9.995, 2, 2, kComma, "-10,00"},
      {999.999, 2, 2, kNumFmtDE, "1.000,00"},
  };
  for (const TDecimalCase& c : cases) {
    // The trace shows the value and the (min,max) pair, so a failing row identifies itself.
    SCOPED_TRACE(testing::Message()
                 << c.Value << " (" << c.MinDecimals << "," << c.MaxDecimals << ")");
    EXPECT_EQ(FormatDecimal(c.Value, c.MinDecimals, c.MaxDecimals, c.Fmt).toStdString(),
              c.Expected);
  }
}

// Trailing zeros are dropped down to the minimum. 7.125 with (2,4) keeps three decimals, while
// 12.5 is padded to 12,50. The noise in 0.1+0.2 lies past the fourth decimal, so it gives 0,30.
// 1e-7 rounds to zero and is padded to 0,00.
TEST(FormatDecimalTest, KeepsDecimalsBetweenMinimumAndMaximum) {
  const TDecimalCase cases[] = {
      {7, 2, 2, kComma, "7,00"},
      {7.125, 2, 4, kComma, "7,125"},
      {0.1234, 2, 4, kComma, "0,1234"},
      {12.5, 2, 4, kComma, "12,50"},
      {0.1 + 0.2, 2, 4, kComma, "0,30"},
      {7, 0, 2, kComma, "7"},
      {7.5, 0, 2, kComma, "7,5"},
      {1e-7, 2, 4, kComma, "0,00"},
      // The discount patterns: "0.00" for percentages, "0.000" for multipliers.
      {12.5, 2, 2, kComma, "12,50"},
      {0.85, 3, 3, kComma, "0,850"},
      {2, 2, 2, kComma, "2,00"},
      {0.8525, 3, 3, kComma, "0,853"},
  };
  for (const TDecimalCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.Value << " (" << c.MinDecimals << "," << c.MaxDecimals << ")");
    EXPECT_EQ(FormatDecimal(c.Value, c.MinDecimals, c.MaxDecimals, c.Fmt).toStdString(),
              c.Expected);
  }
}

// A value that rounds to zero loses its sign, so -0.001, -0.0 and -denorm_min all give 0,00.
// -0.005 rounds away from zero to -0,01 and keeps the minus.
TEST(FormatDecimalTest, WritesZeroWithoutSign) {
  const TDecimalCase cases[] = {
      {-0.001, 2, 2, kComma, "0,00"},
      {-0.004999, 2, 2, kComma, "0,00"},
      {-0.005, 2, 2, kComma, "-0,01"},
      {-0.0, 2, 2, kComma, "0,00"},
      {0.0, 2, 4, kComma, "0,00"},
      {-std::numeric_limits<double>::denorm_min(), 2, 2, kComma, "0,00"},
      {std::numeric_limits<double>::denorm_min(), 2, 4, kComma, "0,00"},
  };
  for (const TDecimalCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value);
    EXPECT_EQ(FormatDecimal(c.Value, c.MinDecimals, c.MaxDecimals, c.Fmt).toStdString(),
              c.Expected);
  }
}

// Digits are grouped only when the format has a group separator. kComma has none (an empty QChar),
// so 1234.5 stays 1234,50. kNumFmtDE groups in threes from the right, so 123 gets no separator and
// 1000 with no decimals gives 1.000.
TEST(FormatDecimalTest, UsesTheGivenSeparatorsOnly) {
  const TDecimalCase cases[] = {
      {1234.5, 2, 2, kNumFmtDE, "1.234,50"},
      {1234567.891, 2, 2, kNumFmtDE, "1.234.567,89"},
      {-1234.5, 2, 2, kNumFmtDE, "-1.234,50"},
      {123456, 2, 2, kNumFmtDE, "123.456,00"},
      {123, 2, 2, kNumFmtDE, "123,00"},
      {1000, 0, 0, kNumFmtDE, "1.000"},
      {1234567.891, 2, 2, kNumFmtInvariant, "1234567.89"},
      {1234.5, 2, 2, kComma, "1234,50"},
  };
  for (const TDecimalCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value);
    EXPECT_EQ(FormatDecimal(c.Value, c.MinDecimals, c.MaxDecimals, c.Fmt).toStdString(),
              c.Expected);
  }
}

// No exponent is ever written. The largest double gives 17 significant digits padded with 292
// zeros, 309 integer digits in all, and the negative one keeps its sign with the invariant '.'.
TEST(FormatDecimalTest, WritesHugeValuesInFullWithoutExponent) {
  const TDecimalCase cases[] = {
      {1e21, 2, 2, kComma, "1" + Zeros(21) + ",00"},
      {1e300, 2, 2, kComma, "1" + Zeros(300) + ",00"},
      {-1e300, 2, 4, kComma, "-1" + Zeros(300) + ",00"},
      {std::numeric_limits<double>::max(), 2, 2, kComma, "17976931348623157" + Zeros(292) + ",00"},
      {-std::numeric_limits<double>::max(), 2, 2, kNumFmtInvariant,
       "-17976931348623157" + Zeros(292) + ".00"},
      {1e300, 2, 2, kNumFmtDE, GroupedE300() + ",00"},
  };
  for (const TDecimalCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value);
    EXPECT_EQ(FormatDecimal(c.Value, c.MinDecimals, c.MaxDecimals, c.Fmt).toStdString(),
              c.Expected);
  }
}

TEST(FormatDecimalTest, GivesEmptyTextForNanAndInfinity) {
  for (double v :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(testing::Message() << v);
    // NaN and both infinities give an empty QString instead of any text.
    EXPECT_EQ(FormatDecimal(v, 2, 4, kNumFmtDE), QString());
  }
}

// FormatPrice takes no decimal limits, so a case holds only the value, the separators and the
// expected text.
struct TPriceCase {
  double Value;
  TDnNumFmt Fmt;
  std::string Expected;
};

// Prices show two decimals unless the value holds fractions of a cent; then they show up to four.
// So 7.125 → 7,125, 1.00005 rounds at the fourth place to 1,0001, and 3.14159 → 3,1416. 1.15*3
// differs from 3.45 only by binary error and stays at two decimals.
TEST(FormatPriceTest, ShowsMoreThanTwoDecimalsOnlyForFractionalCents) {
  const TPriceCase cases[] = {
      {12.5, kComma, "12,50"},
      {0.1234, kComma, "0,1234"},
      {3.14159, kComma, "3,1416"},
      {7, kComma, "7,00"},
      {7.125, kComma, "7,125"},
      {7.12346, kComma, "7,1235"},
      {12.345, kComma, "12,345"},
      {-7.125, kComma, "-7,125"},
      {1.00005, kComma, "1,0001"},
      // 2.675 has fractional cents, so its third decimal is shown, not rounded away.
      {2.675, kComma, "2,675"},
      // Binary noise far below a cent is not a fraction of a cent.
      {0.1 + 0.2, kComma, "0,30"},
      {1.15 * 3, kComma, "3,45"},
      {0, kComma, "0,00"},
      {1234.5, kNumFmtDE, "1.234,50"},
      {1234.5678, kNumFmtDE, "1.234,5678"},
      {1234.5, kNumFmtInvariant, "1234.50"},
  };
  for (const TPriceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value);
    EXPECT_EQ(FormatPrice(c.Value, c.Fmt).toStdString(), c.Expected);
  }
}

// Huge finite values are written in full, as FormatDecimal does. Even where scaling by 100
// overflows, -1.7e308 still gives "-17" and 307 zeros, and the non-finite values give empty text.
TEST(FormatPriceTest, WritesHugeAndNonFiniteValuesSafely) {
  const TPriceCase cases[] = {
      // value * 100 is still finite here.
      {1e300, kComma, "1" + Zeros(300) + ",00"},
      {-1e300, kComma, "-1" + Zeros(300) + ",00"},
      // value * 100 overflows to infinity here.
      {std::numeric_limits<double>::max(), kComma, "17976931348623157" + Zeros(292) + ",00"},
      {-1.7e308, kComma, "-17" + Zeros(307) + ",00"},
      {std::numeric_limits<double>::quiet_NaN(), kComma, ""},
      {std::numeric_limits<double>::infinity(), kComma, ""},
      {-std::numeric_limits<double>::infinity(), kComma, ""},
  };
  for (const TPriceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value);
    EXPECT_EQ(FormatPrice(c.Value, c.Fmt).toStdString(), c.Expected);
  }
}

// The input text, decoded from UTF-8, and the text expected after joining.
struct TJoinCase {
  const char* Text;
  const char* Expected;
};

// Lines join with one space, except after a letter and a hyphen. There a lower-case next line
// rejoins the divided word without the hyphen ("Kunst-\nstoff" → "Kunststoff"). An upper-case next
// line keeps the hyphen without a space ("PVC-\nRohr"), and after a digit the hyphen and the space
// both stay.
TEST(JoinLangtextLinesTest, JoinsLinesAndRejoinsDividedWords) {
  const TJoinCase cases[] = {
      {"Kalt-\nund Warmwasser", "Kalt- und Warmwasser"},
      {"Kunst-\nstoff", "Kunststoff"},
      {"Kunst-\nStoff", "Kunst-Stoff"},
      {"PVC-\nRohr", "PVC-Rohr"},
      {"PVC-\nrohr", "PVC-rohr"},
      {"Stahl-\nRohr", "Stahl-Rohr"},
      {"10-\n20 mm", "10- 20 mm"},
      {"Kunst-\nstoff-\nrohr", "Kunststoffrohr"},
      {"Rohr-\n\n  stück ", "Rohrstück"},
      // Letters beyond ASCII count as letters and as lower case.
      {"Fuß-\nboden", "Fußboden"},
      {"Über-\nsicht", "Übersicht"},
      {"Größe-\nÄnderung", "Größe-Änderung"},
      {"α-\nβ", "αβ"},
      // The hyphen must follow a letter, and the text must hold more than the hyphen.
      {"a -\nb", "a - b"},
      {"-\nb", "- b"},
      {"Ende.\nNeu", "Ende. Neu"},
  };
  // fromUtf8 turns ß, umlauts and Greek letters into single characters before the call.
  for (const TJoinCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(JoinLangtextLines(QString::fromUtf8(c.Text)).toStdString(), c.Expected);
  }
}

// If the next line's whole first word is a conjunction such as und, oder, bis, sowie or bzw. (in
// any letter case), the hyphen stays and a space follows. Words that only begin like one, such as
// "undicht" or "bzw.x", are rejoined like any other word.
TEST(JoinLangtextLinesTest, KeepsTheHyphenBeforeAConjunction) {
  const TJoinCase cases[] = {
      {"Kalt-\noder warm", "Kalt- oder warm"},
      {"Kalt-\nUND Warm", "Kalt- UND Warm"},
      {"Kalt-\nbzw. warm", "Kalt- bzw. warm"},
      {"Kalt-\nbzw, warm", "Kalt- bzw, warm"},
      {"Kalt-\nsowie;warm", "Kalt- sowie;warm"},
      {"Vor-\nbis Rücklauf", "Vor- bis Rücklauf"},
      // Words that only begin like a conjunction do not count.
      {"Kalt-\nundicht", "Kaltundicht"},
      {"Kalt-\nbzw.x warm", "Kaltbzw.x warm"},
      // A line that begins with a comma has an empty first word.
      {"Kalt-\n,und", "Kalt-,und"},
  };
  for (const TJoinCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(JoinLangtextLines(QString::fromUtf8(c.Text)).toStdString(), c.Expected);
  }
}

// Each line is trimmed and runs of spaces shrink to one. CR, a leading tab and the \x01 control
// character count as trimmable blanks, while a tab inside a line is kept. Empty or blank-only
// input gives empty text.
TEST(JoinLangtextLinesTest, TrimsLinesAndCollapsesBlanks) {
  const TJoinCase cases[] = {
      {" A \n\n B ", "A B"},
      {"A  B", "A B"},
      {"A     B\n C", "A B C"},
      {"A\r\nB\r\n", "A B"},
      {"\tA\x01\nB", "A B"},
      {"A\tB", "A\tB"},
      {"", ""},
      {"\n \n", ""},
  };
  for (const TJoinCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(JoinLangtextLines(QString::fromUtf8(c.Text)).toStdString(), c.Expected);
  }
}

}  // namespace
