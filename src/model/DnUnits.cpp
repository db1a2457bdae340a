// SPDX-License-Identifier: MIT
// Display names of units of measure: standard unit codes, DATANORM 5 package codes and the free
// German abbreviations that suppliers write instead.
#include "model/DnUnits.h"

#include <QString>
#include <QStringView>
#include <iterator>

#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

namespace {

struct TUnitName {
  const char16_t* Key;
  const char16_t* Name;
};

// Searched in this order; the first equal key wins.
constexpr TUnitName kUnitCodes[] = {
    {u"PCE", u"Stück"},   {u"H87", u"Stück"},  {u"C62", u"Stück"}, {u"EA", u"Stück"},
    {u"NAR", u"Stück"},   {u"PR", u"Paar"},    {u"NPR", u"Paar"},  {u"SET", u"Satz"},
    {u"DZN", u"Dutzend"}, {u"STG", u"Stange"}, {u"MMT", u"mm"},    {u"CMT", u"cm"},
    {u"DMT", u"dm"},      {u"MTR", u"m"},      {u"KMT", u"km"},    {u"LM", u"lfm"},
    {u"CMK", u"cm²"},     {u"DMK", u"dm²"},    {u"MTK", u"m²"},    {u"CMQ", u"cm³"},
    {u"DMQ", u"dm³"},     {u"MTQ", u"m³"},     {u"MLT", u"ml"},    {u"CLT", u"cl"},
    {u"DLT", u"dl"},      {u"LTR", u"l"},      {u"HLT", u"hl"},    {u"MGM", u"mg"},
    {u"GRM", u"g"},       {u"KGM", u"kg"},     {u"TNE", u"t"},     {u"MIN", u"Min"},
    {u"HUR", u"Std"},     {u"DAY", u"Tag"},    {u"WEE", u"Woche"}, {u"MON", u"Monat"},
    {u"ANN", u"Jahr"},    {u"KWH", u"kWh"},    {u"KWT", u"kW"},    {u"PK", u"Pck"},
    {u"PA", u"Paket"},    {u"RO", u"Rolle"},   {u"BX", u"Karton"}, {u"CT", u"Karton"},
};

// Package codes, which only DATANORM 5 defines.
constexpr TUnitName kPackageCodes[] = {
    {u"BG", u"Beutel"}, {u"BO", u"Flasche"}, {u"CA", u"Dose"}, {u"TU", u"Tube"},
    {u"SA", u"Sack"},   {u"PF", u"Palette"}, {u"BE", u"Bund"}, {u"DR", u"Fass"},
};

// Free abbreviations, upper-cased and without trailing dots.
constexpr TUnitName kVariants[] = {
    {u"ST", u"Stück"},     {u"STK", u"Stück"},   {u"STCK", u"Stück"},  {u"STÜCK", u"Stück"},
    {u"STUECK", u"Stück"}, {u"STCKS", u"Stück"}, {u"M", u"m"},         {u"MTR", u"m"},
    {u"LFM", u"lfm"},      {u"LFDM", u"lfm"},    {u"LM", u"lfm"},      {u"M2", u"m²"},
    {u"QM", u"m²"},        {u"M²", u"m²"},       {u"M3", u"m³"},       {u"CBM", u"m³"},
    {u"M³", u"m³"},        {u"L", u"l"},         {u"LT", u"l"},        {u"LTR", u"l"},
    {u"KG", u"kg"},        {u"GR", u"g"},        {u"PAA", u"Paar"},    {u"PAAR", u"Paar"},
    {u"SATZ", u"Satz"},    {u"STZ", u"Satz"},    {u"SAZ", u"Satz"},    {u"RL", u"Rolle"},
    {u"RO", u"Rolle"},     {u"ROL", u"Rolle"},   {u"ROLLE", u"Rolle"}, {u"PK", u"Pck"},
    {u"PCK", u"Pck"},      {u"PAK", u"Pck"},     {u"DS", u"Dose"},     {u"DOS", u"Dose"},
    {u"FL", u"Flasche"},   {u"EIM", u"Eimer"},   {u"TUB", u"Tube"},    {u"BTL", u"Beutel"},
    {u"KT", u"Karton"},    {u"KAR", u"Karton"},  {u"SCK", u"Sack"},    {u"SACK", u"Sack"},
    {u"PAL", u"Palette"},  {u"GEB", u"Gebinde"}, {u"ETU", u"Etui"},
};

static_assert(std::size(kUnitCodes) == 44);
static_assert(std::size(kPackageCodes) == 8);
static_assert(std::size(kVariants) == 47);

/// The table entry whose key equals \a key, or null.
template <size_t N>
const TUnitName* Find(const TUnitName (&table)[N], QStringView key) {
  for (const TUnitName& entry : table) {
    if (key == QStringView(entry.Key)) return &entry;
  }
  return nullptr;
}

bool HasAsciiLower(QStringView s) {
  for (QChar c : s) {
    if (c >= u'a' && c <= u'z') return true;
  }
  return false;
}

/// The unit's name by its code; null when the code is unknown, or when it is a two-letter code
/// outside DATANORM 5, where such short codes are as likely a supplier's own abbreviation.
const TUnitName* FindCode(QStringView me, TDnFormat fmt) {
  // Only a unit written without lower-case letters counts as a code ("pce" is not one), so
  // there is nothing left to upper-case here.
  const QStringView key = TrimView(me);
  if (key.isEmpty()) return nullptr;
  if (const TUnitName* code = Find(kUnitCodes, key)) {
    return key.size() >= 3 || fmt == TDnFormat::dfDN5 ? code : nullptr;
  }
  return fmt == TDnFormat::dfDN5 ? Find(kPackageCodes, key) : nullptr;
}

/// The unit's name by its free spelling ("Stk.", "qm", "lfdm"); null when unknown.
const TUnitName* FindVariant(QStringView me) {
  // Upper-case one UTF-16 unit at a time: "ü" becomes "Ü" while "ß" stays one character
  // (a whole-string upper-casing would make it "SS"), and "²" and "³" stay as they are.
  QString key = TrimView(me).toString();
  for (QChar& c : key) c = c.toUpper();
  while (key.endsWith(u'.')) key.chop(1);
  return Find(kVariants, key);
}

}  // namespace

QString UnitName(const QString& me, TDnFormat fmt) {
  const TUnitName* found = HasAsciiLower(me) ? nullptr : FindCode(me, fmt);
  if (!found) found = FindVariant(me);
  return found ? QString::fromUtf16(found->Name) : me;
}
