#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstddef>
#include <type_traits>

#include "export/DnColumns.h"
#include "export/DnExport.h"
#include "model/DnCatalog.h"
#include "model/DnCodepage.h"

// The values of each export option that a choice stands for, once for all who name them: the
// word tessaro-cli takes, the text of the export dialog's box and the entry number the settings
// keep. Each table lists its choices in the order of the dialog's box; the first one is the
// default, as TCsvOptions::Default() has it.

/// One choice of an export option.
template <typename T>
struct TDnChoice {
  QStringView Word;   ///< what the command line takes ("csv"), compared exactly
  T Value;            ///< what it sets
  QStringView Label;  ///< the export dialog's text for it
  int Entry;          ///< its entry in the dialog's box, the number the settings keep
};

/// The choices of one option, in entry order.
template <typename T, size_t N>
using TDnChoices = std::array<TDnChoice<T>, N>;

/// File format: xlsx, csv.
extern const TDnChoices<TExportFormat, 2> kDnFormatChoices;
/// CSV delimiter: semicolon, comma, tab.
extern const TDnChoices<char16_t, 3> kDnDelimiterChoices;
/// Decimal sign of prices in CSV, as TCsvOptions::DecimalComma: comma, point. The settings keep
/// the flag itself rather than the entry.
extern const TDnChoices<bool, 2> kDnDecimalChoices;
/// Character set of CSV: utf8bom, utf8, win1252.
extern const TDnChoices<TCsvEncoding, 3> kDnEncodingChoices;
/// DATANORM deliveries: datanorm5, datanorm4 (command line and the dialog's format box).
extern const TDnChoices<TDnFormat, 2> kDnDatanormChoices;
/// Character set of a DATANORM delivery: cp850, win1252, utf8.
extern const TDnChoices<TDnCodepage, 3> kDnDatanormEncodingChoices;
/// Layout of Langtexte: join, breaks.
extern const TDnChoices<TLangtextMode, 2> kDnLangModeChoices;

/// The choice whose word is exactly \a word; null for none.
template <typename T, size_t N>
const TDnChoice<T>* ChoiceOfWord(const TDnChoices<T, N>& choices, QStringView word) {
  for (const TDnChoice<T>& c : choices)
    if (c.Word == word) return &c;
  return nullptr;
}
/// The choice with the entry number \a entry; null for a number outside the box.
template <typename T, size_t N>
const TDnChoice<T>* ChoiceOfEntry(const TDnChoices<T, N>& choices, int entry) {
  for (const TDnChoice<T>& c : choices)
    if (c.Entry == entry) return &c;
  return nullptr;
}
/// The choice that stands for \a value; null for a value none stands for.
template <typename T, size_t N>
const TDnChoice<T>* ChoiceOfValue(const TDnChoices<T, N>& choices, std::type_identity_t<T> value) {
  for (const TDnChoice<T>& c : choices)
    if (c.Value == value) return &c;
  return nullptr;
}
/// The value of entry \a entry; the first choice's for a number outside the box.
template <typename T, size_t N>
T ValueOfEntry(const TDnChoices<T, N>& choices, int entry) {
  const TDnChoice<T>* c = ChoiceOfEntry(choices, entry);
  return c ? c->Value : choices.front().Value;
}
/// The entry of \a value; -1 for a value none stands for.
template <typename T, size_t N>
int EntryOfValue(const TDnChoices<T, N>& choices, std::type_identity_t<T> value) {
  const TDnChoice<T>* c = ChoiceOfValue(choices, value);
  return c ? c->Entry : -1;
}
/// The words in entry order.
template <typename T, size_t N>
QStringList ChoiceWords(const TDnChoices<T, N>& choices) {
  QStringList words;
  for (const TDnChoice<T>& c : choices) words << c.Word.toString();
  return words;
}
/// The dialog's texts in entry order, as its box lists them.
template <typename T, size_t N>
QStringList ChoiceLabels(const TDnChoices<T, N>& choices) {
  QStringList labels;
  for (const TDnChoice<T>& c : choices) labels << c.Label.toString();
  return labels;
}
