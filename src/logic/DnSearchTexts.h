#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QString>
#include <vector>

#include "infra/DnTextStore.h"
#include "model/DatanormModel.h"

/// The search texts of a catalog's articles, one per article, same index. Packed as Latin-1
/// where every character allows it (nearly always), else as UTF-16, to halve their memory.
class TDnSearchTexts {
 public:
  TDnSearchTexts() = default;
  TDnSearchTexts(TDnSearchTexts&&) = default;
  TDnSearchTexts& operator=(TDnSearchTexts&&) = default;
  /// Reserves room for \a count entries.
  void ReserveFor(qsizetype count);
  void Append(QStringView text);
  /// Moves all entries of \a other behind this one's.
  void AppendAll(TDnSearchTexts&& other);
  qsizetype size() const { return qsizetype(FLen.size()); }
  QString At(qsizetype i) const { return FTexts.Get(FPlace[size_t(i)], FLen[size_t(i)]); }
  /// Whether entry \a i contains \a needle (exact code units). \a latin1 is \a needle as
  /// Latin-1, or empty when it has characters beyond Latin-1.
  bool Contains(qsizetype i, QStringView needle, const QByteArray& latin1) const;
  qint64 MemoryBytes() const;

 private:
  TDnPackedTexts FTexts;
  std::vector<TDnTextPlace> FPlace;
  std::vector<uint32_t> FLen;
};

/// The text that the article table's search looks in: twelve fields joined by U+0001, with
/// only the letters A–Z lowered.
QString SearchText(const TDnCatalog& cat, const TDnArticle& a);

/// The search texts of all articles of \a cat, in catalog order.
TDnSearchTexts BuildSearchTexts(const TDnCatalog& cat);
