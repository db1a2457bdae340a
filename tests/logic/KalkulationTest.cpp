// SPDX-License-Identifier: MIT
// The quote and markups as the user sees them: the info line, the metal line of the detail
// pane and of `show`, and the values kept in the settings.
#include <gtest/gtest.h>

#include <QDate>

#include "TestCatalog.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnKalkulation.h"
#include "model/DnCatalog.h"

namespace {

TEST(KalkulationTest, InfoLineShowsTheQuoteAndWhenItIsOld) {
  TDnKalkulation k;
  EXPECT_EQ(NotierungText(k), QString());
  k.Notierung = 879;
  EXPECT_EQ(NotierungText(k), QStringLiteral("Cu 879,00 \u20AC/100 kg"));
  EXPECT_FALSE(NotierungAlt(k, QDate(2030, 1, 1)));  // no date: never old
  k.NotierungDatum = QStringLiteral("01.12.2026");
  k.Bezugskosten = 1.5;
  EXPECT_EQ(NotierungText(k),
            QStringLiteral("Cu 879,00 \u20AC/100 kg vom 01.12.2026 + 1,5 % Bezugskosten"));
  k.Notierung = 1234.5;
  k.Bezugskosten = 0;
  EXPECT_EQ(NotierungText(k), QStringLiteral("Cu 1.234,50 \u20AC/100 kg vom 01.12.2026"));
  // Old after 31 days.
  EXPECT_FALSE(NotierungAlt(k, QDate(2027, 1, 1)));
  EXPECT_TRUE(NotierungAlt(k, QDate(2027, 1, 2)));
  EXPECT_FALSE(NotierungAlt(k, QDate(2026, 11, 1)));
}

// The line of the detail pane and of `show`, from catalog lines: weights for 100 and 1,000
// units shown per price unit, surcharge and selling price in the catalog's currency.
TEST(KalkulationTest, MetalLineOfTheDetailPane) {
  TDnCatalog cat;
  Feed(cat, TDnFormat::dfDN4,
       {"A;N;C1;00;NYM-J 3x1,5;;2;2;M;4500;E10;01;", "B;N;C1;;;;1;150;250;;;;;;;;",
        "A;N;C2;00;Aderleitung;;2;0;ST;199;E20;01;", "B;N;C2;;;;2;150;1234;;;;;;;;",
        "A;N;P1;00;Dose;;2;0;ST;1234;E20;01;"});
  struct TCase {
    const char* Nr;
    const char* Line;
  };
  // Without a quote or markup: the metal alone.
  const TCase plain[] = {
      {"C1", "Metall: 2,50 kg Kupfer je 100 m, Basis 150,00 \u20AC/100 kg"},
      {"C2", "Metall: 0,0123 kg Kupfer je St\u00FCck, Basis 150,00 \u20AC/100 kg"},
      {"P1", ""},
  };
  for (const TCase& c : plain) {
    SCOPED_TRACE(c.Nr);
    EXPECT_EQ(MetallZeile(cat, Art(cat, c.Nr)), QString::fromUtf8(c.Line));
    EXPECT_EQ(DetailTexts(cat, &Art(cat, c.Nr)).Metall, QString::fromUtf8(c.Line));
  }
  cat.Kalkulation.Notierung = 879;
  cat.Kalkulation.HasAufschlag = true;
  cat.Kalkulation.Aufschlag = 25;
  cat.Kalkulation.GruppenAufschlag.insert(QStringLiteral("E20"), 12.5);
  const TCase priced[] = {
      // 2.5 kg × 729 / 100 = 18.225; VK (45.00 + 18.23) × 1.25 = 79.0375
      {"C1",
       "Metall: 2,50 kg Kupfer je 100 m, Basis 150,00 \u20AC/100 kg \u2013 Zuschlag bei "
       "879,00 \u20AC/100 kg: 18,23 EUR je 100 m  \u00B7  VK 79,04 EUR je 100 m "
       "(Aufschlag 25 %)"},
      // 0.01234 kg × 729 / 100 = 0.0900; VK (1.99 + 0.09) × 1.125 = 2.34
      {"C2",
       "Metall: 0,0123 kg Kupfer je St\u00FCck, Basis 150,00 \u20AC/100 kg \u2013 Zuschlag bei "
       "879,00 \u20AC/100 kg: 0,09 EUR je St\u00FCck  \u00B7  VK 2,34 EUR je St\u00FCck "
       "(Aufschlag 12,5 %)"},
      {"P1", "VK 13,88 EUR je St\u00FCck (Aufschlag 12,5 %)"},
  };
  for (const TCase& c : priced) {
    SCOPED_TRACE(c.Nr);
    EXPECT_EQ(MetallZeile(cat, Art(cat, c.Nr)), QString::fromUtf8(c.Line));
  }
  // Aluminium has no quote here: no surcharge, the selling price from the price as it is.
  TDnCatalog al;
  Feed(al, TDnFormat::dfDN5,
       {"A;N;S1;Schiene;;ST;2;0;500;E20;;;", "Z;N;S1;1;3;AL;1;1;250;100;100;1;"});
  al.Kalkulation = cat.Kalkulation;
  EXPECT_EQ(MetallZeile(al, Art(al, "S1")),
            QStringLiteral("Metall: 1,00 kg Aluminium je St\u00FCck, Basis 250,00 \u20AC/100 kg"
                           "  \u00B7  VK 5,63 EUR je St\u00FCck (Aufschlag 12,5 %)"));
}

}  // namespace
