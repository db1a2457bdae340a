// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "model/DnCodepage.h"

namespace {

QByteArray Bytes(std::initializer_list<int> b) {
  QByteArray out;
  for (int x : b) out.append(char(x));
  return out;
}

struct TDetectCase {
  const char* Name;
  QByteArray Data;
  TDnCodepage Expected;
};

TEST(CodepageTest, DetectsEncoding) {
  const TDetectCase cases[] = {
      {"plain ASCII", QByteArray("A;N;4711;Rohr"), TDnCodepage::cpDos850},
      {"empty", QByteArray(), TDnCodepage::cpDos850},
      {"BOM", Bytes({0xEF, 0xBB, 0xBF, 'V', ';'}), TDnCodepage::cpUtf8},
      {"Windows umlauts", Bytes({'a', 0xE4, 'b', 0xF6, 'c', 0xFC}), TDnCodepage::cpWin1252},
      {"tie goes to 850", Bytes({0xE4, ' ', 0xF6, ' ', 0xFC, ' ', 0x84, 0x94, 0x81}),
       TDnCodepage::cpDos850},
      {"CP850 umlauts", Bytes({'M', 0x81, 'l', 'l', 'e', 'r', ' ', 0xE1}), TDnCodepage::cpDos850},
      {"valid UTF-8", Bytes({'M', 0xC3, 0xA4, 'h'}), TDnCodepage::cpUtf8},
      {"E4 before ASCII breaks UTF-8", Bytes({0xE4, 'x', 0xC3, 0xA4}), TDnCodepage::cpWin1252},
      {"sequence cut by the end stays UTF-8", Bytes({'a', 0xC3, 0xA4, 0xE2, 0x82}),
       TDnCodepage::cpUtf8},
      {"F8 is never UTF-8", Bytes({0xC3, 0xA4, 0xF8}), TDnCodepage::cpDos850},
      // The ASCII fast path must not skip the bytes after an invalid lead byte.
      {"Windows umlaut as the last of 16 bytes",
       QByteArray(15, 'x') + Bytes({0xFC}) + QByteArray(20, 'y'), TDnCodepage::cpWin1252},
      {"long ASCII then Windows umlaut", QByteArray(64, 'x') + Bytes({0xFC}) + QByteArray(64, 'y'),
       TDnCodepage::cpWin1252},
      // Once it is not UTF-8, the umlauts between long ASCII runs must all still be counted.
      {"not UTF-8, then umlauts between ASCII runs",
       Bytes({0xE4, 0xF6}) + QByteArray(13, 'x') + Bytes({0x84}) + QByteArray(7, 'y') +
           Bytes({0x94}) + QByteArray(8, 'z') + Bytes({0x81}),
       TDnCodepage::cpDos850},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DetectCodepage(c.Data), c.Expected);
  }
  // Two Windows umlauts (not UTF-8), then two CP850 ones at every place in and after the runs
  // of ASCII that are skipped at once: a tie, which goes to 850; one umlaut missed would not.
  for (int before = 0; before <= 40; ++before)
    for (int between : {0, 14, 15, 16, 17, 31}) {
      SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(between) + " between");
      const QByteArray data = Bytes({0xE4, 0xF6}) + QByteArray(before, 'x') + Bytes({0x84}) +
                              QByteArray(between, 'y') + Bytes({0x94}) + QByteArray(5, 'z');
      EXPECT_EQ(DetectCodepage(data), TDnCodepage::cpDos850);
    }
  // While it may be UTF-8, the check jumps from one high byte to the next: a sequence at every
  // place of a run, then a lone continuation byte at every distance from it, which makes the
  // input not UTF-8 (neither byte is an umlaut of either code page). One byte jumped over
  // would leave it UTF-8.
  for (int before = 0; before <= 33; ++before)
    for (int between : {0, 1, 13, 14, 15, 16, 30}) {
      SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(between) + " between");
      const QByteArray valid = QByteArray(before, 'x') + Bytes({0xC3, 0xA4}) +
                               QByteArray(between, 'y') + Bytes({0xE2, 0x82, 0xAC}) +
                               QByteArray(20, 'z');
      EXPECT_EQ(DetectCodepage(valid), TDnCodepage::cpUtf8);
      const QByteArray lone = QByteArray(before, 'x') + Bytes({0xC3, 0xA4}) +
                              QByteArray(between, 'y') + Bytes({0xA4}) + QByteArray(20, 'z');
      EXPECT_EQ(DetectCodepage(lone), TDnCodepage::cpDos850);
    }
}

TEST(CodepageTest, DetectsLargeInputsCountedInTwoPartsAsInOne) {
  // From 8 MB on the bytes are counted in two parts, cut at the first ASCII byte from the
  // middle on. \a at places \a bytes relative to the middle of 9 MB of ASCII.
  constexpr qsizetype kSize = qsizetype(9) << 20;
  auto input = [](std::initializer_list<std::pair<qsizetype, QByteArray>> at) {
    QByteArray d(kSize, 'x');
    for (const auto& [offset, bytes] : at) d.replace(kSize / 2 + offset, bytes.size(), bytes);
    return d;
  };
  const QByteArray ae = Bytes({0xC3, 0xA4});  // "ä" in UTF-8
  const TDetectCase cases[] = {
      {"UTF-8 across the middle", input({{-1, ae}, {-100, ae}}), TDnCodepage::cpUtf8},
      {"UTF-8 sequences running up to the cut",
       input({{-2, ae + ae + ae + Bytes({0xE2, 0x82, 0xAC})}, {1000, ae}}), TDnCodepage::cpUtf8},
      {"unfinished sequence right before the cut", input({{-1, Bytes({0xC3})}, {-50, ae}}),
       TDnCodepage::cpDos850},
      {"unfinished sequence cut by the end stays UTF-8", input({{-7, ae}}) + Bytes({0xE2, 0x82}),
       TDnCodepage::cpUtf8},
      {"invalid only in the second part", input({{-9, ae}, {9, Bytes({0xFC, 'x', 0xE4})}}),
       TDnCodepage::cpWin1252},
      {"umlauts of both parts counted together",
       input({{-30, Bytes({0x84, 0x94, 0x81})}, {30, Bytes({0xE4, 0xF6, 0xFC, 0xDF})}}),
       TDnCodepage::cpWin1252},
      {"a tie across both parts goes to 850",
       input({{-30, Bytes({0xE4, 0xF6, 0x84})}, {30, Bytes({0x94, 0x81, 0xFC})}}),
       TDnCodepage::cpDos850},
      {"no ASCII after the middle", QByteArray(kSize / 2, 'x') + QByteArray(kSize / 2, char(0xE4)),
       TDnCodepage::cpWin1252},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DetectCodepage(c.Data), c.Expected);
  }
}

TEST(CodepageTest, DecodesTables) {
  EXPECT_EQ(
      DecodeBytes(Bytes({0x81, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0xE1, 0xFF}), TDnCodepage::cpDos850),
      QString::fromUtf8("\xC3\xBC\xC3\xA4\xC3\x84\xC3\xB6\xC3\x96\xC3\x9C\xC3\x9F\xC2\xA0"));
  // Euro sign, the unassigned 0x81 kept as U+0081, and Latin-1 above 0x9F.
  const QString win = DecodeBytes(Bytes({0x80, 0x81, 0x9F, 0xE4}), TDnCodepage::cpWin1252);
  ASSERT_EQ(win.size(), 4);
  EXPECT_EQ(win[0].unicode(), 0x20AC);
  EXPECT_EQ(win[1].unicode(), 0x0081);
  EXPECT_EQ(win[2].unicode(), 0x0178);
  EXPECT_EQ(win[3].unicode(), 0x00E4);
  EXPECT_EQ(DecodeBytes(Bytes({0xEF, 0xBB, 0xBF, 'V', 0xC3, 0xA4}), TDnCodepage::cpUtf8),
            QString::fromUtf8("V\xC3\xA4"));
  const QString bad =
      DecodeBytes(Bytes({'a', 0xE4, 'b', 0xF0, 0x9F, 0x98, 0x80}), TDnCodepage::cpUtf8);
  EXPECT_EQ(bad, QString::fromUtf8("a\xEF\xBF\xBD"
                                   "b\xF0\x9F\x98\x80"));
}

TEST(CodepageTest, DecodesAsciiRunsAroundOtherBytes) {
  // Runs of ASCII are decoded sixteen and eight bytes at a time: a byte outside ASCII at any
  // place in or after such a run must still be decoded as itself.
  const struct {
    TDnCodepage Cp;
    QByteArray Special;
    const char* Expected;  // UTF-8
  } cases[] = {
      {TDnCodepage::cpDos850, Bytes({0x81}), "\xC3\xBC"},
      {TDnCodepage::cpWin1252, Bytes({0x80}), "\xE2\x82\xAC"},
      {TDnCodepage::cpUtf8, Bytes({0xC3, 0xA4}), "\xC3\xA4"},
      {TDnCodepage::cpUtf8, Bytes({0xFF}), "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases)
    for (int before = 0; before <= 33; ++before)
      for (int after : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
        SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(after) + " after");
        // Letters that change from byte to byte, so that each one must land in its place.
        auto ascii = [](int n, char first) {
          QByteArray run;
          for (int i = 0; i < n; ++i) run += char(first + i % 26);
          return run;
        };
        const QByteArray data = ascii(before, 'a') + c.Special + ascii(after, 'A');
        EXPECT_EQ(DecodeBytes(data, c.Cp), QString::fromLatin1(ascii(before, 'a')) +
                                               QString::fromUtf8(c.Expected) +
                                               QString::fromLatin1(ascii(after, 'A')));
      }
}

TEST(CodepageTest, EncodesWindows1252) {
  const QString text = QString::fromUtf8("\xE2\x82\xAC\xC3\xA4?\xE4\xB8\xAD\xC3\x9F\xCE\xA9");
  EXPECT_EQ(EncodeWin1252(text), Bytes({0x80, 0xE4, 0x3F, 0x3F, 0xDF, 0x3F}));
  EXPECT_EQ(EncodeWin1252(QString(QChar(0x81))), Bytes({0x81}));
}

TEST(CodepageTest, Names) {
  EXPECT_EQ(CodepageName(TDnCodepage::cpDos850), QStringLiteral("DOS (CP850)"));
  EXPECT_EQ(CodepageName(TDnCodepage::cpWin1252), QStringLiteral("Windows-1252"));
  EXPECT_EQ(CodepageName(TDnCodepage::cpUtf8), QStringLiteral("UTF-8"));
}

}  // namespace
