// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "model/DnCatalog.h"
#include "model/DnUnits.h"

namespace {

constexpr TDnFormat kAllFormats[] = {TDnFormat::dfUnknown, TDnFormat::dfDN4, TDnFormat::dfDN5};

struct TUnitCase {
  const char* Me;
  const char* Expected;
};

// Cases whose result must not depend on the catalog's version.
TEST(UnitNameTest, SameInEveryFormat) {
  const TUnitCase cases[] = {
      {"PCE", "Stück"},
      {" MTR ", "m"},
      {"KGM", "kg"},
      {"H87", "Stück"},
      {"MTK", "m²"},
      {"MTQ", "m³"},
      {"KWH", "kWh"},
      {"\tPCE\r\n", "Stück"},
      // Two-letter codes that are also known abbreviations.
      {"RO", "Rolle"},
      {"PK", "Pck"},
      {"LM", "lfm"},
      // Free abbreviations: upper-cased, trailing dots dropped.
      {"Stk.", "Stück"},
      {"stk", "Stück"},
      {"STK..", "Stück"},
      {"STÜCK", "Stück"},
      {"Stück", "Stück"},
      {"stück", "Stück"},
      {"Stueck", "Stück"},
      {"qm", "m²"},
      {"m2", "m²"},
      {"m²", "m²"},
      {"M³", "m³"},
      {"cbm", "m³"},
      {"lfdm", "lfm"},
      {" Paar ", "Paar"},
      {"mtr", "m"},
      {"Kg", "kg"},
      {"Rol.", "Rolle"},
      {"Etu", "Etui"},
      // Lower case is never a code, and "PCE" is no abbreviation.
      {"pce", "pce"},
      {"Pce", "Pce"},
      {"kgm", "kgm"},
      // Unknown units come back exactly as delivered.
      {"Bogen", "Bogen"},
      {" Bogen ", " Bogen "},
      {"", ""},
      {"   ", "   "},
      {".", "."},
      {"STK. .", "STK. ."},
      // A no-break space is not trimmed away.
      {"PCE\u00a0", "PCE\u00a0"},
  };
  for (TDnFormat fmt : kAllFormats) {
    for (const TUnitCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "format " << int(fmt) << ": \"" << c.Me << '"');
      EXPECT_EQ(UnitName(QString::fromUtf8(c.Me), fmt).toStdString(), c.Expected);
    }
  }
}

struct TFormatCase {
  const char* Me;
  const char* Dn5;    // in a DATANORM 5 catalog
  const char* Other;  // in a DATANORM 4 catalog and before the version is known
};

// Two-letter unit codes and the package codes count only in DATANORM 5.
TEST(UnitNameTest, ShortCodesOnlyInDatanorm5) {
  const TFormatCase cases[] = {
      {"EA", "Stück", "EA"},  {"PR", "Paar", "PR"},    {"PA", "Paket", "PA"},
      {"BX", "Karton", "BX"}, {"CT", "Karton", "CT"},  {" EA ", "Stück", " EA "},
      {"BG", "Beutel", "BG"}, {"BO", "Flasche", "BO"}, {"CA", "Dose", "CA"},
      {"TU", "Tube", "TU"},   {"SA", "Sack", "SA"},    {"PF", "Palette", "PF"},
      {"BE", "Bund", "BE"},   {"DR", "Fass", "DR"},    {"ea", "ea", "ea"},
      {"bg", "bg", "bg"},     {"PR.", "PR.", "PR."},
  };
  for (const TFormatCase& c : cases) {
    SCOPED_TRACE(c.Me);
    EXPECT_EQ(UnitName(QString::fromUtf8(c.Me), TDnFormat::dfDN5).toStdString(), c.Dn5);
    EXPECT_EQ(UnitName(QString::fromUtf8(c.Me), TDnFormat::dfDN4).toStdString(), c.Other);
    EXPECT_EQ(UnitName(QString::fromUtf8(c.Me), TDnFormat::dfUnknown).toStdString(), c.Other);
  }
}

}  // namespace
