// SPDX-License-Identifier: MIT
// Real catalogs from public repositories (kept outside the project, beside it).
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

#include "model/DnCatalog.h"

namespace {

// Builds a path in the datanorm folder of the real-data directory set at build time, reading name
// as UTF-8.
QString RealFile(const char* name) {
  return QStringLiteral(TESSARO_REALDATA_DIR "/datanorm/") + QString::fromUtf8(name);
}

class RealDataTest : public testing::Test {
 protected:
  // Every test of this fixture is skipped when the DATANORM 4 sample with texts is absent, so a
  // checkout without the catalogs beside it still passes.
  void SetUp() override {
    if (!QFileInfo::exists(RealFile("v4_with_texts.001")))
      GTEST_SKIP() << "real catalogs not found beside the project";
  }
};

// Walks all files below the folder, subfolders included, and loads each one alone into a fresh
// catalog.
TEST_F(RealDataTest, EveryFileLoads) {
  QDirIterator it(QStringLiteral(TESSARO_REALDATA_DIR "/datanorm"), QDir::Files,
                  QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    TDnCatalog cat;
    // Each file is expected to add exactly one source and at least one log line, and each of its
    // articles to carry a number.
    cat.LoadFiles({path}, nullptr);
    EXPECT_EQ(cat.Sources.size(), 1);
    EXPECT_FALSE(cat.Log.isEmpty());
    for (const TDnArticle& a : cat.Articles) {
      EXPECT_FALSE(a.ArtNr.IsEmpty());
      // The long and full texts are built for each article only to run that code on real data;
      // their results are not checked.
      cat.Langtext(a);
      cat.Gesamttext(a);
    }
    ++files;
  }
  // At least 14 files must be found, so an emptied or moved folder fails instead of passing with
  // nothing read.
  EXPECT_GE(files, 14);
}

TEST_F(RealDataTest, Dn4WithTexts) {
  TDnCatalog cat;
  cat.LoadFiles({RealFile("v4_with_texts.001")}, nullptr);
  // This sample is expected to be detected as DOS code page 850 and DATANORM 4, with its header
  // date given as DD.MM.YYYY.
  EXPECT_EQ(cat.Sources[0].Codepage, TDnCodepage::cpDos850);
  EXPECT_EQ(cat.Format, TDnFormat::dfDN4);
  EXPECT_EQ(cat.Datum, QStringLiteral("12.08.2025"));
  EXPECT_EQ(cat.Articles.size(), 2);
  const TDnArticle* a = cat.FindArticle(u"100033152");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cat.Str(a->Kurztext1), QStringLiteral("DIS-AM 20 BUS"));
  EXPECT_EQ(cat.Str(a->Kurztext2), QStringLiteral("Infrarot-Bewegungsmelder"));
  EXPECT_EQ(cat.Str(a->ME), QStringLiteral("St."));
  EXPECT_EQ(cat.Str(a->Textkz), QStringLiteral("40"));
  EXPECT_TRUE(a->HasListe);
  EXPECT_DOUBLE_EQ(a->Listenpreis, 280.0);
  EXPECT_EQ(a->PE, 1);
  EXPECT_EQ(cat.Str(a->LangtextKey), QStringLiteral("TNT6841"));
  // Only the start of the long text is compared.
  EXPECT_TRUE(cat.Langtext(*a).startsWith(QStringLiteral("Der DIS-AM 20/60")));
  // Einheit gives a different, spelled-out form of the unit than the raw Str(ME) above.
  EXPECT_EQ(cat.Einheit(*a), QString::fromUtf8("St\xC3\xBC"
                                               "ck"));
}

TEST_F(RealDataTest, Dn5CountsAndEndRecords) {
  // Each case names a DATANORM 5 file, its article count and, where set, a log line about an end
  // record that is missing or counts more lines than were read.
  struct {
    const char* File;
    int Articles;
    const char* LastLog;  // a line the log must hold; null: the summary is the only line
  } cases[] = {
      {"v5_only_texts_and_products.001", 771, nullptr},
      {"v5_texts_and_products.001", 5,
       "v5_texts_and_products.001: laut Endesatz 12479 Zeilen, gelesen 12075 \xE2\x80\x93 "
       "Datei m\xC3\xB6glicherweise unvollst\xC3\xA4ndig"},
      {"v5_texts_products_services.001", 21,
       "v5_texts_products_services.001: kein Endesatz (E) \xE2\x80\x93 Datei "
       "m\xC3\xB6glicherweise unvollst\xC3\xA4ndig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TDnCatalog cat;
    cat.LoadFiles({RealFile(c.File)}, nullptr);
    EXPECT_EQ(cat.Format, TDnFormat::dfDN5);
    EXPECT_EQ(cat.Articles.size(), c.Articles);
    // On failure the whole log is printed, so the line produced instead can be seen.
    if (c.LastLog)
      EXPECT_TRUE(cat.Log.contains(QString::fromUtf8(c.LastLog)))
          << cat.Log.join(u'\n').toStdString();
    else
      EXPECT_EQ(cat.Log.size(), 1) << cat.Log.join(u'\n').toStdString();
  }
}

TEST_F(RealDataTest, EncodingsOfTheSameCatalog) {
  TDnCatalog utf8, mojibake;
  utf8.LoadFiles({RealFile("v4_text_product_and_extra.001")}, nullptr);
  // The second sample lies in a subfolder. Both are expected to be detected as UTF-8, and only the
  // first one's block TZ-0159 is searched for a word written in UTF-8.
  mojibake.LoadFiles({RealFile("at-7396f4a/datanorm4_with_texts.001")}, nullptr);
  EXPECT_EQ(utf8.Sources[0].Codepage, TDnCodepage::cpUtf8);
  EXPECT_EQ(mojibake.Sources[0].Codepage, TDnCodepage::cpUtf8);
  EXPECT_TRUE(
      utf8.TextBlock(u"TZ-0159").join(u'\n').contains(QString::fromUtf8("Pultgeh\xC3\xA4use")));
}

}  // namespace
