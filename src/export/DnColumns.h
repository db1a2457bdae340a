#pragma once
// SPDX-License-Identifier: MIT

#include <QChar>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

#include "export/DnNumbers.h"
#include "model/DnCatalog.h"

/// The 44 article columns shared by table, detail pane, export dialog and writers. The key of
/// a column is its enumerator name without "dc"; stored settings rely on these keys.
enum class TDnCol : uint8_t {
  dcArtNr,
  dcKurztext1,
  dcKurztext2,
  dcKurztext,
  dcLangtext,
  dcGesamttext,
  dcME,
  dcMECode,
  dcPE,
  dcListenpreis,
  dcNettopreis,
  dcUVP,
  dcPreisHinweis,
  dcRabGr,
  dcRabGrText,
  dcRabatt,
  dcEK,
  dcHWG,
  dcHWGText,
  dcWG,
  dcWGText,
  dcMatchcode,
  dcEAN,
  dcHersteller,
  dcHerstArtNr,
  dcHerstTyp,
  dcAltKurz,
  dcAltArtNr,
  dcRefKurz,
  dcRefArtNr,
  dcKatalogseite,
  dcVPE,
  dcLager,
  dcKostenart,
  dcAnbindung,
  dcBild,
  dcLangtextNr,
  dcTextkz,
  dcStaffelpreise,
  dcZuAbschlag,
  dcMetallgewicht,
  dcMetallbasis,
  dcMetallzuschlag,
  dcVK,
};
constexpr int kDnColCount = 44;

/// A set of columns; bit n stands for the column of ordinal n.
class TDnCols {
 public:
  constexpr TDnCols() = default;
  constexpr TDnCols(std::initializer_list<TDnCol> cols) {
    for (TDnCol c : cols) FBits |= Bit(c);
  }
  constexpr bool Has(TDnCol c) const { return (FBits & Bit(c)) != 0; }
  constexpr void Include(TDnCol c) { FBits |= Bit(c); }
  constexpr void Exclude(TDnCol c) { FBits &= ~Bit(c); }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr bool Intersects(TDnCols o) const { return (FBits & o.FBits) != 0; }
  constexpr uint64_t Bits() const { return FBits; }
  constexpr bool operator==(const TDnCols&) const = default;
  /// Members in ordinal order.
  std::vector<TDnCol> ToList() const;

 private:
  static constexpr uint64_t Bit(TDnCol c) { return uint64_t(1) << static_cast<int>(c); }
  uint64_t FBits = 0;
};

/// One column: its key (stored in settings, named on the command line), the long name (export
/// header, column chooser), the short name (table header), the table width in pixels, whether
/// its values are numbers and whether they are prices, and for a column that shows one stored
/// text unchanged, that field.
struct TDnColumnDef {
  const char* Key;
  const char16_t* LongName;
  const char16_t* ShortName;
  float Width;
  bool Numeric;
  bool Price;
  const TDnStr TDnArticle::*Field;
};
/// Every column, in the order of TDnCol.
extern const std::array<TDnColumnDef, kDnColCount> kDnColumns;

inline const TDnColumnDef& ColumnDef(TDnCol c) { return kDnColumns[size_t(c)]; }
inline QString LongName(TDnCol c) { return QString::fromUtf16(ColumnDef(c).LongName); }
inline QString ShortName(TDnCol c) { return QString::fromUtf16(ColumnDef(c).ShortName); }
inline float ColumnWidth(TDnCol c) { return ColumnDef(c).Width; }
/// The columns whose definition has \a flag set.
TDnCols ColumnsWhere(bool TDnColumnDef::*flag);

/// Columns with numbers (right-aligned, sorted as numbers, number cells in XLSX) and prices.
extern const TDnCols NumericCols;
extern const TDnCols PriceCols;
inline constexpr TDnCols DefaultTableCols{
    TDnCol::dcArtNr,       TDnCol::dcKurztext,   TDnCol::dcME,     TDnCol::dcPE,
    TDnCol::dcListenpreis, TDnCol::dcNettopreis, TDnCol::dcRabGr,  TDnCol::dcRabatt,
    TDnCol::dcEK,          TDnCol::dcWG,         TDnCol::dcWGText, TDnCol::dcEAN,
    TDnCol::dcHersteller,  TDnCol::dcHerstArtNr};

enum class TLangtextMode : uint8_t { lmJoin, lmLineBreaks };

/// The column's key ("ArtNr", …).
QString ColumnKey(TDnCol c);
/// True and the column when \a text, trimmed, equals a key regardless of case.
bool TryParseColumnKey(QStringView text, TDnCol* col);
/// Keys joined by commas without spaces.
QString ColumnKeys(const std::vector<TDnCol>& cols);
/// Pieces that parse as keys, in order; others are dropped.
std::vector<TDnCol> ParseColumnKeys(QStringView text);

/// The graduated prices (kind 1) of \a staffeln as one text: "ab 45 m²: 6,26 · ab 900 m²: 5,81".
/// Quantities in \a fmt (with the thousands separator that goes with its decimal separator when
/// it has none: "1.800", "1,800"), followed by the article's unit name \a unit; prices per the
/// article's price unit \a articlePE (per 1 with \a perUnit) with fmt's decimal separator only.
QString StaffelpreisText(const std::vector<TDnStaffel>& staffeln, const QString& unit,
                         int articlePE, const TDnNumFmt& fmt, bool perUnit);
/// The surcharges and discounts (kinds 2 and 3) of \a staffeln as one text:
/// "−2,50 % auf Listenpreis ab 100 Stück"; amounts in \a currency, converted like the prices
/// of StaffelpreisText.
QString ZuAbschlagText(const std::vector<TDnStaffel>& staffeln, const QString& unit, int articlePE,
                       const QString& currency, const TDnNumFmt& fmt, bool perUnit);
/// The quantity range of a Staffel: "ab 45 m²", "bis 44 m²" when it names no from quantity, or "".
QString StaffelMengeText(const TDnStaffel& s, const QString& unit, const TDnNumFmt& fmt);
/// The text of one cell.
QString CellValue(TDnCatalog& cat, const TDnArticle& a, TDnCol col, const TDnNumFmt& fmt,
                  bool perUnit, TLangtextMode mode);
/// The columns for which at least one article holds data.
TDnCols ColumnsWithData(TDnCatalog& cat);
