// SPDX-License-Identifier: MIT
// Comparing two deliveries: classification, the changed fields, the values of a change, the
// row filter, the change table and the summary.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "TestCatalog.h"
#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "logic/DnCommands.h"
#include "logic/DnCompare.h"
#include "logic/DnCompareReport.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"

namespace {

/// Writes each (file name, lines) of \a files into the folder \a dir, lines ended by CR LF.
void WriteFiles(const QString& dir, const std::map<std::string, std::vector<const char*>>& files) {
  // Creates the folder if needed. Opening WriteOnly truncates an existing file. A failed ASSERT
  // here leaves only this helper, not the test.
  QDir().mkpath(dir);
  for (const auto& [name, lines] : files) {
    QFile f(dir + u'/' + QString::fromStdString(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const char* l : lines) f.write(QByteArray(l) + "\r\n");
  }
}

// The fixture holds one temporary folder, both load results and one comparison. Compare must run
// before Row and Describe, because they read Cmp. Each Compare overwrites Old, New and Cmp.
class CompareTest : public testing::Test {
 protected:
  /// Loads both sides as the window does (the first file with its related files) and compares.
  void Compare(const std::map<std::string, std::vector<const char*>>& older,
               const std::map<std::string, std::vector<const char*>>& newer) {
    WriteFiles(Dir.path() + QStringLiteral("/alt"), older);
    WriteFiles(Dir.path() + QStringLiteral("/neu"), newer);
    // Passing only DATANORM.001 with true also loads the related files in the same folder; the
    // cases with DATANORM.RAB or DATPREIS.001 rely on that.
    Old = LoadFileSet({Dir.path() + QStringLiteral("/alt/DATANORM.001")}, true, nullptr);
    New = LoadFileSet({Dir.path() + QStringLiteral("/neu/DATANORM.001")}, true, nullptr);
    ASSERT_EQ(Old.Err, QString());
    ASSERT_EQ(New.Err, QString());
    Cmp.Compare(*Old.Cat, *New.Cat);
  }
  /// The row of article \a nr, null when there is none.
  const TDnCmpRow* Row(const char* nr) const {
    // Finds a row by a linear scan over article numbers. The pointer points into Cmp.Rows() and
    // holds only until the next Compare.
    for (const TDnCmpRow& r : Cmp.Rows())
      if (Cmp.ArtNr(r) == U(nr)) return &r;
    return nullptr;
  }
  /// "status: Key,Key" for article \a nr, "-" when the comparison has no row for it.
  std::string Describe(const char* nr) const {
    const TDnCmpRow* r = Row(nr);
    if (!r) return "-";
    // Same form as the generated test's outcome: the status text, then ": " and the changed field
    // keys in table order, or the status alone when no bit is set.
    std::string s = CmpStatusText(r->Status).toStdString();
    std::string keys;
    for (size_t f = 0; f < kDnCmpFields.size(); ++f)
      if (r->Changed & (uint32_t(1) << f))
        keys += (keys.empty() ? "" : ",") + std::string(kDnCmpFields[f].Key);
    return keys.empty() ? s : s + ": " + keys;
  }

  QTemporaryDir Dir;
  TDnLoadResult Old, New;
  TDnComparison Cmp;
};

using TFiles = std::map<std::string, std::vector<const char*>>;

TEST_F(CompareTest, ClassifiesArticles) {
  struct {
    const char* Name;
    TFiles Older, Newer;
    // Renaming cases: "A;X;1;;9" moves article 1 to number 9, so 1 has no row ("-") and 9 is
    // changed. When the newer side also has a new record under the old number, matching by number
    // wins: 1 is compared with the new record and 9 is new.
    std::vector<std::pair<const char*, const char*>> Expected;  // article, Describe()
  } cases[] = {
      {"same catalog twice",
       {{"DATANORM.001",
         {"T;N;K1;;1;;Block", "A;N;1;;Rohr;kurz;1;0;Stk;1000;R1;10;K1", "D;N;1;1;;;eigen",
          "A;N;2;;Muffe;;2;0;Stk;500"}},
        {"DATANORM.RAB", {"R;N;R1;1;1000;Zehn"}}},
       {{"DATANORM.001",
         {"T;N;K1;;1;;Block", "A;N;1;;Rohr;kurz;1;0;Stk;1000;R1;10;K1", "D;N;1;1;;;eigen",
          "A;N;2;;Muffe;;2;0;Stk;500"}},
        {"DATANORM.RAB", {"R;N;R1;1;1000;Zehn"}}},
       {{"1", "unver\xC3\xA4ndert"}, {"2", "unver\xC3\xA4ndert"}}},
      {"list price rise and fall",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000", "A;N;2;;Muffe;;1;0;Stk;2000"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1042", "A;N;2;;Muffe;;1;0;Stk;1900"}}},
       {{"1", "ge\xC3\xA4ndert: Listenpreis"}, {"2", "ge\xC3\xA4ndert: Listenpreis"}}},
      {"net price, price unit and unit",
       {{"DATANORM.001", {"A;N;1;;Rohr;;2;0;Stk;1000", "A;N;2;;Kabel;;1;0;m;1000"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;2;0;Stk;1100", "A;N;2;;Kabel;;1;2;Stk;1000"}}},
       {{"1", "ge\xC3\xA4ndert: Nettopreis,EK"}, {"2", "ge\xC3\xA4ndert: PE,ME"}}},
      {"renamed in the newer delivery: one changed article under its new number",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000", "A;X;1;;9"}}},
       {{"1", "-"}, {"9", "ge\xC3\xA4ndert"}}},
      {"renamed twice and repriced",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1100", "A;X;1;;5", "A;X;5;;9"}}},
       {{"1", "-"}, {"5", "-"}, {"9", "ge\xC3\xA4ndert: Listenpreis"}}},
      {"renamed, and a new article under the old number: matched by number",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000", "A;X;1;;9", "A;N;1;;Muffe;;1;0;Stk;1000"}}},
       {{"1", "ge\xC3\xA4ndert: Kurztext"}, {"9", "neu"}}},
      {"renamed to a number the older delivery has: matched by number",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000", "A;N;9;;Muffe;;1;0;Stk;500"}}},
       {{"DATANORM.001", {"A;N;1;;Muffe;;1;0;Stk;500", "A;X;1;;9"}}},
       {{"1", "entfernt"}, {"9", "unver\xC3\xA4ndert"}}},
      {"renamed by a version-5 B record",
       {{"DATANORM.001", {"V;050;A;20250101;EUR;Alt", "A;N;1;Rohr;;Stk;1;0;1000"}}},
       {{"DATANORM.001", {"V;050;A;20250601;EUR;Neu", "A;N;1;Rohr;;Stk;1;0;1000", "B;A;1;7"}}},
       {{"1", "-"}, {"7", "ge\xC3\xA4ndert"}}},
      {"deleted in the newer delivery",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000", "A;N;2;;Muffe;;1;0;Stk;500"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000", "A;N;2;;Muffe;;1;0;Stk;500", "A;L;2"}}},
       {{"1", "unver\xC3\xA4ndert"}, {"2", "entfernt"}}},
      {"price maintenance file only on the newer side",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000;R1", "A;N;2;;Muffe;;1;0;Stk;500"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000;R1", "A;N;2;;Muffe;;1;0;Stk;500"}},
        {"DATPREIS.001", {"P;A;1;1;1200;1;500"}}},
       {{"1", "ge\xC3\xA4ndert: Listenpreis,EK,Rabatt"}, {"2", "unver\xC3\xA4ndert"}}},
      {"discount group value and group",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000;R1", "A;N;2;;Muffe;;1;0;Stk;500;R1"}},
        {"DATANORM.RAB", {"R;N;R1;1;1000;Zehn", "R;N;R2;1;1000;auch zehn"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000;R1", "A;N;2;;Muffe;;1;0;Stk;500;R2"}},
        {"DATANORM.RAB", {"R;N;R1;1;1500;F\xC3\xBCnfzehn", "R;N;R2;1;1000;auch zehn"}}},
       {{"1", "ge\xC3\xA4ndert: EK,Rabatt"}, {"2", "ge\xC3\xA4ndert: RabGr"}}},
      {"texts: short text, long text block, same text from other pieces, split differently",
       {{"DATANORM.001",
         {"T;N;K1;;1;;alt", "T;N;K2;;1;;gleich", "A;N;1;;Rohr;;1;0;Stk;100",
          "A;N;2;;Rohr;;1;0;Stk;100;;;K1", "A;N;3;;Rohr;;1;0;Stk;100;;;K2",
          "A;N;4;;Rohr kurz;lang;1;0;Stk;100"}}},
       {{"DATANORM.001",
         {"T;N;K1;;1;;neu", "A;N;1;;Rohr DN 15;;1;0;Stk;100", "A;N;2;;Rohr;;1;0;Stk;100;;;K1",
          "A;N;3;;Rohr;;1;0;Stk;100", "D;N;3;1;;;gleich", "A;N;4;;Rohr;kurz lang;1;0;Stk;100"}}},
       {{"1", "ge\xC3\xA4ndert: Kurztext"},
        {"2", "ge\xC3\xA4ndert: Langtext"},
        {"3", "unver\xC3\xA4ndert"},
        {"4", "unver\xC3\xA4ndert"}}},
      {"own discounts: the group's value again, and another value",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000;R1", "A;N;2;;Muffe;;1;0;Stk;1000;R1"}},
        {"DATANORM.RAB", {"R;N;R1;1;1000;Zehn"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000;R1", "A;N;2;;Muffe;;1;0;Stk;1000;R1"}},
        {"DATANORM.RAB", {"R;N;R1;1;1000;Zehn"}},
        {"DATPREIS.001", {"P;A;1;1;1000;1;1000;;;;;2;1;1000;1;1500"}}},
       {{"1", "unver\xC3\xA4ndert"}, {"2", "ge\xC3\xA4ndert: EK,Rabatt"}}},
      {"goods groups, EAN and maker data",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;100;;10", "B;N;1;;;;;;;4000000000001;;101"}}},
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;100;;20", "B;N;1;;;;;;;4000000000002;;201"}}},
       {{"1", "ge\xC3\xA4ndert: HWG,WG,EAN"}}},
      {"graduated prices and price conditions (DATANORM 5)",
       {{"DATANORM.001",
         {"V;050;A;20250101;EUR;Alt", "A;N;1;Rohr;;m;1;0;1000",
          "Z;N;1;01;1;Staffel;Staffel;1;+;1;1;900;;1;100;;", "A;N;2;Muffe;;Stk;1;0;500",
          "Z;N;2;01;1;Staffel;Staffel;1;+;1;1;450;;1;10;;", "A;N;3;Bogen;;Stk;1;0;300"}}},
       {{"DATANORM.001",
         {"V;050;A;20250601;EUR;Neu", "A;N;1;Rohr;;m;1;0;1000",
          "Z;N;1;01;1;Staffel;Staffel;1;+;1;1;850;;1;100;;", "A;N;2;Muffe;;Stk;1;0;500",
          "Z;N;2;01;1;Staffel;Staffel;1;+;1;1;450;;1;10;;", "A;N;3;Bogen;;Stk;1;0;300",
          "Z;N;3;01;1;Rabatt;Rabatt;3;-;1;1;250;;1;100;;"}}},
       {{"1", "ge\xC3\xA4ndert: Staffelpreise"},
        {"2", "unver\xC3\xA4ndert"},
        {"3", "ge\xC3\xA4ndert: ZuAbschlag"}}},
      {"steps of price 0 are no prices (DATANORM 5)",
       {{"DATANORM.001",
         {"V;050;A;20250101;EUR;Alt", "A;N;1;Dachbahn;;MTK;2;1;570",
          "Z;N;1;01;1;Staffel;Staffel;1;+;2;1;399;;1;750;1499;", "A;N;2;Blech;;Stk;1;1;500",
          "Z;N;2;01;1;Staffel;Staffel;1;+;1;1;450;;1;10;;"}}},
       {{"DATANORM.001",
         {"V;050;A;20250601;EUR;Neu", "A;N;1;Dachbahn;;MTK;2;1;570",
          "Z;N;1;01;1;Staffel;Staffel;1;+;2;1;399;;1;750;1499;",
          "Z;N;1;02;1;Staffelpr. 0 bis 99999998;;1;+;2;1;0;;1;0;99999998;",
          "A;N;2;Blech;;Stk;1;1;500", "Z;N;2;01;1;Staffel;Staffel;1;+;1;1;0;;1;10;;"}}},
       {{"1", "unver\xC3\xA4ndert"}, {"2", "ge\xC3\xA4ndert: Staffelpreise"}}},
      {"one side empty",
       {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;100"}}},
       {{"DATANORM.001", {"A;L;7"}}},
       {{"1", "entfernt"}}},
  };
  // Removes the temporary folder and creates it again, so files from the previous case, such as a
  // DATANORM.RAB, cannot be loaded with this one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Dir.remove();
    ASSERT_TRUE(QDir().mkpath(Dir.path()));
    Compare(c.Older, c.Newer);
    for (const auto& [nr, expected] : c.Expected) EXPECT_EQ(Describe(nr), expected) << nr;
    qsizetype total = 0;
    // Counts only the expected articles that have a row. Requiring the same row count means the
    // comparison has no rows beyond the articles listed; "-" entries do not count.
    for (const auto& e : c.Expected) total += Row(e.first) ? 1 : 0;
    EXPECT_EQ(qsizetype(Cmp.Rows().size()), total);
  }
}

// A line of a text block changed in the newer copy of an example reaches every article whose
// Langtext takes the block: through its article record, or through one of its own lines of
// kind "T" (bytes as in the file; the examples are not UTF-8).
TEST_F(CompareTest, TextBlockChangeReachesEveryArticleThatUsesIt) {
  // From is replaced by To in the newer copy of the example's DATANORM.001; Changed lists the
  // articles that must then differ only in Langtext.
  struct {
    const char* Example;
    QByteArray From, To;
    std::vector<const char*> Changed;
  } cases[] = {
      {"dn4",
       "T;N;00009001;;1;;Installation nur durch eine;",
       "T;N;00009001;;1;;Montage nur durch eine;",
       {"1030210", "1030215"}},
      {"dn5",
       "T;N;T0113000;1;02;Bruchsicherer Thermoplast,",
       "T;N;T0113000;1;02;Schlagfester Thermoplast,",
       {"0113010", "0113020", "0113110", "0113210"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Example);
    // Every file of the example folder is copied byte for byte into both sides; only the newer
    // DATANORM.001 is edited.
    const QString src = QStringLiteral(TESSARO_SOURCE_DIR "/examples/") + U(c.Example);
    for (const char* side : {"alt", "neu"}) {
      const QString dir = Dir.path() + u'/' + U(c.Example) + u'/' + U(side);
      ASSERT_TRUE(QDir().mkpath(dir));
      for (const QString& name : QDir(src).entryList(QDir::Files)) {
        QFile in(src + u'/' + name);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        if (side == std::string("neu") && name == u"DATANORM.001") {
          // Fails if From is not in the file, so a case cannot pass without actually changing
          // anything.
          ASSERT_TRUE(bytes.contains(c.From));
          bytes.replace(c.From, c.To);
        }
        QFile out(dir + u'/' + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
      }
    }
    const QString base = Dir.path() + u'/' + U(c.Example);
    Old = LoadFileSet({base + QStringLiteral("/alt/DATANORM.001")}, true, nullptr);
    New = LoadFileSet({base + QStringLiteral("/neu/DATANORM.001")}, true, nullptr);
    ASSERT_EQ(Old.Err, QString());
    ASSERT_EQ(New.Err, QString());
    Cmp.Compare(*Old.Cat, *New.Cat);
    // Exactly the listed articles change, each only in Langtext, and nothing is new or removed.
    for (const char* nr : c.Changed) EXPECT_EQ(Describe(nr), "ge\xC3\xA4ndert: Langtext") << nr;
    EXPECT_EQ(Cmp.CountChanged(), qsizetype(c.Changed.size()));
    EXPECT_EQ(Cmp.CountField(kDnCmpLangtext), qsizetype(c.Changed.size()));
    EXPECT_EQ(Cmp.CountNew() + Cmp.CountRemoved(), 0);
  }
}

TEST_F(CompareTest, CountsValuesAndLargestChanges) {
  // Article 1 goes from 1000 to 1050 (+5 %), 2 from 2000 to 1800 (−10 %), 3 stays at 400, and 4
  // goes from 100 to 110 (+10 %). Article 5 exists only on the older side and 6 only on the newer
  // side, neither with a price.
  Compare({{"DATANORM.001",
            {"A;N;1;;Rohr;;1;0;Stk;1000", "A;N;2;;Muffe;;1;0;Stk;2000", "A;N;3;;Bogen;;1;0;Stk;400",
             "A;N;4;;Kappe;;1;0;Stk;100", "A;N;5;;alt"}}},
          {{"DATANORM.001",
            {"A;N;1;;Rohr;;1;0;Stk;1050", "A;N;2;;Muffe;;1;0;Stk;1800", "A;N;3;;Bogen;;1;0;Stk;400",
             "A;N;4;;Kappe;;1;0;Stk;110", "A;N;6;;neu"}}});
  EXPECT_EQ(Cmp.CountNew(), 1);
  EXPECT_EQ(Cmp.CountRemoved(), 1);
  EXPECT_EQ(Cmp.CountChanged(), 3);
  EXPECT_EQ(Cmp.CountUnchanged(), 1);  // 3; 5 and 6 have no prices
  EXPECT_EQ(Cmp.CountField(kDnCmpListenpreis), 3);
  EXPECT_EQ(Cmp.CountKind(TDnCmpKind::ckPrice), 3);
  // Only 1 to 4 have a list price on both sides, so the average is (5 − 10 + 0 + 10) / 4 = 1.25.
  EXPECT_EQ(Cmp.ListPriceCompared(), 4);
  EXPECT_NEAR(Cmp.AverageListPriceChange(), (5.0 - 10.0 + 0.0 + 10.0) / 4, 1e-9);

  // The value texts show the price as written in the file divided by 100, with two decimals: 1050
  // becomes 10,50.
  const TDnCmpValue v = Cmp.Value(*Row("1"), kDnCmpListenpreis, kNumFmtDE);
  EXPECT_EQ(v.OldText, U("10,00"));
  EXPECT_EQ(v.NewText, U("10,50"));
  EXPECT_TRUE(v.HasPercent);
  EXPECT_DOUBLE_EQ(v.Percent, 5.0);

  // Rises come largest first, so 4 (+10 %) comes before 1 (+5 %); a limit of 1 keeps only the
  // first.
  const auto rises = Cmp.LargestListPriceChanges(true, 10);
  ASSERT_EQ(rises.size(), 2u);
  EXPECT_EQ(Cmp.ArtNr(*rises[0].Row), U("4"));
  EXPECT_EQ(Cmp.ArtNr(*rises[1].Row), U("1"));
  EXPECT_EQ(Cmp.LargestListPriceChanges(true, 1).size(), 1u);
  const auto falls = Cmp.LargestListPriceChanges(false, 10);
  ASSERT_EQ(falls.size(), 1u);
  EXPECT_DOUBLE_EQ(falls[0].Percent, -10.0);

  // A rise has a plus sign and a fall the minus sign U+2212. Row 3, being unchanged, gets an empty
  // text; new and removed rows get their status.
  EXPECT_EQ(CmpChangeText(Cmp, *Row("1")), U("Listenpreis +5,0 %"));
  EXPECT_EQ(CmpChangeText(Cmp, *Row("2")), U("Listenpreis \u221210,0 %"));
  EXPECT_EQ(CmpChangeText(Cmp, *Row("3")), QString());
  EXPECT_EQ(CmpChangeText(Cmp, *Row("6")), U("neu"));
  EXPECT_EQ(CmpChangeText(Cmp, *Row("5")), U("entfernt"));

  // The JSON keeps 1.25 unrounded, while the summary text shows one decimal, +1,3 %.
  const QJsonObject j = QJsonDocument::fromJson(CmpSummaryJson(Cmp, U("a"), U("b"))).object();
  EXPECT_EQ(j[U("New")].toInt(), 1);
  EXPECT_EQ(j[U("Changed")].toInt(), 3);
  EXPECT_EQ(j[U("ChangedByField")].toObject()[U("Listenpreis")].toInt(), 3);
  EXPECT_DOUBLE_EQ(j[U("AverageListPriceChange")].toDouble(), 1.25);
  EXPECT_EQ(j[U("LargestRises")].toArray().size(), 2);
  const QString text = CmpSummaryText(Cmp, U("a"), U("b"));
  EXPECT_TRUE(text.contains(U("Neue Artikel:                      1\n"))) << qPrintable(text);
  EXPECT_TRUE(text.contains(U("Durchschnittliche \u00C4nderung des Listenpreises: +1,3 %")))
      << qPrintable(text);
}

// Article 1 goes from 1000 to 1100 (+10 %), 2 gets a new short text, 5 is removed and 6 is new.
TEST_F(CompareTest, FilterAndChangeTable) {
  Compare(
      {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000", "A;N;2;;Muffe;;1;0;Stk;2000", "A;N;5;;alt"}}},
      {{"DATANORM.001",
        {"A;N;1;;Rohr;;1;0;Stk;1100", "A;N;2;;Muffe neu;;1;0;Stk;2000", "A;N;6;;neu"}}});
  struct {
    const char* Only;
    std::vector<const char*> Rows;
  } cases[] = {
      {"new", {"6"}},
      {"removed,new", {"6", "5"}},
      {"price", {"1"}},
      {"TEXT", {"2"}},
      {"changed", {"1", "2"}},
      {"Listenpreis, unchanged", {"1"}},
      {"new,removed,changed", {"1", "2", "6", "5"}},
  };
  // Rows always come in the comparison's order (1, 2, 6, 5), whatever order the words have. Words
  // ignore case ("TEXT") and may be followed by spaces; "unchanged" adds nothing here because no
  // row is unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Only);
    TDnCmpFilter f;
    QString err;
    ASSERT_TRUE(ParseCmpOnly(U(c.Only), &f, &err));
    QStringList got, want;
    for (const TDnCmpRow* r : SelectCmpRows(Cmp, f)) got << Cmp.ArtNr(*r);
    for (const char* nr : c.Rows) want << U(nr);
    EXPECT_EQ(got, want);
  }
  TDnCmpFilter f;
  QString err;
  // One unknown word makes the whole selection fail, and the error names that word.
  EXPECT_FALSE(ParseCmpOnly(U("new,preis"), &f, &err));
  EXPECT_TRUE(err.startsWith(U("Unbekannte Auswahl \u201Epreis\u201C f\u00FCr --only.")))
      << qPrintable(err);

  // The table: the fixed columns, then old, new and change for the differing fields only.
  const std::vector<const TDnCmpRow*> rows = SelectCmpRows(Cmp, TDnCmpFilter());
  // The default filter selects the four rows that are not unchanged. After the three fixed columns
  // come old, new and percent for the list price, and old and new for the short text, which has no
  // percent column.
  const TDnTable t = CmpChangeTable(Cmp, rows, kNumFmtDE);
  QStringList headers(t.Headers.begin(), t.Headers.end());
  EXPECT_EQ(headers.join(u'|'),
            U("Status|Artikelnummer|Kurztext|Listenpreis alt|Listenpreis neu|Listenpreis "
              "\u00C4nderung %|Kurztext (1+2) alt|Kurztext (1+2) neu"));
  ASSERT_EQ(t.RowCount, 4u);
  std::vector<TDnTableCell> cells(t.Headers.size());
  // Row 0 is article 1: the new list price 1100 shows as 11.0 and the change as 10 %. Its short
  // text did not change, so that column is empty.
  t.Row(0, &cells);
  EXPECT_EQ(cells[0].Text, U("ge\u00E4ndert"));
  EXPECT_EQ(cells[3].Kind, TDnTableCell::TKind::tkPrice);
  EXPECT_DOUBLE_EQ(cells[4].Number, 11.0);
  EXPECT_EQ(cells[5].Kind, TDnTableCell::TKind::tkPercent);
  EXPECT_NEAR(cells[5].Number, 10.0, 1e-9);
  EXPECT_EQ(cells[6].Kind, TDnTableCell::TKind::tkEmpty);
  cells.assign(t.Headers.size(), TDnTableCell());
  // Row 3 is removed article 5; it has no list price on either side, so the price cell is empty.
  t.Row(3, &cells);
  EXPECT_EQ(cells[0].Text, U("entfernt"));
  EXPECT_EQ(cells[2].Text, U("alt"));
  EXPECT_EQ(cells[3].Kind, TDnTableCell::TKind::tkEmpty);
}

TEST_F(CompareTest, RenamedArticleIsOneChangeWithItsFormerNumber) {
  // In the newer delivery, an X record moves 3010210 to 3010299, article 2 goes from 2000 to 2200,
  // 5 is gone and 6 is new. That gives two changes, one of them a renaming.
  Compare({{"DATANORM.001",
            {"A;N;3010210;;Rohr;;1;0;Stk;1000", "A;N;2;;Muffe;;1;0;Stk;2000",
             "A;N;5;;alt;;1;0;Stk;700"}}},
          {{"DATANORM.001",
            {"A;N;3010210;;Rohr;;1;0;Stk;1000", "A;X;3010210;;3010299",
             "A;N;2;;Muffe;;1;0;Stk;2200", "A;N;6;;neu;;1;0;Stk;300"}}});
  EXPECT_EQ(Cmp.CountChanged(), 2);
  EXPECT_EQ(Cmp.CountRenamed(), 1);
  EXPECT_EQ(Cmp.CountNew(), 1);
  EXPECT_EQ(Cmp.CountRemoved(), 1);
  const TDnCmpRow* r = Row("3010299");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->Renamed);
  EXPECT_EQ(CmpChangeText(Cmp, *r), U("neue Nummer (vorher 3010210)"));
  // The filters: a renamed article is a change, but no price change.
  const struct {
    const char* Only;
    const char* Rows;
  } cases[] = {{"changed", "3010299,2"}, {"price", "2"}, {"new,removed", "6,5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Only);
    TDnCmpFilter f;
    QString err;
    ASSERT_TRUE(ParseCmpOnly(U(c.Only), &f, &err));
    QStringList got;
    for (const TDnCmpRow* row : SelectCmpRows(Cmp, f)) got << Cmp.ArtNr(*row);
    EXPECT_EQ(got.join(u','), U(c.Rows));
  }
  EXPECT_FALSE(TDnCmpFilter::PriceChanges().Selects(*r));
  // The summary counts it among the changed articles.
  const QString text = CmpSummaryText(Cmp, U("a"), U("b"));
  // The summary counts the renamed article among the two changed articles and also on a line of
  // its own.
  EXPECT_TRUE(text.contains(U("Ge\u00E4nderte Artikel:                 2\n"))) << qPrintable(text);
  EXPECT_TRUE(text.contains(U("  davon neue Artikelnummer:        1\n"))) << qPrintable(text);
  const QJsonObject j = QJsonDocument::fromJson(CmpSummaryJson(Cmp, U("a"), U("b"))).object();
  EXPECT_EQ(j[U("Renamed")].toInt(), 1);
  EXPECT_EQ(j[U("Changed")].toInt(), 2);

  // The change table: the former number in a column of its own at the end; new and removed
  // articles carry their prices on their side.
  const std::vector<const TDnCmpRow*> rows = SelectCmpRows(Cmp, TDnCmpFilter());
  // The former-number column exists because a renamed row is selected. New article 6 shows its
  // price 3 in the new column; removed 5 shows 7 in the old column. Only the renamed row fills the
  // last column.
  const TDnTable t = CmpChangeTable(Cmp, rows, kNumFmtDE);
  QStringList headers(t.Headers.begin(), t.Headers.end());
  EXPECT_EQ(headers.join(u'|'), U("Status|Artikelnummer|Kurztext|Listenpreis alt|Listenpreis "
                                  "neu|Listenpreis \u00C4nderung %|Artikelnummer vorher"));
  QStringList lines;
  for (size_t i = 0; i < t.RowCount; ++i) {
    std::vector<TDnTableCell> cells(t.Headers.size());
    t.Row(i, &cells);
    QStringList line;
    for (const TDnTableCell& c : cells)
      line << (c.Kind == TDnTableCell::TKind::tkEmpty  ? QString()
               : c.Kind == TDnTableCell::TKind::tkText ? c.Text
                                                       : QString::number(c.Number));
    lines << line.join(u'|');
  }
  EXPECT_EQ(lines, (QStringList{U("ge\u00E4ndert|3010299|Rohr||||3010210"),
                                U("ge\u00E4ndert|2|Muffe|20|22|10|"), U("neu|6|neu||3||"),
                                U("entfernt|5|alt|7|||")}));
}

TEST_F(CompareTest, ChangeSizeForSorting) {
  // Article 2 has price unit 2; both its list and net prices fall 20 %, and the size is the
  // amount, 20. Article 4 goes from price 0, so it has no percent and no size.
  Compare({{"DATANORM.001",
            {"A;N;1;;Rohr;;1;0;Stk;1000", "A;N;2;;Muffe;;2;0;Stk;2000", "A;N;3;;Bogen;;1;0;Stk;400",
             "A;N;4;;Kappe;;1;0;Stk;0"}}},
          {{"DATANORM.001",
            {"A;N;1;;Rohr;;1;0;Stk;1050", "A;N;2;;Muffe;;2;0;Stk;1600",
             "A;N;3;;Bogen neu;;1;0;Stk;400", "A;N;4;;Kappe;;1;0;Stk;100", "A;N;5;;neu"}}});
  const struct {
    const char* Nr;
    bool Has;
    double Size;
  } cases[] = {
      {"1", true, 5.0},   // +5 %
      {"2", true, 20.0},  // list and net price -20 %: the amount
      {"3", false, 0},    // text only
      {"4", false, 0},    // from 0: no percent
      {"5", false, 0},    // new
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Nr);
    // Starts at −1 and is checked only when CmpChangeSize reports a size.
    double size = -1;
    EXPECT_EQ(CmpChangeSize(Cmp, *Row(c.Nr), &size), c.Has);
    if (c.Has) {
      EXPECT_NEAR(size, c.Size, 1e-9);
    }
  }
}

TEST_F(CompareTest, FinishMessageCountsByKind) {
  // Article 1's price changes, 2 stays the same without a price, 5 is removed and 6 is new.
  Compare({{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1000", "A;N;2;;Muffe", "A;N;5;;alt"}}},
          {{"DATANORM.001", {"A;N;1;;Rohr;;1;0;Stk;1100", "A;N;2;;Muffe", "A;N;6;;neu"}}});
  // Setting Unchanged makes the filter select all four rows. The message counts kinds in the order
  // new, removed, changed, unchanged, uses the singular for one article, and has no parentheses
  // for an empty list.
  TDnCmpFilter all;
  all.Unchanged = true;
  EXPECT_EQ(CmpExportDoneText(SelectCmpRows(Cmp, all), U("a.csv")),
            U("4 Artikel wurden exportiert (1 neu, 1 entfernt, 1 ge\u00E4ndert, "
              "1 unver\u00E4ndert):\na.csv"));
  TDnCmpFilter onlyNew;
  QString err;
  ASSERT_TRUE(ParseCmpOnly(U("new"), &onlyNew, &err));
  EXPECT_EQ(CmpExportDoneText(SelectCmpRows(Cmp, onlyNew), U("a.csv")),
            U("1 Artikel wurde exportiert (1 neu):\na.csv"));
  EXPECT_EQ(CmpExportDoneText({}, U("a.csv")), U("0 Artikel wurden exportiert:\na.csv"));
}

TEST(CompareDoubt, SameFilesOrTheOlderDeliveryIsNewer) {
  // Dates are day.month.year. Only an older side dated after the newer side gives a warning; the
  // same files give their own message; dates that are empty, year-only or impossible give none.
  const struct {
    const char* OldDate;
    const char* NewDate;
    bool Same;
    const char* Expected;
  } cases[] = {
      {"15.07.2024", "15.01.2025", false, ""},
      {"15.01.2025", "15.01.2025", false, ""},
      {"15.01.2025", "15.07.2024", false,
       "Die als \u00E4ltere gew\u00E4hlte Lieferung (Stand 15.01.2025) ist neuer als die andere "
       "(Stand 15.07.2024); neue und entfernte Artikel w\u00E4ren vertauscht."},
      {"15.01.2025", "15.01.2025", true,
       "Beide Lieferungen sind dieselben Dateien; der Vergleich findet keine \u00C4nderungen."},
      // Dates that cannot be read give no doubt.
      {"", "15.07.2024", false, ""},
      {"2025", "15.07.2024", false, ""},
      {"31.02.2025", "15.07.2024", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.OldDate) + " / " + c.NewDate);
    // Catalogs are built directly with only Datum set; no files are loaded.
    TDnCatalog older, newer;
    older.Datum = U(c.OldDate);
    newer.Datum = U(c.NewDate);
    EXPECT_EQ(CompareDoubtText(older, newer, c.Same), U(c.Expected));
  }
}

// Paths are compared by the files they name: "./a.001" and a link to a.001 match a.001, order does
// not matter, a differing count does not match, and two empty lists give false.
TEST(CompareDoubt, SameFilesByTheirCanonicalPaths) {
  QTemporaryDir dir;
  const QString a = dir.filePath(U("a.001")), b = dir.filePath(U("b.001"));
  for (const QString& f : {a, b}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(a, dir.filePath(U("link.001"))));
  EXPECT_TRUE(SameFiles({a}, {a}));
  EXPECT_TRUE(SameFiles({a}, {dir.filePath(U("./a.001"))}));
  EXPECT_TRUE(SameFiles({a}, {dir.filePath(U("link.001"))}));
  EXPECT_TRUE(SameFiles({a, b}, {b, a}));
  EXPECT_FALSE(SameFiles({a}, {b}));
  EXPECT_FALSE(SameFiles({a}, {a, b}));
  EXPECT_FALSE(SameFiles({}, {}));
}

// One decimal with a German comma. Values that round to 0,0 get no sign: 0.01 and −0.04 both give
// "0,0 %".
TEST(ComparePercentText, Rounds) {
  EXPECT_EQ(CmpPercentText(4.15), U("+4,2 %"));
  EXPECT_EQ(CmpPercentText(-3.0), U("\u22123,0 %"));
  EXPECT_EQ(CmpPercentText(0.01), U("0,0 %"));
  EXPECT_EQ(CmpPercentText(-0.04), U("0,0 %"));
}

}  // namespace

namespace {

// The table must fit the 32 bits of the uint32_t masks used above. Both named indices must point
// to their columns, and every key must be unique and accepted by ParseCmpOnly.
TEST(CompareFields, TableIsConsistent) {
  // A bit mask per article holds the changed fields.
  ASSERT_LE(kDnCmpFields.size(), 32u);
  EXPECT_EQ(kDnCmpFields[size_t(kDnCmpListenpreis)].Col, TDnCol::dcListenpreis);
  EXPECT_EQ(kDnCmpFields[size_t(kDnCmpLangtext)].Col, TDnCol::dcLangtext);
  QStringList keys;
  for (const TDnCmpField& f : kDnCmpFields) {
    const QString key = QLatin1String(f.Key);
    EXPECT_FALSE(keys.contains(key)) << f.Key;
    keys << key;
    // Every key works for --only.
    TDnCmpFilter filter;
    QString err;
    EXPECT_TRUE(ParseCmpOnly(key, &filter, &err)) << f.Key;
  }
}

}  // namespace

namespace {

// Large enough for the comparison's two threads; the split must not lose or double a match,
// also where the newer delivery's order differs from the older one's.
TEST(CompareLarge, TwoThreadsGiveTheSameCounts) {
  // Older article i has the number i and price 1000 + i.
  constexpr int kCount = 60000;
  TDnCatalog older, newer;
  TDnSourceInfo src;
  for (int i = 0; i < kCount; ++i)
    older.ParseRecord(TDnFormat::dfDN4,
                      QStringLiteral("A;N;%1;;Rohr %1;;1;0;Stk;%2").arg(i).arg(1000 + i), src);
  // The newer delivery in reverse order: every 100th article gone, every 100th + 1 repriced,
  // every 100th + 2 renamed to a new number.
  for (int i = kCount - 1; i >= 0; --i) {
    // Of 60000 articles: each i % 100 == 0 is dropped (600), i % 100 == 1 costs 10 more (600
    // changed), and i % 100 == 2 gets number 60000 + i (600 new, 600 more removed). So 1200 are
    // removed and 58200 are unchanged.
    if (i % 100 == 0) continue;
    const int nr = i % 100 == 2 ? kCount + i : i;
    const int price = 1000 + i + (i % 100 == 1 ? 10 : 0);
    // The text keeps i, so renumbered articles differ from their originals only in number.
    newer.ParseRecord(TDnFormat::dfDN4,
                      QStringLiteral("A;N;%1;;Rohr %2;;1;0;Stk;%3").arg(nr).arg(i).arg(price), src);
  }
  TDnComparison cmp;
  cmp.Compare(older, newer);
  EXPECT_EQ(cmp.CountRemoved(), 2 * kCount / 100);
  EXPECT_EQ(cmp.CountNew(), kCount / 100);
  EXPECT_EQ(cmp.CountChanged(), kCount / 100);
  EXPECT_EQ(cmp.CountField(kDnCmpListenpreis), kCount / 100);
  EXPECT_EQ(cmp.CountUnchanged(), kCount - 3 * kCount / 100);
  // Every row's articles carry the same number, and the positions point back at them.
  for (size_t r = 0; r < cmp.Rows().size(); ++r) {
    // Rows with both sides must match by number, which checks that the split over threads never
    // pairs the wrong articles.
    const TDnCmpRow& row = cmp.Rows()[r];
    if (row.Old && row.New) {
      ASSERT_EQ(older.Str(row.Old->ArtNr), newer.Str(row.New->ArtNr));
    }
    const TDnCatalog& cat = row.New ? newer : older;
    // CatalogIndex(r) is the row's position in Articles of the newer side, or of the older side
    // for removed rows.
    ASSERT_EQ(&cat.Articles[cmp.CatalogIndex(r)], row.New ? row.New : row.Old);
  }
}

TEST(CompareLarge, StopsWithTDnCancelledOnceTheFlagIsSet) {
  // On one thread, and on two for a large catalog.
  for (const int count : {100, 60000}) {
    SCOPED_TRACE(count);
    TDnCatalog older, newer;
    TDnSourceInfo src;
    for (int i = 0; i < count; ++i)
      for (TDnCatalog* cat : {&older, &newer})
        cat->ParseRecord(TDnFormat::dfDN4, QStringLiteral("A;N;%1;;Rohr %1;;1;0;Stk;1000").arg(i),
                         src);
    // The flag is set before the call, so Compare throws TDnCancelled. After the flag is cleared,
    // the same object compares again in full; the sides are identical, so every article is
    // unchanged.
    std::atomic<bool> cancel{true};
    TDnComparison cmp;
    EXPECT_THROW(cmp.Compare(older, newer, &cancel), TDnCancelled);
    cancel = false;
    cmp.Compare(older, newer, &cancel);
    EXPECT_EQ(cmp.CountUnchanged(), count);
  }
}

}  // namespace
