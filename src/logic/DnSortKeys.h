#pragma once
// SPDX-License-Identifier: MIT
// The article table's sort by one column, prepared once per column: every article of the
// catalog gets a rank, so that sorting any view is a stable sort of small integers.

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "export/DnColumns.h"
#include "infra/DnMemory.h"
#include "model/DnCatalog.h"

/// The order of all articles of a catalog by one column: Rank[i] for the article at index i.
/// Two articles have the same rank exactly when the table's comparison finds their values
/// equal; ranks grow with the values. (Numbers count as equal within a tolerance, which is not
/// transitive: a number shares the rank of the next smaller one when they count as equal.) An
/// article without value (an empty text, or a number column's text that is no number) has
/// rank Last, which comes after every other rank in both directions.
struct TDnColumnRanks {
  std::vector<uint32_t> Rank;
  uint32_t Last = 0;
};

/// Two numbers count as equal for sorting when they differ by at most a relative 1e-12.
int CompareSortNumbers(double a, double b);
/// The text a column is sorted by: for the Langtext its lines joined, for every other column
/// the cell with a decimal point, prices per unit off.
QString SortText(TDnCatalog& cat, const TDnArticle& a, TDnCol col);
/// Reads a number column's sort text: " %", "x " and "+" removed, then a decimal number with a
/// point. False, with *n 0, when it is none.
bool SortNumber(QString text, double* n);
/// The number a price's cell shows for \a v (FormatPrice), read back as SortNumber reads it;
/// false when the cell is empty. Reads the common prices without making the text.
bool PriceSortValue(double v, double* out);
/// The ranks of the columns sorted so far, for one catalog; kept until Clear. At most
/// kKeep columns are kept, the least recently used one is dropped first.
class TDnSortRanks {
 public:
  static constexpr size_t kKeep = 6;
  /// Forgets every column (the catalog changed).
  void Clear() {
    FEntries.clear();
    FRoom.reset();
    FRoomSize = 0;
  }
  /// The ranks of \a col in \a cat, built on first use. \a german: text columns in German
  /// dictionary order.
  const TDnColumnRanks& For(TDnCatalog& cat, TDnCol col, bool german);
  /// The bytes the kept ranks take.
  qint64 MemoryBytes() const;
  /// SortByRanks in room that is kept for the next sort: a sort of a large view then touches
  /// no fresh memory.
  void Sort(const TDnColumnRanks& ranks, bool desc, std::vector<uint32_t>& items);

 private:
  struct TEntry {
    TDnCol Col;
    bool German;
    TDnColumnRanks Ranks;
  };
  std::list<TEntry> FEntries;  // most recently used first
  // Two numbers per row of the largest view sorted so far, in huge pages.
  std::unique_ptr<uint64_t, TDnLargeFree> FRoom;
  size_t FRoomSize = 0;
};

/// Builds the ranks of \a col over all articles of \a cat. The keys are made on \a threads
/// threads (1 or 2), 0 for two from 200,000 articles on; the Langtext always on one.
TDnColumnRanks BuildColumnRanks(TDnCatalog& cat, TDnCol col, bool german, int threads = 0);

/// Sorts \a items (catalog indices, in the view's current order) stably by their ranks,
/// descending when \a desc; articles without value stay last.
void SortByRanks(const TDnColumnRanks& ranks, bool desc, std::vector<uint32_t>& items);
