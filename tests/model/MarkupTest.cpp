// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <random>
#include <string>

#include "model/DnMarkup.h"

namespace {

struct TMarkupCase {
  const char* Text;
  const char* Expected;
};

QString Utf8(const char* s) { return QString::fromUtf8(s); }

TEST(HasMarkupTest, FindsListedTagsOnly) {
  struct TCase {
    const char* Text;
    bool Expected;
  };
  const TCase cases[] = {
      {"Eins<br>Zwei", true},
      {"<BR>", true},
      {"</P>", true},
      {"EinskleinerbrgrößerZwei", true},
      {"EinskleinerbrGrößerZwei", true},
      {"EinskleinerbrGRÖßERZwei", true},
      {"kleinerem Maß größer", true},
      // The quick test asks for the lower-case word or "<"; the tag itself may then be in any case.
      {"KLEINERBRGRÖßER kleiner", true},
      {"", false},
      {"Maß < 5 mm", false},
      {"Kleinerbrgrößer", false},
      {"KLEINERBRGRÖßER", false},
      // "SS" is not a spelling of "ß" to the pattern.
      {"EinskleinerbrGRÖSSERZwei", false},
      {"kleinerem Maß", false},
      {"<img src=\"a.png\">", false},
      {"<a href=\"x\">Link</a>", false},
      {"<brx>", false},
      {"<h7>", false},
      {"Maße <br", false},
      // Only ASCII white space may follow a tag name.
      {"<b\u00a0x>", false},
      {"<b\u000bx>", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(HasMarkup(Utf8(c.Text)), c.Expected);
  }
}

TEST(CleanMarkupTest, TurnsBlockTagsIntoLines) {
  const TMarkupCase cases[] = {
      {"Eins<br>Zwei", "Eins\nZwei"},
      {"EinskleinerbrgrößerZwei", "Eins\nZwei"},
      {"EinskleinerbrGRÖßERZwei", "Eins\nZwei"},
      {"Eins<BR>Zwei<P>Drei</P>", "Eins\nZwei\nDrei"},
      {"Eins<br/>Zwei<br />Drei", "Eins\nZwei\nDrei"},
      {"<p class=\"x\">Absatz</p>", "Absatz"},
      {"<h2>Titel</h2>Text<hr>Fuß", "Titel\nText\nFuß"},
      {"<div>a</div><div>b</div>", "a\nb"},
      {"<ul><li>X</li><li>Y</li></ul>", "X\nY"},
      {"<OL><LI>X<LI>Y</OL>", "X\nY"},
      {"<table><caption>T</caption><tr><td>a</td><td>b</td></tr>"
       "<tr><td>c</td><td>d</td></tr></table>",
       "T\na  b\nc  d"},
      {"<table><thead><tr><th>A</th><th>B</th></tr></thead>"
       "<tbody><tr><td>1</td><td>2</td></tr></tbody></table>",
       "A  B\n1  2"},
      // The delivered line breaks give way to the tags.
      {"Zeile 1\nZeile 2<br>Zeile 3", "Zeile 1 Zeile 2\nZeile 3"},
  };
  for (const TMarkupCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(CleanMarkup(Utf8(c.Text)).toStdString(), c.Expected);
  }
}

TEST(CleanMarkupTest, RemovesInlineTagsAndKeepsOthers) {
  const TMarkupCase cases[] = {
      {"<b>fett</b> und <i>kursiv</i>", "fett und kursiv"},
      {"<font color=red>rot</font> <span>x</span><u>y</u><sup>2</sup><sub>3</sub>", "rot xy23"},
      {"<strong>a</strong><em>b</em><col><colgroup>c</colgroup>", "abc"},
      {"Ein kleinerem Maß größerRohr", "Ein Rohr"},
      // The attributes end at the first "größer", not at a later ">".
      {"<span title=größer b>c", "b>c"},
      {"<span a>b>c", "b>c"},
      {"Bild <img src=\"a.png\"> und <a href=\"x\">Link</a><br>",
       "Bild <img src=\"a.png\"> und <a href=\"x\">Link</a>"},
      {"a<h7>b<brx>c", "a<h7>b<brx>c"},
      {"Maß < 5 mm", "Maß < 5 mm"},
      {"EinsKLEINERBRGRÖSSERZwei", "EinsKLEINERBRGRÖSSERZwei"},
      {"<b\u00a0x>y", "<b\u00a0x>y"},
      {"<b\u000bclass>y", "y"},
      // A long s matches "s" without regard to case; the tag is an inline one and vanishes.
      {"<ſpan>x</ſpan>", "x"},
  };
  for (const TMarkupCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(CleanMarkup(Utf8(c.Text)).toStdString(), c.Expected);
  }
}

TEST(CleanMarkupTest, RemovesOnlyATagLeftOpenAtTheEnd) {
  const TMarkupCase cases[] = {
      {"Text … Maße <br", "Text … Maße"},
      {"Liste </ul", "Liste"},
      {"x kleinerb", "x"},
      {"xkleinerb", "x"},
      {"Maße <b class=x", "Maße"},
      {"Maße kleinerbrx", "Maße kleinerbrx"},
      {"<br> Maße <b", "Maße"},
      {"Maße <b> x", "Maße  x"},
      // Only the last one: the first runs into a "<".
      {"a <br b <br", "a <br b"},
      // Removing the inline tag leaves the first one open at the end.
      {"a <br b <i> c", "a"},
      {"a <br b <img> c", "a <br b <img> c"},
  };
  for (const TMarkupCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(CleanMarkup(Utf8(c.Text)).toStdString(), c.Expected);
  }
}

// A CR is white space after a tag name and is trimmed at line ends; inside a line it stays.
TEST(CleanMarkupTest, TreatsCarriageReturnAsBlank) {
  const TMarkupCase cases[] = {
      {"Maße <br\r", "Maße"},           {"Maße kleinerbr\rx", "Maße"},
      {"Eins<br>Zwei\r", "Eins\nZwei"}, {"Eins\r<br>Zwei", "Eins\nZwei"},
      {"Eins<b\r>Zwei", "EinsZwei"},    {"A\rB<br>", "A\rB"},
  };
  for (const TMarkupCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(CleanMarkup(Utf8(c.Text)).toStdString(), c.Expected);
  }
}

TEST(CleanMarkupTest, DecodesOnlyNbspAndAmp) {
  const TMarkupCase cases[] = {
      {"a&NBSP;b<br>", "a b"},
      {"a&nbsp;b", "a b"},
      {"&amp;nbsp;", "&nbsp;"},
      {"A &AMP; B", "A & B"},
      {"Preis &amp;amp; mehr", "Preis &amp; mehr"},
      {"&lt;b&gt; &quot;x&quot;", "&lt;b&gt; &quot;x&quot;"},
  };
  for (const TMarkupCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(CleanMarkup(Utf8(c.Text)).toStdString(), c.Expected);
  }
}

TEST(CleanMarkupTest, ShapesBlanksAndEmptyLines) {
  const TMarkupCase cases[] = {
      {"Eins<br><br>Zwei", "Eins\nZwei"},
      {"Eins<br><br><br>Zwei", "Eins\n\nZwei"},
      {"Eins<br><br><br><br><br>Zwei", "Eins\n\nZwei"},
      {"<br><br><br>Text<br><br><br>", "Text"},
      {"a   b\tc \t d  e", "a  b\tc  d  e"},
      {"  Eins  <br>\t Zwei \t", "Eins\nZwei"},
      {"", ""},
      {"<br>", ""},
  };
  for (const TMarkupCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(CleanMarkup(Utf8(c.Text)).toStdString(), c.Expected);
  }
}

// Long texts are searched for tags piece by piece to stay fast. These texts mix tags and
// would-be tags with long stretches that hold no tag end, and only use tags that vanish, so
// the result must equal replacing every match found by searching each text as a whole.
TEST(CleanMarkupTest, FindsTheSameTagsAsAWholeTextSearch) {
  const QString names = QStringLiteral(
      "table|tbody|thead|tfoot|tr|td|th|br|p|ul|ol|li|b|strong|i|em|u|span|div|h[1-6]|sup|sub|"
      "font|hr|caption|col|colgroup");
  const QRegularExpression tag(QStringLiteral("(?:<|kleiner)(/?)(") + names +
                                   QStringLiteral(")(?=[\\s/>]|größer)[^<>]*?(?:>|größer)"),
                               QRegularExpression::CaseInsensitiveOption);
  const QRegularExpression dangling(
      QStringLiteral("(?:<|kleiner)/?(?:") + names + QStringLiteral(")(?=[\\s/]|$)[^<>]*$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpression blanks(QStringLiteral("[ \\t]{3,}"));

  const char* const tokens[] = {
      "<",      ">",          "/",   "kleiner", "größer",
      "GRÖßER", "b",          "em",  "span",    "sub",
      " ",      "\t",         "\n",  "\r",      "a",
      "x",      "kleinerem ", "<b ", "</span>", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
  };
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<size_t> pick(0, std::size(tokens) - 1);
  std::uniform_int_distribution<int> length(0, 160);
  for (int round = 0; round < 3000; ++round) {
    QString text;
    for (int n = length(rng); n > 0; --n) text += Utf8(tokens[pick(rng)]);
    SCOPED_TRACE(text.toStdString());

    const bool quick = text.contains(u'<') || text.contains(QLatin1StringView("kleiner"));
    EXPECT_EQ(HasMarkup(text), quick && tag.match(text).hasMatch());

    QString expected = text;
    expected.replace(u'\n', u' ');
    expected.replace(tag, QString());
    expected.replace(dangling, QString());
    expected.replace(blanks, QStringLiteral("  "));
    EXPECT_EQ(CleanMarkup(text).toStdString(), expected.trimmed().toStdString());
  }
}

}  // namespace
