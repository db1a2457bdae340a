#pragma once
// SPDX-License-Identifier: MIT
// Helpers for tests that build a catalog from record lines.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "TestText.h"
#include "model/DnCatalog.h"

/// Feeds record lines as one input of format \a fmt.
inline void Feed(TDnCatalog& cat, TDnFormat fmt, const std::vector<const char*>& lines) {
  TDnSourceInfo src;
  for (const char* line : lines) cat.ParseRecord(fmt, U(line), src);
}

/// A record line from (field number, value) pairs; unnamed fields stay empty.
inline QString Rec(std::initializer_list<std::pair<int, const char*>> fields) {
  int count = 0;
  for (const auto& f : fields) count = std::max(count, f.first);
  QStringList parts(count);
  for (const auto& f : fields) parts[f.first - 1] = U(f.second);
  return parts.join(u';');
}

/// The article \a nr; fails the test (and hands back a blank article) when it is missing.
inline const TDnArticle& Art(const TDnCatalog& cat, const char* nr) {
  const TDnArticle* a = cat.FindArticle(U(nr));
  if (a == nullptr) {
    ADD_FAILURE() << "no article " << nr;
    static TDnArticle none;
    return none;
  }
  return *a;
}
