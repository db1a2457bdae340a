#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "export/DnColumns.h"
#include "model/DnCatalog.h"

/// A growing byte buffer for the rows of an export file: appends are plain copies, and Clear
/// keeps the memory for the next batch. Owns its bytes.
class TDnByteBuf {
 public:
  TDnByteBuf() = default;
  TDnByteBuf(const TDnByteBuf&) = delete;
  TDnByteBuf& operator=(const TDnByteBuf&) = delete;

  const char* Data() const { return FData.get(); }
  char* Data() { return FData.get(); }
  size_t Size() const { return FSize; }
  void Clear() { FSize = 0; }
  /// Drops everything from \a size on.
  void Truncate(size_t size) { FSize = size; }
  /// Room for \a n more bytes at the end; Advance then keeps what was written there.
  char* Room(size_t n) {
    if (FCapacity - FSize < n) Grow(n);
    return FData.get() + FSize;
  }
  void Advance(size_t n) { FSize += n; }
  void Put(char c) {
    if (FCapacity == FSize) Grow(1);
    FData[FSize++] = c;
  }
  void Put(const char* s, size_t n) {
    if (n == 0) return;
    memcpy(Room(n), s, n);
    FSize += n;
  }
  template <size_t N>
  void Put(const char (&s)[N]) {
    Put(s, N - 1);
  }
  QByteArrayView View() const { return QByteArrayView(FData.get(), qsizetype(FSize)); }

 private:
  void Grow(size_t n);
  std::unique_ptr<char[]> FData;
  size_t FSize = 0;
  size_t FCapacity = 0;
};

/// How a cell's text goes into a file: UTF-8, Windows-1252 as EncodeWin1252 writes it, or
/// UTF-8 escaped as the worksheet's character data (AppendXmlEscaped with the cell limit).
enum class TDnCellCoding : uint8_t { ccUtf8, ccWin1252, ccXml };

/// Writes the text that CellValue gives for a cell straight as the bytes of a file, without a
/// QString for the usual columns: stored texts are copied from the catalog's pool, numbers and
/// prices formatted in place, the names of units, groups and discounts kept once per value.
/// The rare columns that take more (Langtext, Gesamttext, Staffeln, metal) go through
/// CellValue. Reads the catalog only, as CellValue does; caches per object, so one object per
/// thread. \a cat must outlive the object, and it must not change meanwhile.
class TDnCellBytes {
 public:
  /// Cells as CellValue(cat, a, col, fmt, perUnit, mode) gives them, in \a coding. With
  /// \a crLfLangtext the LFs of the Langtext column become CR LF (the CSV writer's line
  /// breaks).
  TDnCellBytes(TDnCatalog& cat, TDnCellCoding coding, const TDnNumFmt& fmt, bool perUnit,
               TLangtextMode mode, bool crLfLangtext = false);
  ~TDnCellBytes();
  TDnCellBytes(const TDnCellBytes&) = delete;
  TDnCellBytes& operator=(const TDnCellBytes&) = delete;

  /// Appends the cell's text to \a out; false, with nothing appended, when the text is empty.
  bool Append(TDnByteBuf& out, const TDnArticle& a, TDnCol col);

 private:
  /// A derived text in this object's coding, and whether the text was empty.
  struct TText {
    std::string Bytes;
    bool HasText = false;
  };
  struct TPairHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
      return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
    }
  };

  /// A Rabattgruppe as the catalog knows it (or not), with its texts in this object's coding.
  struct TGroup {
    bool Found = false;
    int32_t Kz = 0;
    double Wert = 0;
    TText Text;      // its name
    TText Discount;  // the discount column's text
  };

  /// Appends \a s in this object's coding and counts its UTF-16 units.
  void PutText(TDnByteBuf& out, QLatin1StringView s);
  void PutText(TDnByteBuf& out, QStringView s);
  /// Appends a stored text; false when it is empty.
  bool PutStored(TDnByteBuf& out, TDnStr s);
  /// Appends the text of CellValue as the file has it.
  bool PutGeneral(TDnByteBuf& out, const TDnArticle& a, TDnCol col);
  /// \a text as this object writes it.
  TText Encoded(const QString& text);
  /// Appends the text of \a col that depends on \a key alone, kept in \a cache.
  template <typename K, typename H>
  bool PutCached(TDnByteBuf& out, std::unordered_map<K, TText, H>& cache, const K& key,
                 const TDnArticle& a, TDnCol col);
  const TGroup& Group(const TDnArticle& a);
  /// Appends the discount column's text of \a list; false when it is empty.
  bool PutDiscounts(TDnByteBuf& out, const TDnRabatt* list, size_t count);
  /// Appends a number as FormatDecimal or FormatPrice gives it; false for none.
  bool PutNumber(TDnByteBuf& out, double v, int minDecimals, int maxDecimals);
  bool PutPrice(TDnByteBuf& out, double v);

  TDnCatalog& FCat;
  const TDnStrPool& FPool;
  TDnCellCoding FCoding;
  TDnNumFmt FFmt;
  char FDecimal;
  bool FPerUnit;
  TLangtextMode FMode;
  bool FCrLf;
  bool FOwnNumbers;       // whether numbers are made here rather than by CellValue
  uint8_t FWin1252[256];  // Latin-1 character to Windows-1252 byte
  qsizetype FUnits = 0;   // UTF-16 units of the cell being written
  std::unordered_map<uint64_t, TText> FUnitNames;
  std::unordered_map<uint64_t, TText> FHwgNames;
  std::unordered_map<std::pair<uint64_t, uint64_t>, TText, TPairHash> FWgNames;
  std::unordered_map<uint64_t, TText> FBildNames;
  std::unordered_map<uint64_t, TGroup> FGroups;
  TGroup FGroupScratch;  // a group that no longer fits the cache
};

/// Whether \a s reads as a plain number with a decimal point: an optional minus, digits, and
/// optionally a point followed by digits.
bool IsPlainNumberBytes(const char* s, size_t n);
