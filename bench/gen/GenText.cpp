// SPDX-License-Identifier: MIT
#include "GenText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

/// Code page 850 bytes for U+00A0..U+00FF.
constexpr unsigned char kCp850High[96] = {
    0xFF, 0xAD, 0xBD, 0x9C, 0xCF, 0xBE, 0xDD, 0xF5, 0xF9, 0xB8, 0xA6, 0xAE, 0xAA, 0xF0, 0xA9, 0xEE,
    0xF8, 0xF1, 0xFD, 0xFC, 0xEF, 0xE6, 0xF4, 0xFA, 0xF7, 0xFB, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8,
    0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x80, 0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8,
    0xD1, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0x9E, 0x9D, 0xEB, 0xE9, 0xEA, 0x9A, 0xED, 0xE8, 0xE1,
    0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0xD0, 0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94, 0xF6, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0xEC, 0xE7, 0x98,
};

// Treats every byte from 0x80 up as a letter, so umlauts and ß in UTF-8 pass. Digits, hyphens and
// punctuation fail, and one such byte makes WrapText skip hyphenation for the whole word.
bool IsWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// Tests the character starting at byte at. For a 0xC3 lead byte it checks the following byte, so
// ä, ö and ü count as vowels, while every other multibyte character counts as a consonant.
bool IsVowel(std::string_view w, size_t at) {
  unsigned char c = static_cast<unsigned char>(w[at]);
  if (c < 0x80) return std::strchr("aeiouyAEIOUY", c) != nullptr;
  // ä ö ü Ä Ö Ü in UTF-8 (C3 A4, B6, BC, 84, 96, 9C); ß (C3 9F) is not
  if (c == 0xC3 && at + 1 < w.size()) {
    unsigned char d = static_cast<unsigned char>(w[at + 1]);
    return d == 0xA4 || d == 0xB6 || d == 0xBC || d == 0x84 || d == 0x96 || d == 0x9C;
  }
  return false;
}

/// Byte offset where word \a w may be hyphenated so that at most \a maxChars characters stay
/// on the line, or 0. Rough German syllable rules, keeping at least three characters on
/// either side:
///   vowel | consonant vowel              (Tempe-ratur, Grö-ße)
///   vowel consonant | consonant vowel    for doubled consonants and for l, m, n, r, s before
///                                        a plain consonant (Schlüs-sel, Ver-packung)
size_t HyphenPoint(std::string_view w, size_t maxChars) {
  // Continuation bytes (10xxxxxx) are skipped, so pos[k] is the byte offset of character k:
  // "Schlüssel" yields 9 entries for 10 bytes.
  std::vector<size_t> pos;  // byte offset of each character
  for (size_t i = 0; i < w.size(); ++i)
    if ((static_cast<unsigned char>(w[i]) & 0xC0) != 0x80) pos.push_back(i);
  const size_t n = pos.size();
  // At least three characters must stay on each side, and the loop also reads the character after
  // k, so a word of fewer than seven characters is never split.
  if (n < 7) return 0;
  auto vowel = [&](size_t k) { return IsVowel(w, pos[k]); };
  auto lower = [&](size_t k) {
    unsigned char c = static_cast<unsigned char>(w[pos[k]]);
    return c < 0x80 ? char(c | 0x20) : char(0);
  };
  // k is the index of the first character moved to the next line, bounded by maxChars and by n -
  // 3. The scan goes from the right, so the first match keeps the most on the line. For
  // "Temperatur" with maxChars 5, k = 5 is 'r', followed by 'a' and preceded by 'e', giving
  // "Tempe" | "ratur".
  for (size_t k = std::min(maxChars, n - 3); k >= 3; --k) {
    // The break must fall before an ASCII consonant other than h that is followed by a vowel.
    if (!vowel(k + 1) || vowel(k) || lower(k) == 0 || lower(k) == 'h' || lower(k) == '-') continue;
    if (vowel(k - 1)) return pos[k];
    const char a = lower(k - 1), b = lower(k);
    if (a == 0 || a == '-' || !vowel(k - 2)) continue;
    // For "Schlüssel" with maxChars 6 or more, k = 6 is the second 's', a == b and ü at k - 2 is a
    // vowel. The result is pos[6] = 7, a byte offset because ü takes two bytes, so the split is
    // "Schlüs" | "sel".
    if (a == b || (std::strchr("lmnrs", a) && std::strchr("bdfgklmnprstw", b))) return pos[k];
  }
  return 0;
}

}  // namespace

void AppendEncoded(std::string& out, std::string_view utf8, TCodepage cp) {
  if (cp == TCodepage::cpUtf8) {
    out.append(utf8);
    return;
  }
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    // Copies each run of ASCII bytes with one append. It then decodes a single multibyte sequence
    // and writes exactly one byte for it.
    size_t run = i;
    while (run < n && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
    out.append(utf8.data() + i, run - i);
    i = run;
    if (i >= n) break;
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t code = 0;
    int more = 0;
    // A stray continuation byte or a lead byte of 0xF8 or above leaves more and code at 0, so it
    // becomes one '?'. A sequence cut off at the end is decoded from the bytes that are present.
    if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F;
      more = 1;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F;
      more = 2;
    } else if ((c & 0xF8) == 0xF0) {
      code = c & 0x07;
      more = 3;
    }
    ++i;
    for (int k = 0; k < more && i < n; ++k, ++i)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    char b = '?';
    // For "ü" (C3 BC) code is (3 << 6) | 0x3C = 0xFC. cpWin1252 writes byte 0xFC, and cpDos850
    // reads kCp850High at index 0x5C. U+0080..U+009F and everything above U+00FF give '?'.
    if (code >= 0xA0 && code <= 0xFF)
      b = cp == TCodepage::cpDos850 ? char(kCp850High[code - 0xA0]) : char(code);
    out.push_back(b);
  }
}

// For each counted character it steps over one lead byte and then over its continuation bytes. For
// "Größe" with n = 3, i ends at 4, since ö fills bytes 2 and 3. n = 0 returns 0.
size_t U8Offset(std::string_view s, size_t n) {
  size_t i = 0;
  while (i < s.size() && n > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

std::string HumanSize(uint64_t bytes) {
  char tmp[64];
  // Steps are decimal, by 1000: 999 gives "999 B", 1000 gives "1.0 kB" and 12500000 gives "12.5
  // MB".
  if (bytes >= 1000000)
    std::snprintf(tmp, sizeof tmp, "%.1f MB", double(bytes) / 1e6);
  else if (bytes >= 1000)
    std::snprintf(tmp, sizeof tmp, "%.1f kB", double(bytes) / 1e3);
  else
    std::snprintf(tmp, sizeof tmp, "%llu B", static_cast<unsigned long long>(bytes));
  return tmp;
}

// The last part is pushed after the loop in every case, so "" gives one empty part and "a||b|"
// gives "a", "", "b" and "".
std::vector<std::string> SplitAtBars(const char* s) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char* p = s; *p; ++p) {
    if (*p == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(*p);
    }
  }
  parts.push_back(cur);
  return parts;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  return s;
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string ExpandPattern(const std::string& pattern, const std::string& noun,
                          const std::string& size, const std::string& extra) {
  std::string out;
  out.reserve(pattern.size() + 40);
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A marker counts only when its closing brace is two bytes later. Any other letter between the
    // braces drops all three bytes, because i still advances by two. A lone '{' is copied.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
      const char c = pattern[i + 1];
      if (c == 'S')
        out += size;
      else if (c == 'X')
        out += extra;
      else if (c == 'N')
        out += noun;
      i += 2;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

void WrapText(std::string_view text, size_t width, TRandom& rng, bool hyphenate,
              std::vector<std::string>& out) {
  std::string line;
  size_t lineLen = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    std::string word(text.substr(i, j - i));
    i = j;
    const size_t wordLen = U8Len(word);
    // The first word of a line is placed whole even when it is longer than width.
    if (lineLen == 0) {
      line = word;
      lineLen = wordLen;
      continue;
    }
    if (lineLen + 1 + wordLen <= width) {
      line.push_back(' ');
      line += word;
      lineLen += 1 + wordLen;
      continue;
    }
    // room is what is left after the separating blank, and HyphenPoint gets room - 1 so the hyphen
    // fits too. With width 40 and lineLen 30, room is 9, and at most 8 characters plus '-' end the
    // line at 40.
    const size_t room = width > lineLen + 1 ? width - lineLen - 1 : 0;
    const bool letters = std::all_of(
        word.begin(), word.end(), [](char c) { return IsWordChar(static_cast<unsigned char>(c)); });
    size_t cut = 0;
    // Because of short-circuit evaluation, the coin is drawn only after the other tests pass. How
    // many values are taken from rng therefore depends on the text and the width.
    if (hyphenate && letters && wordLen >= 8 && room >= 5 && rng.Permille(350))
      cut = HyphenPoint(word, room - 1);
    if (cut) {
      line.push_back(' ');
      line.append(word, 0, cut);
      line.push_back('-');
      out.push_back(line);
      line = word.substr(cut);
      lineLen = U8Len(line);
    } else {
      out.push_back(line);
      line = word;
      lineLen = wordLen;
    }
  }
  // Empty or all-blank text produces no line; otherwise the pending last line is added here.
  if (lineLen) out.push_back(line);
}
