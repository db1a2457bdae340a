#pragma once
// SPDX-License-Identifier: MIT

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "GenRandom.h"

// Texts are built as UTF-8 and encoded only when a record line is written.

/// Encoding of the written files.
enum class TCodepage { cpDos850, cpWin1252, cpUtf8 };

/// Appends \a utf8 to \a out in code page \a cp. Characters outside ASCII and U+00A0..U+00FF
/// become '?' in the single-byte code pages.
void AppendEncoded(std::string& out, std::string_view utf8, TCodepage cp);

/// Number of characters in \a s.
inline size_t U8Len(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

/// Byte offset of character \a n in \a s, or s.size() when \a s is shorter.
size_t U8Offset(std::string_view s, size_t n);

/// Appends the decimal digits of \a v.
inline void AppendUInt(std::string& out, uint64_t v) {
  char tmp[24];
  int n = 0;
  do {
    tmp[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) out.push_back(tmp[--n]);
}

/// Appends \a v with leading zeros up to \a width digits.
inline void AppendPadded(std::string& out, uint64_t v, int width) {
  char tmp[24];
  int n = 0;
  do {
    tmp[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n) out.push_back(tmp[--n]);
}

/// Appends \a cents as a value with two decimals and a decimal comma: 1250 gives "12,50".
inline void AppendDecimal2(std::string& out, uint64_t cents) {
  AppendUInt(out, cents / 100);
  out.push_back(',');
  AppendPadded(out, cents % 100, 2);
}

/// The decimal digits of \a v.
inline std::string NumText(uint64_t v) {
  std::string s;
  AppendUInt(s, v);
  return s;
}

/// "12.5 MB", "3.1 kB" or "512 B".
std::string HumanSize(uint64_t bytes);

/// The parts of \a s between '|' characters, empty parts included.
std::vector<std::string> SplitAtBars(const char* s);

/// \a s without trailing spaces and control characters.
std::string TrimRight(std::string s);

/// \a s with a..z in upper case.
std::string UpperAscii(std::string s);

/// \a pattern with {S} replaced by \a size, {X} by \a extra and {N} by \a noun.
std::string ExpandPattern(const std::string& pattern, const std::string& noun,
                          const std::string& size, const std::string& extra);

/// Greedy word wrap of \a text to \a width characters, one entry of \a out per line. With
/// \a hyphenate, a long word that does not fit is now and then split with a hyphen, as
/// suppliers' text systems often do; the coin for that comes from \a rng.
void WrapText(std::string_view text, size_t width, TRandom& rng, bool hyphenate,
              std::vector<std::string>& out);
