#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "export/DnColumns.h"
#include "export/DnNumbers.h"
#include "model/DnCatalog.h"

// Comparing two deliveries of a catalog: the articles of an older and a newer catalog matched
// by article number, each new, removed, changed or unchanged, and for a changed one which of
// the compared values differ.

/// What became of an article between the older and the newer delivery.
enum class TDnCmpStatus : uint8_t { csUnchanged, csChanged, csNew, csRemoved };

/// The kinds of change that the command line's --only and the window's selector name; a field
/// belongs to exactly one.
enum class TDnCmpKind : uint8_t { ckPrice, ckText, ckUnit, ckGroup, ckRabatt, ckEAN, ckMaker };
constexpr int kDnCmpKindCount = 7;

class TDnCmpContext;

/// One compared value: its key (JSON, --only), the column whose long name heads it and whose
/// cell shows it, its kind, and for numbers how to get the number. A field with \a Same decides
/// equality itself (faster than comparing cell texts, or without keeping texts); any other is
/// equal when its numbers, stored texts or cell texts are. One more value to compare is one
/// more entry of kDnCmpFields.
struct TDnCmpField {
  const char* Key;
  TDnCol Col;
  TDnCmpKind Kind;
  /// For a numeric field: false when the article has no such value, else the value in *v.
  bool (*Number)(const TDnCatalog& cat, const TDnArticle& a, double* v);
  /// Optional equality test of the field for an article of each side.
  bool (*Same)(TDnCmpContext& ctx, const TDnArticle& o, const TDnArticle& n);
};

/// Every compared value, in the order of the change table. At most 32 (a bit mask per article).
extern const std::vector<TDnCmpField> kDnCmpFields;
/// Indexes of the list price and the Langtext in kDnCmpFields.
constexpr int kDnCmpListenpreis = 0;
constexpr int kDnCmpLangtext = 9;

/// The field's German name ("Listenpreis"), the long name of its column.
QString CmpFieldName(int field);
/// "Preise", "Texte", …: the German name of a kind of change.
QString CmpKindName(TDnCmpKind kind);
/// The key of a kind for --only: "price", "text", "unit", "group", "rabatt", "ean", "maker".
QString CmpKindKey(TDnCmpKind kind);

/// Whether field \a field is the same in \a o (of ctx.Old) and \a n (of ctx.New).
bool SameField(TDnCmpContext& ctx, int field, const TDnArticle& o, const TDnArticle& n);

/// One article of the comparison: the article of each side (null where it is missing), the
/// fields that differ (bit i for kDnCmpFields[i]) and its status.
struct TDnCmpRow {
  const TDnArticle* Old = nullptr;
  const TDnArticle* New = nullptr;
  uint32_t Changed = 0;
  TDnCmpStatus Status = TDnCmpStatus::csUnchanged;
  /// The newer delivery renamed the article: Old carries the former number (changed even
  /// when no field differs).
  bool Renamed = false;
};

/// One field's old and new value as the table shows them, and for numbers the change.
struct TDnCmpValue {
  QString OldText;
  QString NewText;
  bool HasOld = false, HasNew = false;  ///< numbers only: whether each side has the value
  double OldNumber = 0, NewNumber = 0;
  bool HasPercent = false;  ///< numbers with both values and an old value other than 0
  double Percent = 0;       ///< change in percent of the old value
};

/// A list-price change for the summary's largest rises and falls.
struct TDnPriceChange {
  const TDnCmpRow* Row;
  double Old, New, Percent;
};

/// Equality helpers with per-side caches; used by the fields' Same functions during Compare.
class TDnCmpContext {
 public:
  TDnCmpContext(TDnCatalog& oldCat, TDnCatalog& newCat);
  ~TDnCmpContext();
  TDnCatalog& Old;
  TDnCatalog& New;
  /// Whether the stored texts \a o (in the old catalog) and \a n (in the new one) are equal.
  bool SameText(TDnStr o, TDnStr n) const;
  /// Whether both articles get the same discounts (own ones, or their group's).
  bool SameRabatt(const TDnArticle& o, const TDnArticle& n);
  /// Whether both articles have the same Langtext: compares a hash of what each Langtext is
  /// made of, and only where those differ the finished texts. With DeferLangtext it does not
  /// build texts (which fills the catalogs' caches) but sets Deferred and answers false.
  bool SameLangtext(const TDnArticle& o, const TDnArticle& n);
  bool DeferLangtext = false;
  bool Deferred = false;

 private:
  struct TSide;
  std::array<TSide*, 2> FSide;
};

/// The comparison of an older with a newer catalog. Keeps pointers into both catalogs, which
/// must outlive it and stay unchanged but for their Langtext caches. One thread at a time.
class TDnComparison {
 public:
  /// Matches the articles of \a oldCat and \a newCat by article number and classifies them,
  /// on two threads for a large catalog.
  /// The rows: the newer catalog's articles in its order, then the removed ones in the older
  /// catalog's order. Fills the older catalog's Langtext cache only for articles whose
  /// Langtexte seem to differ. Once \a cancel (if given) is set, it stops within a few thousand
  /// articles with TDnCancelled and leaves a comparison only fit to be dropped.
  void Compare(TDnCatalog& oldCat, TDnCatalog& newCat, const std::atomic<bool>* cancel = nullptr);

  bool IsEmpty() const { return FOld == nullptr; }
  TDnCatalog& OldCatalog() const { return *FOld; }
  TDnCatalog& NewCatalog() const { return *FNew; }
  const std::vector<TDnCmpRow>& Rows() const { return FRows; }

  qsizetype CountNew() const { return FCount[size_t(TDnCmpStatus::csNew)]; }
  qsizetype CountRemoved() const { return FCount[size_t(TDnCmpStatus::csRemoved)]; }
  qsizetype CountChanged() const { return FCount[size_t(TDnCmpStatus::csChanged)]; }
  qsizetype CountUnchanged() const { return FCount[size_t(TDnCmpStatus::csUnchanged)]; }
  /// How many changed articles the newer delivery renamed.
  qsizetype CountRenamed() const { return FRenamed; }
  /// How many changed articles differ in kDnCmpFields[\a field].
  qsizetype CountField(int field) const { return FFieldCount[size_t(field)]; }
  /// How many changed articles have a change of kind \a kind.
  qsizetype CountKind(TDnCmpKind kind) const { return FKindCount[size_t(kind)]; }
  /// The articles in both deliveries with a list price other than 0 on both sides, and their
  /// average list-price change in percent (0 when there are none).
  qsizetype ListPriceCompared() const { return FListCompared; }
  double AverageListPriceChange() const {
    return FListCompared ? FListPercentSum / double(FListCompared) : 0.0;
  }
  /// The \a n largest list-price rises (\a rises) or falls, by percent, largest first; equal
  /// percentages keep the newer catalog's order.
  std::vector<TDnPriceChange> LargestListPriceChanges(bool rises, size_t n) const;

  /// Old and new value of field \a field in \a row; texts with \a fmt.
  TDnCmpValue Value(const TDnCmpRow& row, int field, const TDnNumFmt& fmt) const;
  /// The position of row \a row's article in its catalog: the newer one's for a row with a
  /// newer article (the row's own index), the older one's for a removed article.
  qsizetype CatalogIndex(size_t row) const {
    return row < FNewCount ? qsizetype(row) : FRemovedPos[row - FNewCount];
  }
  /// The article's number and Kurztext, from the newer side where there is one.
  QString ArtNr(const TDnCmpRow& row) const;
  QString Kurztext(const TDnCmpRow& row) const;

 private:
  TDnCatalog* FOld = nullptr;
  TDnCatalog* FNew = nullptr;
  std::vector<TDnCmpRow> FRows;
  size_t FNewCount = 0;                // the rows of the newer catalog's articles come first
  std::vector<qsizetype> FRemovedPos;  // the older catalog's positions of the removed rows
  std::array<qsizetype, 4> FCount{};
  std::vector<qsizetype> FFieldCount;
  std::array<qsizetype, kDnCmpKindCount> FKindCount{};
  qsizetype FListCompared = 0;
  double FListPercentSum = 0;
  qsizetype FRenamed = 0;
};

// --- selecting rows -----------------------------------------------------------------------

/// Which rows a change table or the window shows: by status and, for changed articles, by the
/// kinds or fields that changed. The default selects every new, removed and changed article.
struct TDnCmpFilter {
  bool New = true;
  bool Removed = true;
  bool Unchanged = false;
  /// Changed articles are selected when one of these fields differs,
  uint32_t ChangedFields = 0xFFFFFFFFu;
  /// or, with this, when the newer delivery renamed them.
  bool Renamed = true;

  bool Selects(const TDnCmpRow& row) const;
  /// Only price changes: changed articles with a differing price field.
  static TDnCmpFilter PriceChanges();
};
/// The filter of a --only list such as "new,removed,price,text" (status names new, removed,
/// changed (renamed articles included), unchanged; kinds price, text, unit, group, rabatt, ean,
/// maker; or field keys), case ignored. False with *\a err set to a German message for an unknown
/// word.
bool ParseCmpOnly(QStringView list, TDnCmpFilter* filter, QString* err);

/// "neu", "entfernt", "geändert" or "unverändert".
QString CmpStatusText(TDnCmpStatus s);
/// The window's "Änderung" text: "neu", "entfernt", "neue Nummer (vorher 3010210)",
/// "Listenpreis +4,2 %", "Text geändert", several changes joined with ", ", "" for an unchanged
/// article.
QString CmpChangeText(const TDnComparison& cmp, const TDnCmpRow& row);
/// The size of the change of \a row for sorting: the largest change in percent, by amount, of
/// the prices that CmpChangeText gives in percent. False when it gives none.
bool CmpChangeSize(const TDnComparison& cmp, const TDnCmpRow& row, double* size);
/// A change in percent with sign and one decimal in German notation: "+4,2 %", "−3,0 %".
QString CmpPercentText(double percent);
