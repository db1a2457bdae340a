// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QHash>
#include <QString>
#include <algorithm>
#include <type_traits>
#include <vector>

#include "infra/DnTextStore.h"

namespace {

constexpr qint64 kBlock = qint64(2) << 20;

/// How the store hands a text out: kLatin1, kUtf16, or kMisaligned for UTF-16 at an odd address.
enum TKind { kLatin1, kUtf16, kMisaligned };
template <typename TStore, typename... TArgs>
TKind Kind(const TStore& store, TArgs... args) {
  return store.Visit(args..., [](auto view) {
    if constexpr (std::is_same_v<decltype(view), QStringView>)
      return reinterpret_cast<quintptr>(view.data()) % 2 ? kMisaligned : kUtf16;
    else
      return kLatin1;
  });
}

/// A text of \a n characters that differs from its neighbours: \a first, then a counting pattern.
QString Pattern(qsizetype n, char16_t first, int seed) {
  QString s(n, QChar(u'a'));
  if (n > 0) s[0] = QChar(first);
  for (qsizetype i = 1; i < n; ++i) s[i] = QChar(char16_t(u'a' + (i * 7 + seed) % 26));
  return s;
}

struct TEntry {
  QString Text;
  TDnTextPlace Place;
};

void ExpectAll(const TDnPackedTexts& store, const std::vector<TEntry>& entries) {
  for (size_t i = 0; i < entries.size(); ++i)
    ASSERT_EQ(store.Get(entries[i].Place, entries[i].Text.size()), entries[i].Text)
        << "entry " << i;
}

TEST(TextStoreTest, PackedTextsKeepLatin1AndUtf16) {
  struct TCase {
    QString Text;
    bool Utf16;
  };
  const TCase cases[] = {
      {QString(), false},
      {QStringLiteral("Rohr"), false},
      {QStringLiteral("Gro\u00DF \u00FF"), false},  // Latin-1 up to U+00FF
      {QStringLiteral("x"), false},                 // odd length: the next UTF-16 text is realigned
      {QStringLiteral("\u0100"), true},             // the first character beyond Latin-1
      {QStringLiteral("10 \u03A9 Widerstand"), true},
      {QStringLiteral("Preis in \u20AC"), true},
      {QStringLiteral("\U0001F527 Werkzeug"), true},       // a surrogate pair
      {QStringLiteral("Schraube M8 \u2300 10 mm"), true},  // beyond Latin-1 in the second eight
      {QStringLiteral("Schraube M8 \u00D8 10 mm"), false},
      {QStringLiteral("ab"), false},
      {Pattern(kBlock / 4, u'L', 1), false},          // fills a quarter block exactly
      {Pattern(kBlock / 4 + 1, u'L', 2), false},      // one more: a block of its own
      {Pattern(kBlock / 8 + 1, u'\u03A9', 3), true},  // as UTF-16 more than a quarter block
      {Pattern(3 * kBlock, u'M', 4), false},          // longer than a whole block
      {Pattern(kBlock, u'\u20AC', 5), true},
  };
  TDnPackedTexts store;
  std::vector<TDnTextPlace> places;
  for (const TCase& c : cases) places.push_back(store.Append(c.Text));
  ASSERT_EQ(store.size(), qsizetype(std::size(cases)));
  for (size_t i = 0; i < places.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(store.Get(places[i], c.Text.size()), c.Text);
    if (!c.Text.isEmpty()) {
      EXPECT_EQ(Kind(store, places[i], c.Text.size()), c.Utf16 ? kUtf16 : kLatin1);
    }
  }
}

TEST(TextStoreTest, EmptyTextNeedsNoBlock) {
  TDnPackedTexts store;
  const TDnTextPlace place = store.Append(QString());
  EXPECT_EQ(store.Get(place, 0), QString());
  EXPECT_EQ(store.size(), 1);
  EXPECT_EQ(store.MemoryBytes(), 0);
}

TEST(TextStoreTest, FewTextsCostLittleAndBlocksGrowToWholeOnes) {
  TDnPackedTexts store;
  store.Append(QStringLiteral("Kabelschelle"));
  EXPECT_LE(store.MemoryBytes(), 4096);
  // The growing blocks before the first whole one take as much again as the texts at most.
  std::vector<TEntry> entries;
  qint64 textBytes = 0;
  for (int i = 0; store.MemoryBytes() < 3 * kBlock; ++i) {
    const QString s = Pattern(300 + i % 200, i % 9 ? u'm' : u'\u00DF', i);
    textBytes += s.size();
    entries.push_back({s, store.Append(s)});
  }
  EXPECT_LE(store.MemoryBytes(), 2 * textBytes + kBlock);
  EXPECT_EQ(store.MemoryBytes() % kBlock, 0);
  ExpectAll(store, entries);
}

TEST(TextStoreTest, TextThatDoesNotFitStartsANewBlock) {
  // Once the small blocks are full, texts of 999 characters go to whole blocks: 2099 of them
  // leave 251 bytes of one, 250 of them from an even offset: a Latin-1 text of 251 characters
  // or a UTF-16 one of 125 still fits; one more character, and the text goes whole to a new
  // block.
  struct TCase {
    qsizetype Size;
    char16_t First;
    qint64 Blocks;
  } cases[] = {{251, u'a', 2}, {252, u'a', 3}, {125, u'\u03A9', 2}, {126, u'\u03A9', 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    TDnPackedTexts store;
    std::vector<TEntry> entries;
    int inWhole = 0;
    for (int i = 0; inWhole < 2099; ++i) {
      const QString s = Pattern(999, u'b', i);
      entries.push_back({s, store.Append(s)});
      if (store.MemoryBytes() > kBlock) ++inWhole;  // the small blocks add up to one whole
    }
    ASSERT_EQ(store.MemoryBytes(), 2 * kBlock);
    const QString s = Pattern(c.Size, c.First, 99);
    entries.push_back({s, store.Append(s)});
    EXPECT_EQ(store.MemoryBytes(), c.Blocks * kBlock);
    const QString after = QStringLiteral("danach");
    entries.push_back({after, store.Append(after)});
    ExpectAll(store, entries);
  }
}

TEST(TextStoreTest, LongTextLeavesTheCurrentBlockInUse) {
  TDnPackedTexts store;
  std::vector<TEntry> entries;
  const QString before = QStringLiteral("vorher");
  entries.push_back({before, store.Append(before)});
  const qint64 first = store.MemoryBytes();
  const QString big = Pattern(kBlock / 4 + 1, u'G', 7);
  entries.push_back({big, store.Append(big)});
  // 20 texts of 100 characters, half of them UTF-16: 3000 bytes, still room in the first block.
  for (int i = 0; i < 20; ++i) {
    const QString s = Pattern(100, i % 2 ? u'\u03A9' : u'k', i);
    entries.push_back({s, store.Append(s)});
  }
  EXPECT_EQ(store.MemoryBytes(), first + big.size());
  ExpectAll(store, entries);
}

TEST(TextStoreTest, AppendAllKeepsEveryPlace) {
  for (qsizetype firstCount : {0, 3, 3000}) {
    SCOPED_TRACE(firstCount);
    TDnPackedTexts a, b;
    std::vector<TEntry> inA, inB;
    for (qsizetype i = 0; i < firstCount; ++i) {
      const QString s = Pattern(700 + i % 5, i % 3 ? u'a' : u'\u20AC', int(i));
      inA.push_back({s, a.Append(s)});
    }
    for (int i = 0; i < 4000; ++i) {
      const QString s = Pattern(i == 17 ? kBlock / 2 : 500 + i % 7, i % 4 ? u'b' : u'\u03A9', i);
      inB.push_back({s, b.Append(s)});
    }
    const qint64 bytes = a.MemoryBytes() + b.MemoryBytes();
    const TDnTextPlace shift = a.AppendAll(std::move(b));
    for (TEntry& e : inB) e.Place += shift;
    EXPECT_EQ(a.size(), firstCount + 4000);
    EXPECT_EQ(a.MemoryBytes(), bytes);
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.MemoryBytes(), 0);
    // Texts appended afterwards must not overwrite any text moved in.
    for (int i = 0; i < 3000; ++i) {
      const QString s = Pattern(900, i % 2 ? u'c' : u'\u00E4', i + 50);
      inA.push_back({s, a.Append(s)});
    }
    ExpectAll(a, inA);
    ExpectAll(a, inB);
    // The emptied store is usable again.
    const QString s = QStringLiteral("wieder da");
    const TDnTextPlace place = b.Append(s);
    EXPECT_EQ(b.Get(place, s.size()), s);
  }
}

TEST(TextStoreTest, PoolRoundTrip) {
  struct TCase {
    QString Text;
    bool Utf16;
  };
  const TCase cases[] = {
      {QString(), true},  // the empty handle gives an empty UTF-16 view
      {QStringLiteral("a"), false},
      {QStringLiteral("1234567"), false},
      {QStringLiteral("\u00FF\u00E4\u00DF"), false},
      {QStringLiteral("12345678"), false},
      {QStringLiteral("4006381333931"), false},    // numbers of up to 14 characters: in the handle
      {QStringLiteral("12.345-6/78 9,+"), false},  // 15 characters: in the pool
      {QStringLiteral("0 +,-./9876543"), false},   // every character a number may have
      {QStringLiteral("00000000"), false},
      {QStringLiteral("1234567A"), false},  // a letter: in the pool
      {QStringLiteral("1234567:"), false},
      {QStringLiteral("123456\u00B97"), false},
      {QStringLiteral("1234567\u0661"), true},
      {QStringLiteral("\u03A9"), true},
      {QStringLiteral("abc\u20AC"), true},
      {Pattern(kBlock / 4 + 1, u'L', 1), false},
      {Pattern(kBlock / 8 + 1, u'\u03A9', 2), true},
      {Pattern((qsizetype(1) << 24) + 5, u'H', 3), false},  // beyond the handle's length field
  };
  TDnStrPool pool;
  std::vector<TDnStr> handles;
  for (const TCase& c : cases) handles.push_back(pool.Add(c.Text));
  // Enough texts to fill several blocks, so that handles point beyond the first one.
  std::vector<std::pair<QString, TDnStr>> filler;
  for (int i = 0; i < 6000; ++i) {
    const QString s = Pattern(1000 + i % 3, i % 5 ? u'f' : u'\u03A9', i);
    filler.push_back({s, pool.Add(s)});
  }
  for (size_t i = 0; i < handles.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(handles[i].IsEmpty(), c.Text.isEmpty());
    EXPECT_EQ(pool.Get(handles[i]), c.Text);
    EXPECT_EQ(pool.Size(handles[i]), c.Text.size());
    EXPECT_TRUE(pool.Equals(handles[i], c.Text));
    EXPECT_FALSE(pool.Equals(handles[i], c.Text + u'x'));
    EXPECT_EQ(Kind(pool, handles[i]), c.Utf16 ? kUtf16 : kLatin1);
    // Against every other text: the empty handle, one in a handle and one in the pool alike.
    for (const TCase& other : cases)
      EXPECT_EQ(pool.Equals(handles[i], other.Text), other.Text == c.Text)
          << other.Text.left(20).toStdString();
  }
  for (size_t i = 0; i < filler.size(); ++i)
    ASSERT_EQ(pool.Get(filler[i].second), filler[i].first) << i;
}

TEST(TextStoreTest, EqualShortTextsHaveEqualHandles) {
  // The search texts rely on this to look group names up once per group.
  TDnStrPool pool;
  for (const char16_t* text :
       {u"H1", u"1234567", u"\u00E4\u00FF", u"4006381333931", u"75.139.53", u"00000000"}) {
    const QString s = QString::fromUtf16(text);
    SCOPED_TRACE(s.toStdString());
    const TDnStr first = pool.Add(s);
    pool.Add(QStringLiteral("etwas dazwischen"));
    EXPECT_EQ(pool.Add(s).Bits(), first.Bits());
    EXPECT_EQ(pool.AddShared(s).Bits(), first.Bits());
    // Texts held in a handle compare by their handles across catalogs.
    TDnStrPool other;
    EXPECT_EQ(other.Add(s).Bits(), first.Bits());
  }
  // Numbers that differ only in length or in a leading zero keep different handles.
  TDnStrPool pool2;
  std::vector<uint64_t> seen;
  for (const char16_t* text : {u"00000000", u"000000000", u"10000000", u"01000000", u"1000000 ",
                               u"12345678901234", u"1234567890123"}) {
    const uint64_t bits = pool2.Add(QString::fromUtf16(text)).Bits();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), bits), 0)
        << QString::fromUtf16(text).toStdString();
    seen.push_back(bits);
  }
}

TEST(TextStoreTest, InHandleReadAheadAgreesWithInHandle) {
  // The reader works handles out from a buffer it may read past; whatever lies behind the
  // text must not change them. Each text is followed by units that would fit (digits,
  // Latin-1) and by ones that would not.
  const std::vector<std::u16string> texts = {u"",
                                             u"A",
                                             u"\u00FF",
                                             u"\u00A0x",
                                             u"a\u0100",
                                             u"\u20AC",
                                             u"\x01\x1F",
                                             u"1234567",
                                             u"abcdef\u0101",
                                             u"abcdefg",
                                             u"12345678",
                                             u"0123456789 +,-",
                                             u"./0123456789 +",
                                             u"123456789012345",
                                             u"1234567*",
                                             u"*1234567",
                                             u"1234567:",
                                             u"123 456,7-8/9.",
                                             u"1234567\u0030",
                                             u"1234567\uFF10",
                                             u"1234567\u8030",
                                             u"1234567\u0130",
                                             u"!1234567",
                                             u"1234567)",
                                             u"        ",
                                             u"0000000000000",
                                             u"99999999999999"};
  for (const std::u16string& text : texts) {
    for (const std::u16string& after : {std::u16string(16, u'0'), std::u16string(16, u'\u20AC'),
                                        std::u16string(16, u'*'), std::u16string(16, u'a')}) {
      const std::u16string buffer = text + after;
      SCOPED_TRACE(QString::fromStdU16String(text + u'|' + after.substr(0, 1)).toStdString());
      EXPECT_EQ(TDnStrPool::InHandleReadAhead(buffer.data(), qsizetype(text.size())),
                TDnStrPool::InHandle(QStringView(text)));
    }
  }
  // And every length with a unit that breaks the rule moved through each place.
  for (qsizetype n = 1; n <= 16; ++n) {
    for (qsizetype at = 0; at < n; ++at) {
      for (char16_t odd : {u'!', u'*', u':', u'A', u'\u00E4', u'\u0100', u'\uFFFF', u' '}) {
        std::u16string buffer(32, u'5');
        buffer[size_t(at)] = odd;
        SCOPED_TRACE(QStringLiteral("%1 at %2 of %3").arg(QChar(odd)).arg(at).arg(n).toStdString());
        EXPECT_EQ(TDnStrPool::InHandleReadAhead(buffer.data(), n),
                  TDnStrPool::InHandle(QStringView(buffer.data(), n)));
      }
    }
  }
}

TEST(TextStoreTest, AddSharedKeepsOneCopyPerText) {
  TDnStrPool pool;
  std::vector<TDnStr> first;
  // More texts than the first table has slots, so that it grows meanwhile.
  for (int i = 0; i < 1000; ++i) {
    const QString s =
        i % 2 ? QStringLiteral("Gruppe %1").arg(i) : QStringLiteral("\u03A9%1").arg(i);
    first.push_back(pool.AddShared(s));
  }
  for (int i = 0; i < 1000; ++i) {
    const QString s =
        i % 2 ? QStringLiteral("Gruppe %1").arg(i) : QStringLiteral("\u03A9%1").arg(i);
    const TDnStr again = pool.AddShared(s);
    ASSERT_EQ(again.Bits(), first[size_t(i)].Bits()) << i;
    ASSERT_EQ(pool.Get(again), s);
  }
  EXPECT_NE(pool.AddShared(u"Gruppe 1").Bits(), pool.AddShared(u"Gruppe 3").Bits());
}

TEST(TextStoreTest, AddSharedTellsTextsOfTheSameHashApart) {
  // Two texts of the same length and hash, found among numbered names: only comparing the
  // texts themselves keeps them apart.
  QHash<uint32_t, QString> seen;
  QString a, b;
  for (int i = 0; b.isEmpty() && i < 2000000; ++i) {
    const QString s = QStringLiteral("Typ %1").arg(i, 7, 10, QLatin1Char('0'));
    const uint32_t h = TDnStrPool::Hash(s);
    if (const auto it = seen.constFind(h); it != seen.constEnd()) {
      a = *it;
      b = s;
    }
    seen.insert(h, s);
  }
  ASSERT_FALSE(b.isEmpty()) << "no two names of the same hash";
  ASSERT_EQ(a.size(), b.size());
  TDnStrPool pool;
  const TDnStr first = pool.AddShared(a);
  const TDnStr second = pool.AddShared(b);
  EXPECT_NE(first.Bits(), second.Bits());
  EXPECT_EQ(pool.Get(first), a);
  EXPECT_EQ(pool.Get(second), b);
  EXPECT_EQ(pool.AddShared(a).Bits(), first.Bits());
  EXPECT_EQ(pool.AddShared(b).Bits(), second.Bits());
}

}  // namespace
