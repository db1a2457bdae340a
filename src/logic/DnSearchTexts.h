#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <span>
#include <utility>
#include <vector>

#include "infra/DnTextStore.h"
#include "model/DnCatalog.h"

struct TDnMatchRoom;

/// One word of a search, prepared for TDnSearchTexts::Contains on one store.
struct TDnSearchWord {
  QString Text;
  QByteArray Latin1;  ///< Text as Latin-1, empty when it has other characters
  /// Per group of the store: whether its shared fields contain Text; and one more, 0, for the
  /// entries of no group.
  std::vector<uint8_t> Group;
  bool Folded = false;     ///< looked for in the texts in the folded spelling
  bool Separator = false;  ///< Text holds U+0001
  /// Folded, yet the texts as stored hold it exactly where their folded spelling does: it
  /// neither touches what folding writes two letters for nor may the texts hold A–Z.
  bool AsIs = false;
  bool AnyGroup = false;  ///< some group's shared fields contain Text
};

/// A search text or word in the folded spelling: ß and ẞ become ss, ä, ö, ü (either case)
/// ae, oe, ue, and A–Z a–z; nothing else changes.
QString FoldSpelling(QStringView s);

/// The search texts of a catalog's articles, one per article, same index. Packed as Latin-1
/// where every character allows it (nearly always), else as UTF-16, to halve their memory.
/// Fields that many articles share, the maker and the Warengruppe with its names, are kept
/// once per group of articles alike in them; the rest of each text is kept per article. A word
/// never runs from one field into the next (the fields are separated by U+0001), so looking
/// for it in the article's part and in its group's fields finds what looking in the whole text
/// would.
class TDnSearchTexts {
 public:
  TDnSearchTexts() = default;
  TDnSearchTexts(TDnSearchTexts&&) = default;
  TDnSearchTexts& operator=(TDnSearchTexts&&) = default;
  /// Reserves room for \a count entries.
  void ReserveFor(qsizetype count);
  /// Appends a text that shares nothing with other entries.
  void Append(QStringView text);
  qsizetype size() const { return qsizetype(FPlace.size()); }
  /// The whole text of entry \a i.
  QString At(qsizetype i) const;
  /// \a word prepared for Contains on this store; with \a folded for its texts in the folded
  /// spelling (BuildFolded first), \a word being folded already.
  TDnSearchWord Word(const QString& word, bool folded = false) const;
  /// Whether entry \a i contains the prepared \a word (exact code units).
  bool Contains(qsizetype i, const TDnSearchWord& word) const;
  /// Appends to \a out the entries of [\a from, \a to) that contain every word, in order.
  /// Only reads the store: ranges may be searched on several threads at once.
  void Match(qsizetype from, qsizetype to, std::span<const TDnSearchWord> words,
             std::vector<uint32_t>& out) const;
  /// Prepares the texts in the folded spelling (FoldSpelling): kept apart for the entries that
  /// it changes, the others are searched as they are.
  void BuildFolded();
  bool HasFolded() const { return FHaveFolded; }
  qint64 MemoryBytes() const;

 private:
  friend class TDnSearchTextsBuilder;
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  // An entry's place in FTexts and its length in one word: the place above kLenBits, the
  // length below. A length that does not fit is kept in FLongLen.
  static constexpr int kLenBits = 24;
  static constexpr uint64_t kLenMask = (uint64_t(1) << kLenBits) - 1;
  /// Articles alike in maker and Warengruppe: Names in FNames, Maker in FMakers or kNone when
  /// the maker is in the article's own part.
  struct TGroup {
    uint32_t Names;
    uint32_t Maker;
  };
  /// An entry's word: \a length above kLenMask is cut to kLenMask, the caller keeps it apart.
  static uint64_t Pack(TDnTextPlace place, qsizetype length);
  TDnTextPlace PlaceOf(qsizetype i) const { return FPlace[size_t(i)] >> kLenBits; }
  qsizetype LengthOf(qsizetype i) const;
  /// Whether the own text at \a place of \a length, in group \a g, contains \a word.
  bool Has(TDnTextPlace place, qsizetype length, const TDnPackedTexts& store, uint32_t g,
           const TDnSearchWord& word) const;
  /// The entry of the folded text of entry \a i in FFolded, or -1 when its text is unchanged.
  qsizetype FoldedOf(qsizetype i) const;
  /// Puts in \a room.Found, in order, the places j in [0, \a count) whose entry
  /// \a entries[j] (rising with j) has \a word in its own text, folded where \a word asks for
  /// it. The other vectors of \a room are room for the work.
  void FindOwn(const uint32_t* entries, size_t count, const TDnSearchWord& word,
               TDnMatchRoom& room) const;
  /// Sets FFollows for all entries.
  void MarkFollows();

  TDnPackedTexts FTexts;
  std::vector<uint64_t> FPlace;
  std::vector<std::pair<qsizetype, qsizetype>> FLongLen;  // (entry, length) in entry order
  std::vector<uint32_t> FGroup;                           // index into FGroups, or kNone
  // Bit i: the own text of entry i lies right behind that of entry i - 1, both Latin-1 and
  // neither empty, so that both are searched as one.
  std::vector<uint64_t> FFollows;
  std::vector<TGroup> FGroups;
  std::vector<QString> FNames;   // U+0001, the Warengruppe, U+0001 and the names of both groups
  std::vector<QString> FMakers;  // U+0001 and the maker
  // The folded spelling: the entries it changes, in order, with their folded own text; the
  // shared fields folded.
  struct TFolded {
    uint32_t Entry;
    TDnTextPlace Place;
    qsizetype Length;
  };
  bool FHaveFolded = false;
  bool FFoldCase = false;  // some changed text holds A–Z
  TDnPackedTexts FFoldTexts;
  std::vector<TFolded> FFolded;
  std::vector<uint64_t> FFoldFollows;  // as FFollows, for FFolded
  std::vector<QString> FFoldNames;
  std::vector<QString> FFoldMakers;
};

/// The text that the article table's search looks in: its fields joined by U+0001, with
/// only the letters A–Z lowered. The Kurztext's lines come once with a blank between them,
/// and once more joined without it where the reader joined them.
QString SearchText(const TDnCatalog& cat, const TDnArticle& a);

/// The search texts of all articles of \a cat, in catalog order.
TDnSearchTexts BuildSearchTexts(const TDnCatalog& cat);

/// Whether the search may use the widest comparisons the processor offers (the default) or only
/// those every 64-bit x86 processor has; tests try both. Returns whether the widest are used.
bool DnSearchUseWidestScan(bool on);
