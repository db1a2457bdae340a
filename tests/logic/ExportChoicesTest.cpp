// SPDX-License-Identifier: MIT
// The export options' choices as the command line, the dialog and the settings share them: the
// entry numbers are the boxes' places, the first choice is the default, and every word, value
// and entry finds its own choice.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include "TestCatalog.h"
#include "logic/DnExportChoices.h"

namespace {

/// Walks \a choices; \a defaultValue is what TCsvOptions::Default() holds for the option.
template <typename T, size_t N>
void ExpectConsistent(const TDnChoices<T, N>& choices, T defaultValue) {
  EXPECT_TRUE(choices.front().Value == defaultValue) << "the first entry is not the default";
  QSet<QString> words, labels;
  for (size_t i = 0; i < N; ++i) {
    const TDnChoice<T>& c = choices[i];
    SCOPED_TRACE(c.Word.toString().toStdString());
    EXPECT_EQ(c.Entry, int(i)) << "the dialog lists its entries in this order";
    EXPECT_FALSE(c.Word.isEmpty());
    EXPECT_FALSE(c.Label.isEmpty());
    words.insert(c.Word.toString());
    labels.insert(c.Label.toString());
    EXPECT_EQ(ChoiceOfWord(choices, c.Word), &c);
    EXPECT_EQ(ChoiceOfValue(choices, c.Value), &c);
    EXPECT_EQ(ChoiceOfEntry(choices, c.Entry), &c);
    EXPECT_TRUE(ValueOfEntry(choices, c.Entry) == c.Value);
    EXPECT_EQ(EntryOfValue(choices, c.Value), c.Entry);
    // The command line has always taken the words exactly as written.
    EXPECT_EQ(ChoiceOfWord(choices, c.Word.toString().toUpper()), nullptr);
  }
  EXPECT_EQ(words.size(), qsizetype(N));
  EXPECT_EQ(labels.size(), qsizetype(N));
  // A number outside the box stands for its first entry.
  for (int entry : {-1, int(N), 255}) {
    EXPECT_EQ(ChoiceOfEntry(choices, entry), nullptr);
    EXPECT_TRUE(ValueOfEntry(choices, entry) == defaultValue);
  }
  EXPECT_EQ(ChoiceOfWord(choices, u""), nullptr);
}

TEST(ExportChoicesTest, EveryTableIsInBoxOrderWithTheDefaultFirst) {
  const TCsvOptions d = TCsvOptions::Default();
  {
    SCOPED_TRACE("format");
    ExpectConsistent(kDnFormatChoices, d.FileFormat);
  }
  {
    SCOPED_TRACE("delimiter");
    ExpectConsistent(kDnDelimiterChoices, d.Delimiter.unicode());
  }
  {
    SCOPED_TRACE("decimal");
    ExpectConsistent(kDnDecimalChoices, d.DecimalComma);
  }
  {
    SCOPED_TRACE("encoding");
    ExpectConsistent(kDnEncodingChoices, d.Encoding);
  }
  {
    SCOPED_TRACE("long text");
    ExpectConsistent(kDnLangModeChoices, d.LangMode);
  }
}

TEST(ExportChoicesTest, WordsAndValues) {
  const struct {
    QStringList Words;
    QStringList Expected;
  } tables[] = {
      {ChoiceWords(kDnFormatChoices), {U("xlsx"), U("csv")}},
      {ChoiceWords(kDnDelimiterChoices), {U("semicolon"), U("comma"), U("tab")}},
      {ChoiceWords(kDnDecimalChoices), {U("comma"), U("point")}},
      {ChoiceWords(kDnEncodingChoices), {U("utf8bom"), U("utf8"), U("win1252")}},
      {ChoiceWords(kDnLangModeChoices), {U("join"), U("breaks")}},
  };
  for (const auto& t : tables) EXPECT_EQ(t.Words, t.Expected);
  EXPECT_EQ(ChoiceOfWord(kDnFormatChoices, u"csv")->Value, TExportFormat::efCsv);
  EXPECT_EQ(ChoiceOfWord(kDnDelimiterChoices, u"tab")->Value, u'\t');
  EXPECT_EQ(ChoiceOfWord(kDnDelimiterChoices, u"comma")->Value, u',');
  EXPECT_FALSE(ChoiceOfWord(kDnDecimalChoices, u"point")->Value);
  EXPECT_EQ(ChoiceOfWord(kDnEncodingChoices, u"win1252")->Value, TCsvEncoding::ceWin1252);
  EXPECT_EQ(ChoiceOfWord(kDnLangModeChoices, u"breaks")->Value, TLangtextMode::lmLineBreaks);
  EXPECT_EQ(EntryOfValue(kDnDelimiterChoices, u'|'), -1);
}

}  // namespace
