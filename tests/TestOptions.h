#pragma once
// SPDX-License-Identifier: MIT
// Comparing export options field by field, for tests of the layers that produce them.
#include <gtest/gtest.h>

#include "export/DnExport.h"

/// Expects every field of \a got to equal \a want's.
inline void ExpectOptions(const TCsvOptions& got, const TCsvOptions& want) {
  EXPECT_EQ(int(got.FileFormat), int(want.FileFormat));
  EXPECT_EQ(got.Cols, want.Cols);
  EXPECT_EQ(got.Delimiter.unicode(), want.Delimiter.unicode());
  EXPECT_EQ(got.DecimalComma, want.DecimalComma);
  EXPECT_EQ(got.Header, want.Header);
  EXPECT_EQ(int(got.LangMode), int(want.LangMode));
  EXPECT_EQ(int(got.Encoding), int(want.Encoding));
  EXPECT_EQ(got.PricePerUnit, want.PricePerUnit);
}
