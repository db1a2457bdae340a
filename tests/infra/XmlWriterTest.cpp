// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QString>

#include "infra/DnXmlWriter.h"

namespace {

TEST(XmlWriterTest, EscapesAndDropsWhatXmlCannotHold) {
  // 32766 units leave exactly one unit under the 32767 limit. That one unit keeps "&" (escaped) or
  // "x", but a surrogate pair needs two units and is dropped whole.
  const QString a32766(32766, u'a');
  struct TCase {
    QString Text;
    QString Expected;
  };
  const TCase cases[] = {
      {QStringLiteral("a&b<c>d\"e'f"), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e'f")},
      {QStringLiteral("x\ty\nz"), QStringLiteral("x\ty\nz")},
      {QStringLiteral("Zeile 1\r\nZeile 2"), QStringLiteral("Zeile 1\nZeile 2")},
      {QStringLiteral("a") + QChar(0x01) + QChar(0x1F) + QStringLiteral("b") + QChar(0) +
           QStringLiteral("c") + QChar(0x7F),
       QStringLiteral("abc") + QChar(0x7F)},
      {QString::fromUtf16(u"x\uFFFEy\uFFFFz\uFFFD"), QString::fromUtf16(u"xyz\uFFFD")},
      // A complete pair stays; halves without their partner go.
      {QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\U0001F600")},
      {QString::fromUtf16(u"a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00) +
           QStringLiteral("c"),
       QStringLiteral("abc")},
      {QStringLiteral("Ende") + QChar(0xD83D), QStringLiteral("Ende")},
      // Only the first 32,767 units count, before escaping.
      {a32766 + QStringLiteral("&bc"), a32766 + QStringLiteral("&amp;")},
      {a32766 + QStringLiteral("xyz"), a32766 + QStringLiteral("x")},
      {a32766 + QString::fromUtf16(u"\U0001F600"), a32766},
      {QString(), QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.left(40).toStdString());
    // The prefix shows that the text is appended to out, not written over it.
    QString out = QStringLiteral("vorher|");
    AppendXmlEscaped(out, c.Text, 32767);
    EXPECT_EQ(out, QStringLiteral("vorher|") + c.Expected);
    // The writer's text is escaped the same way.
    TDnXmlWriter w;
    // Raw inserts its text unescaped, so only the Text part goes through escaping.
    w.Raw(u"vorher|").Text(c.Text, 32767);
    EXPECT_EQ(w.Xml(), QStringLiteral("vorher|") + c.Expected);
  }
}

TEST(XmlWriterTest, TheLimitCountsUnitsBeforeEscaping) {
  const QString long40k(40000, u'x');
  struct TCase {
    QString Text;
    qsizetype MaxUnits;
    QString Expected;
  };
  // With "a&bc", a limit of 3 keeps a, & and b, giving the seven units "a&amp;b". A limit of 0
  // gives nothing. kDnXmlNoLimit keeps all 40001 units.
  const TCase cases[] = {
      {QStringLiteral("a&bc"), 3, QStringLiteral("a&amp;b")},
      {QStringLiteral("a&bc"), 1, QStringLiteral("a")},
      {QStringLiteral("a&bc"), 0, QString()},
      {QStringLiteral("a&bc"), 4, QStringLiteral("a&amp;bc")},
      {long40k + u'<', kDnXmlNoLimit, long40k + QStringLiteral("&lt;")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.MaxUnits);
    QString out;
    AppendXmlEscaped(out, c.Text, c.MaxUnits);
    EXPECT_EQ(out, c.Expected);
  }
  // Attribute values and elements are never cut.
  TDnXmlWriter w;
  w.Element(u"t", long40k, {{u"a", long40k}});
  EXPECT_EQ(w.Xml(), QStringLiteral("<t a=\"") + long40k + QStringLiteral("\">") + long40k +
                         QStringLiteral("</t>"));
}

// Attributes appear in the order given, with their values escaped. Empty writes a self-closing
// tag, while Element with empty text writes a start and an end tag.
TEST(XmlWriterTest, WritesTagsAttributesAndText) {
  TDnXmlWriter w;
  w.Declaration()
      .Start(u"wurzel", {{u"xmlns", u"urn:x"}, {u"xmlns:r", u"urn:r"}})
      .Empty(u"leer")
      .Empty(u"punkt", {{u"x", u"1"}, {u"y", u"\"a\" & <b>"}})
      .Start(u"t", {{u"xml:space", u"preserve"}})
      .Text(u"  Rohr 1/2\" & Muffe  ")
      .End(u"t")
      .Element(u"v", u"12.50")
      .Element(u"leer2", u"", {{u"k", u""}})
      .Raw(u"<fertig/>")
      .End(u"wurzel");
  // The declaration ends in CR LF, and nothing else is separated by line breaks.
  EXPECT_EQ(w.Xml(),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                           "<wurzel xmlns=\"urn:x\" xmlns:r=\"urn:r\"><leer/>"
                           "<punkt x=\"1\" y=\"&quot;a&quot; &amp; &lt;b&gt;\"/>"
                           "<t xml:space=\"preserve\">  Rohr 1/2&quot; &amp; Muffe  </t>"
                           "<v>12.50</v><leer2 k=\"\"></leer2><fertig/></wurzel>"));
}

TEST(XmlWriterTest, ClearStartsAgainAndUtf8EncodesTheText) {
  // Starts with a capacity of 4 units, smaller than either element, so the writer must grow.
  TDnXmlWriter w(4);
  w.Element(u"a", u"eins");
  w.Clear();
  // Clear drops the first element entirely, so Size counts from zero again.
  EXPECT_EQ(w.Size(), 0);
  w.Element(u"b", QString::fromUtf16(u"\u00E4\u20AC\U0001F600"));
  EXPECT_EQ(w.Xml(), QString::fromUtf16(u"<b>\u00E4\u20AC\U0001F600</b>"));
  // ä takes 2 UTF-8 bytes, € takes 3, and the surrogate pair becomes a single 4-byte sequence.
  EXPECT_EQ(w.Utf8(), QByteArray("<b>\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80</b>"));
}

TEST(XmlWriterTest, GrowsWithoutLosingText) {
  // From no room at all through many doublings, in pieces of every size up to 300 units.
  for (qsizetype capacity : {qsizetype(0), qsizetype(1), qsizetype(1000)}) {
    SCOPED_TRACE(capacity);
    TDnXmlWriter w(capacity);
    QString expected;
    // Each round appends the decimal index, i % 300 copies of one letter, "<e>" and "&amp;". Size
    // is compared in UTF-16 units against the same built string.
    for (int i = 0; i < 3000; ++i) {
      const QString piece = QString::number(i) + QString(i % 300, QChar(u'a' + i % 26));
      w.Raw(piece).Start(u"e").Text(u"&");
      expected += piece + QStringLiteral("<e>&amp;");
    }
    EXPECT_EQ(w.Size(), expected.size());
    EXPECT_TRUE(w.Xml() == expected);  // not printed: hundreds of kilobytes
  }
}

}  // namespace
