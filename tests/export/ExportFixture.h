#pragma once
// SPDX-License-Identifier: MIT
// The writers' tests share one small catalog of three articles (tests/data/export/).
#include <gtest/gtest.h>

#include <QString>
#include <QStringView>
#include <QTemporaryDir>
#include <vector>

#include "model/DnCatalog.h"

/// A fresh catalog loaded from the export fixture, and a scratch folder for the files written.
class TExportFixture : public testing::Test {
 protected:
  static constexpr const char* kFixture = TESSARO_SOURCE_DIR "/tests/data/export/DATANORM.001";

  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Cat.LoadFiles({QString::fromUtf8(kFixture)}, {});
    ASSERT_EQ(Cat.Articles.size(), 3);
  }
  /// The article \a artNr; fails the test when it is missing.
  const TDnArticle* Art(const char16_t* artNr) const {
    const TDnArticle* a = Cat.FindArticle(QStringView(artNr));
    EXPECT_NE(a, nullptr);
    return a;
  }
  /// The three articles in catalog order.
  std::vector<const TDnArticle*> All() const { return {Art(u"1001"), Art(u"1002"), Art(u"1003")}; }
  QString Path(const QString& name) const { return FDir.filePath(name); }

  QTemporaryDir FDir;
  TDnCatalog Cat;
};
