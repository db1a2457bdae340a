// SPDX-License-Identifier: MIT
// Metal data of B and Z records, surcharges at a quote and selling prices with markups.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "TestCatalog.h"
#include "model/DnCatalog.h"
#include "model/DnPricing.h"

namespace {

// A minimal A record for article K1 in each format. Each case feeds it before its B or Z lines, so
// the metal data has an article to attach to.
const char* const kA4 = "A;N;K1;00;Kabel;;1;0;ST;10000;E10;01;";
const char* const kA5 = "A;N;K1;Kabel;;ST;1;0;10000;E10;;;";

// Gives "-" when the catalog reports no metal data for the article. Otherwise QString::number
// writes the values without trailing zeros: 150.5, not 150.50.
std::string MetallText(const TDnCatalog& cat, const char* nr) {
  TDnMetall m;
  if (!cat.Metall(Art(cat, nr), &m)) return "-";
  return (m.Name +
          QStringLiteral(" %1 kg/%2, Basis %3")
              .arg(QString::number(m.Gewicht), QString::number(m.Menge), QString::number(m.Basis)))
      .toStdString();
}

struct TMetallCase {
  const char* Name;
  TDnFormat Fmt;
  std::vector<const char*> Lines;
  const char* Expected;  // MetallText, "-" for none
  // Counted through cat.CntMetallUngueltig, which each case expects to see for its lines alone.
  int Invalid;           // metal fields reported invalid
};

TEST(MetallTest, RecordLinesToMetalData) {
  const TDnFormat d4 = TDnFormat::dfDN4, d5 = TDnFormat::dfDN5;
  const std::vector<TMetallCase> cases = {
      {"B, code 1: weight for 100 units",
       d4,
       {kA4, "B;N;K1;EVB;456;;1;150;250;4003;;010204;0;1;;;"},
       "Kupfer 2.5 kg/100, Basis 150",
       0},
      {"B, code 2: weight for 1000 units",
       d4,
       {kA4, "B;N;K1;;;;2;150,50;1234;;;;;;;;"},
       "Kupfer 12.34 kg/1000, Basis 150.5",
       0},
      {"B, code 0: no metal", d4, {kA4, "B;N;K1;;;;0;150;250;;;;;;;;"}, "-", 0},
      {"B, code empty: no metal", d4, {kA4, "B;N;K1;;;;;;;;;;;;;;"}, "-", 0},
      {"B, code 0 clears earlier data",
       d4,
       {kA4, "B;N;K1;;;;1;150;250;;;;;;;;", "B;N;K1;;;;0;;;;;;;;;;"},
       "-",
       0},
      {"B, change with empty code keeps data",
       d4,
       {kA4, "B;N;K1;;;;1;150;250;;;;;;;;", "B;A;K1;M;;;;;;;;;;;;;"},
       "Kupfer 2.5 kg/100, Basis 150",
       0},
      {"B, unknown code", d4, {kA4, "B;N;K1;;;;3;150;250;;;;;;;;"}, "-", 1},
      {"B, letter as code", d4, {kA4, "B;N;K1;;;;x;150;250;;;;;;;;"}, "-", 1},
      {"B, base not a number", d4, {kA4, "B;N;K1;;;;1;abc;250;;;;;;;;"}, "-", 1},
      {"B, base missing", d4, {kA4, "B;N;K1;;;;1;;250;;;;;;;;"}, "-", 1},
      {"B, negative base", d4, {kA4, "B;N;K1;;;;1;-5;250;;;;;;;;"}, "-", 1},
      {"B, weight not a number", d4, {kA4, "B;N;K1;;;;1;150;2x0;;;;;;;;"}, "-", 1},
      {"Z form 3, copper",
       d5,
       {kA5, "Z;N;K1;1;3;CU;1;1;150;100;250;100;"},
       "Kupfer 2.5 kg/100, Basis 150",
       0},
      {"Z form 3, base per kg, aluminium",
       d5,
       {kA5, "Z;N;K1;1;3;AL;1;1;2,5;1;1,5;;"},
       "Aluminium 1.5 kg/1, Basis 250",
       0},
      {"Z form 3, no metal named",
       d5,
       {kA5, "Z;N;K1;1;3;;1;1;150;;300;1000;"},
       "Kupfer 3 kg/1000, Basis 150",
       0},
      {"Z form 3, weight units unknown", d5, {kA5, "Z;N;K1;1;3;CU;1;1;150;100;250;7;"}, "-", 1},
      {"Z form 3, weight not a number", d5, {kA5, "Z;N;K1;1;3;CU;1;1;150;100;zz;100;"}, "-", 1},
      {"Z form 3, base not a number", d5, {kA5, "Z;N;K1;1;3;CU;1;1;;100;250;100;"}, "-", 1},
      {"Z form 3, delete",
       d5,
       {kA5, "Z;N;K1;1;3;CU;1;1;150;100;250;100;", "Z;L;K1;1;3;;;;;;;;"},
       "-",
       0},
      {"Z form 2 is no metal data", d5, {kA5, "Z;N;K1;1;2;CU;1;+;1;1;5;800;900;1;50;1;"}, "-", 0},
  };
  // A fresh catalog for each case, so counts and log lines belong to that case only.
  for (const TMetallCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDnCatalog cat;
    Feed(cat, c.Fmt, c.Lines);
    EXPECT_EQ(MetallText(cat, "K1"), c.Expected);
    EXPECT_EQ(cat.CntMetallUngueltig, c.Invalid);
    // An invalid field must be reported in the last log line, in words naming both the metal and
    // that it is invalid.
    if (c.Invalid > 0) {
      ASSERT_FALSE(cat.Log.isEmpty());
      EXPECT_TRUE(cat.Log.last().contains(QStringLiteral("ung\u00FCltig")))
          << cat.Log.last().toStdString();
      EXPECT_TRUE(cat.Log.last().contains(QStringLiteral("Metall")))
          << cat.Log.last().toStdString();
    }
  }
}

// The same lines are also written to a file and loaded, so reading bytes from a file must judge
// field 5 in the same way as Feed.
TEST(MetallTest, ZRecordsOfOtherFormsAreNeverStaffeln) {
  // Fields 8 to 16 of these lines read as a valid surcharge of form 1 (kind 2, value 8.00,
  // from 50 to 100): only field 5 tells that they are something else.
  const char* const kForms[] = {
      "Z;N;K1;1;2;CU;1;2;;1;1;800;900;1;50;100;", "Z;N;K1;1;3;CU;1;2;;1;1;800;900;1;50;100;",
      "Z;N;K1;1;9;CU;1;2;;1;1;800;900;1;50;100;", "Z;N;K1;1;X;CU;1;2;;1;1;800;900;1;50;100;"};
  for (const char* line : kForms) {
    SCOPED_TRACE(line);
    TDnCatalog cat;
    Feed(cat, TDnFormat::dfDN5, {kA5, line});
    EXPECT_EQ(Art(cat, "K1").StCount, 0);
    EXPECT_EQ(cat.CntStaffeln, 0);
    // The same line read from a file's bytes.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("DATANORM.001"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A V header comes first and each line ends in CR LF. The temporary directory and its file are
    // removed when dir goes out of scope at the end of each pass.
    f.write(QByteArray("V;050;A;20261201;EUR;Test;;;;;;;;;\r\n") + kA5 + "\r\n" + line + "\r\n");
    f.close();
    TDnCatalog file;
    file.LoadFiles({name}, {});
    EXPECT_EQ(Art(file, "K1").StCount, 0);
  }
  // Form 1 and an empty form still give Staffeln.
  for (const char* line :
       {"Z;N;K1;1;1;ab 10;;1;;1;1;500;;1;10;;", "Z;N;K1;1;;ab 10;;1;;1;1;500;;1;10;;"}) {
    TDnCatalog cat;
    Feed(cat, TDnFormat::dfDN5, {kA5, line});
    EXPECT_EQ(Art(cat, "K1").StCount, 1) << line;
  }
}

// Renaming K1 to K2 with A;X carries its metal data over. Deleting K3 and creating it again leaves
// it without the data of its earlier B record.
TEST(MetallTest, RenameAndDeleteMoveTheData) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN4,
       {kA4, "B;N;K1;;;;1;150;250;;;;;;;;", "A;X;K1;;K2;;;;;;;;", "A;N;K3;00;x;;1;0;ST;100;;;",
        "B;N;K3;;;;2;100;100;;;;;;;;", "A;L;K3;;;;;;;;;;", "A;N;K3;00;x;;1;0;ST;100;;;"});
  EXPECT_EQ(MetallText(cat, "K2"), "Kupfer 2.5 kg/100, Basis 150");
  EXPECT_EQ(MetallText(cat, "K3"), "-");
}

// 25 articles, each with the unknown code 7: all 25 are counted, but only 20 log lines name the
// code. K19 is the twentieth of K0 to K24 and must still be named, exactly once.
TEST(MetallTest, FirstTwentyInvalidNamedThenTheirTotal) {
  TDnCatalog cat;
  std::vector<std::string> lines;
  for (int i = 0; i < 25; ++i) {
    lines.push_back("A;N;K" + std::to_string(i) + ";00;x;;1;0;ST;100;;;");
    lines.push_back("B;N;K" + std::to_string(i) + ";;;;7;150;250;;;;;;;;");
  }
  std::vector<const char*> raw;
  for (const std::string& l : lines) raw.push_back(l.c_str());
  Feed(cat, TDnFormat::dfDN4, raw);
  EXPECT_EQ(cat.CntMetallUngueltig, 25);
  EXPECT_EQ(cat.Log.filter(QStringLiteral("Metallkennzeichen")).size(), 20);
  EXPECT_EQ(cat.Log.filter(QStringLiteral("bei Artikel K19 ung")).size(), 1);
}

// Surcharges as exact cents: weight × (quote − base) / 100, never below zero.
TEST(PricingTest, SurchargeInCents) {
  // The surcharge is weight / Menge × Units × (quote − base) / 100, rounded to cents. Example: 2.5
  // / 100 × 100 × (879 − 150) / 100 = 18.225 gives 18.23.
  struct TCase {
    double Gewicht;
    int Menge;
    double Basis;
    double Notierung;
    int Units;
    double Expected;
  };
  const std::vector<TCase> cases = {
      {2.5, 100, 150, 879, 1, 0.18},     // 0.025 kg × 729 / 100 = 0.18225
      {2.5, 100, 150, 879, 100, 18.23},  // 18.225 rounds up
      {2.5, 100, 150, 879, 10, 1.82},    // 1.8225
      {2.5, 100, 150, 879, 1000, 182.25},
      {12.34, 1000, 150.5, 879, 1000, 89.9},  // 12.34 × 728.5 / 100 = 89.8969
      {2.5, 100, 900, 879, 100, 0},           // quote below the base
      {0, 1, 150, 879, 1, 0},
      {1, 1, 150, 150.01, 1, 0},  // 0.0001 €
      {1.5, 1, 250, 1000, 1, 11.25},
  };
  for (const TCase& c : cases) {
    TDnMetall m{QStringLiteral("Kupfer"), c.Gewicht, c.Menge, c.Basis};
    double v = -1;
    EXPECT_TRUE(Metallzuschlag(m, c.Notierung, c.Units, &v));
    EXPECT_DOUBLE_EQ(v, c.Expected) << c.Gewicht << " kg/" << c.Menge << " x" << c.Units;
  }
  // Aluminium gets no surcharge from this quote. A quote of 0 also gives false, and then the
  // result is set to 0.
  double v = -1;
  EXPECT_FALSE(Metallzuschlag({QStringLiteral("Aluminium"), 1, 1, 100}, 879, 1, &v));
  EXPECT_FALSE(Metallzuschlag({QStringLiteral("Kupfer"), 1, 1, 100}, 0, 1, &v));
  EXPECT_EQ(v, 0);
}

// Rounding follows the decimal digits as written, so 1.005 gives 1.01 even though its binary value
// lies just below. A negative half is rounded away from zero: −2.345 gives −2.35.
TEST(PricingTest, RoundCentsOnTheWrittenDigits) {
  EXPECT_DOUBLE_EQ(RoundCents(12.725), 12.73);
  EXPECT_DOUBLE_EQ(RoundCents(1.005), 1.01);
  EXPECT_DOUBLE_EQ(RoundCents(18.225), 18.23);
  EXPECT_DOUBLE_EQ(RoundCents(18.2249), 18.22);
  EXPECT_DOUBLE_EQ(RoundCents(-2.345), -2.35);
  EXPECT_DOUBLE_EQ(RoundCents(99.999), 100.0);
}

// 879 plus 1 % delivery costs gives 887.79. A group's own markup is used first; the general one
// only applies to other groups, and only once HasAufschlag is set.
TEST(PricingTest, QuoteWithDeliveryCostsAndMarkupsByGroup) {
  TDnKalkulation k;
  k.Notierung = 879;
  k.Bezugskosten = 1;
  EXPECT_DOUBLE_EQ(WirksameNotierung(k), 887.79);
  k.GruppenAufschlag.insert(QStringLiteral("E10"), 30);
  double pct;
  EXPECT_TRUE(AufschlagFuer(k, QStringLiteral("E10"), &pct));
  EXPECT_EQ(pct, 30);
  EXPECT_FALSE(AufschlagFuer(k, QStringLiteral("E11"), &pct));
  k.HasAufschlag = true;
  k.Aufschlag = 25;
  EXPECT_TRUE(AufschlagFuer(k, QStringLiteral("E11"), &pct));
  EXPECT_EQ(pct, 25);
}

// The markup as the office computes it: exact cents, the half rounded up.
TEST(PricingTest, MarkupInExactCents) {
  const struct {
    double Price, Pct, Expected;
  } cases[] = {
      {223.65, 30, 290.75},  // 290.745: a binary product lies just below the half
      {28.23, 25, 35.29},    // 35.2875
      {2.08, 12.5, 2.34},   {12.34, 10, 13.57},  // 13.574
      {0.01, 50, 0.02},                          // 0.015
      {45.5425, 0, 45.54},  {100, 0.01, 100.01}, {1234567.89, 1000, 13580246.79},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(MitAufschlag(c.Price, c.Pct), c.Expected) << c.Price << " + " << c.Pct << " %";
}

// Selling prices per price unit from catalog lines: EK plus surcharge, times 1 + markup.
TEST(PricingTest, SellingPricesOfArticles) {
  // C1 and C2 are set to net 10.00 by the P line, C1 per 100 units. P1 has no metal and N1 no
  // purchase price. E20 has its own 10 %, while C1's group E10 falls back to the general 25 %.
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN4,
       {"A;N;C1;00;Kabel;;1;2;ST;1000;E10;01;", "B;N;C1;;;;1;150;250;;;;;;;;",
        "A;N;C2;00;Kabel;;1;0;ST;1000;E20;01;", "B;N;C2;;;;1;900;250;;;;;;;;",
        "A;N;P1;00;Dose;;1;0;ST;1234;E20;01;", "A;N;N1;00;Ohne EK;;1;0;ST;;E20;01;"});
  // C1: price unit 100 (code 2), net 10.00 per 100; C2 per 1; P1 without metal.
  Feed(cat, TDnFormat::dfDN4, {"P;A;C1;2;1000;;;;;;;C2;2;1000;;;;;;;P1;2;1234;;;;;;"});
  double v = -1;
  EXPECT_FALSE(Verkaufspreis(cat, Art(cat, "P1"), &v));  // no markup yet
  cat.Kalkulation.HasAufschlag = true;
  cat.Kalkulation.Aufschlag = 25;
  cat.Kalkulation.GruppenAufschlag.insert(QStringLiteral("E20"), 10);
  // C1 carries metal data, so its price is refused until a quote is set, even though a markup now
  // exists.
  EXPECT_FALSE(Verkaufspreis(cat, Art(cat, "C1"), &v));  // metal without a quote
  EXPECT_TRUE(Verkaufspreis(cat, Art(cat, "P1"), &v));
  EXPECT_DOUBLE_EQ(v, 13.57);  // 12.34 × 1.10 = 13.574
  EXPECT_FALSE(Verkaufspreis(cat, Art(cat, "N1"), &v));
  cat.Kalkulation.Notierung = 879;
  EXPECT_TRUE(ArtikelMetallzuschlag(cat, Art(cat, "C1"), &v));
  EXPECT_DOUBLE_EQ(v, 18.23);
  EXPECT_TRUE(Verkaufspreis(cat, Art(cat, "C1"), &v));
  EXPECT_DOUBLE_EQ(v, 35.29);  // (10.00 + 18.23) × 1.25 = 35.2875
  // C2's base of 900 lies above the quote of 879, so its surcharge is 0 and its selling price is
  // 10.00 × 1.10.
  EXPECT_TRUE(ArtikelMetallzuschlag(cat, Art(cat, "C2"), &v));
  EXPECT_DOUBLE_EQ(v, 0);  // quote below its base
  EXPECT_TRUE(Verkaufspreis(cat, Art(cat, "C2"), &v));
  EXPECT_DOUBLE_EQ(v, 11.0);  // 10.00 × 1.10
}

}  // namespace
