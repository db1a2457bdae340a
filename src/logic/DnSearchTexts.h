#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QHash>
#include <QString>
#include <utility>
#include <vector>

#include "infra/DnTextStore.h"
#include "model/DatanormModel.h"

/// One word of a search, prepared for TDnSearchTexts::Contains on one store.
struct TDnSearchWord {
  QString Text;
  QByteArray Latin1;           ///< Text as Latin-1, empty when it has other characters
  std::vector<uint8_t> Group;  ///< per group text of the store: whether it contains Text
};

/// The search texts of a catalog's articles, one per article, same index. Packed as Latin-1
/// where every character allows it (nearly always), else as UTF-16, to halve their memory. The
/// group names at the end of a text are the same for all articles of a group and are kept once
/// per group. A word never runs from one field into the next (the fields are separated by
/// U+0001), so looking for it in the article's part and in its group's part finds what looking
/// in the whole text would.
class TDnSearchTexts {
 public:
  TDnSearchTexts() = default;
  TDnSearchTexts(TDnSearchTexts&&) = default;
  TDnSearchTexts& operator=(TDnSearchTexts&&) = default;
  /// Reserves room for \a count entries.
  void ReserveFor(qsizetype count);
  /// Appends a text that has no group part.
  void Append(QStringView text);
  /// Appends the text \a own, U+0001 and the group names \a group, which earlier entries may
  /// share: kept once for equal \a groupKey.
  void Append(QStringView own, QStringView group, std::pair<quint64, quint64> groupKey);
  /// Moves all entries of \a other behind this one's.
  void AppendAll(TDnSearchTexts&& other);
  qsizetype size() const { return qsizetype(FLen.size()); }
  /// The whole text of entry \a i.
  QString At(qsizetype i) const;
  /// \a word prepared for Contains on this store.
  TDnSearchWord Word(const QString& word) const;
  /// Whether entry \a i contains the prepared \a word (exact code units).
  bool Contains(qsizetype i, const TDnSearchWord& word) const;
  qint64 MemoryBytes() const;

 private:
  static constexpr uint32_t kNoGroup = 0xFFFFFFFFu;
  TDnPackedTexts FTexts;
  std::vector<TDnTextPlace> FPlace;
  std::vector<uint32_t> FLen;
  std::vector<uint32_t> FGroup;  // index into FGroups, or kNoGroup
  std::vector<QString> FGroups;
  QHash<std::pair<quint64, quint64>, uint32_t> FGroupIndex;
};

/// The text that the article table's search looks in: its fields joined by U+0001, with
/// only the letters A–Z lowered. The short text's lines come once with a blank between them,
/// and once more joined without it where the reader joined them.
QString SearchText(const TDnCatalog& cat, const TDnArticle& a);

/// The search texts of all articles of \a cat, in catalog order.
TDnSearchTexts BuildSearchTexts(const TDnCatalog& cat);
