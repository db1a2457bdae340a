// SPDX-License-Identifier: MIT
#include "model/DnCodepage.h"

#include <array>
#include <bit>
#include <cstring>
#include <system_error>

#include "infra/DnByteScan.h"
#include "infra/DnParallel.h"

namespace {

// Code page 850, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Windows-1252, bytes 0x80..0x9F; the five unassigned bytes keep their own value.
constexpr std::array<char16_t, 32> kWin1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool HasBom(QByteArrayView data) {
  return data.size() > 2 && static_cast<uint8_t>(data[0]) == 0xEF &&
         static_cast<uint8_t>(data[1]) == 0xBB && static_cast<uint8_t>(data[2]) == 0xBF;
}

/// Widens eight bytes at \a p to \a out when all of them are ASCII.
inline bool AsciiWord(const uint8_t* p, char16_t* out) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if (w & 0x8080808080808080ULL) return false;
  for (int k = 0; k < 8; ++k) out[k] = p[k];
  return true;
}

// UTF-8 to UTF-16. Each ill-formed sequence (maximal subpart) becomes one U+FFFD.
qsizetype DecodeUtf8(const uint8_t* p, qsizetype n, char16_t* out) {
  char16_t* o = out;
  qsizetype i = 0;
  while (i < n) {
    if (i + 16 <= n && DnWidenAscii16(reinterpret_cast<const char*>(p + i), o)) {
      i += 16;
      o += 16;
      continue;
    }
    if (i + 8 <= n && AsciiWord(p + i, o)) {
      i += 8;
      o += 8;
      continue;
    }
    uint8_t b = p[i];
    if (b < 0x80) {
      *o++ = b;
      ++i;
      continue;
    }
    uint32_t cp = 0;
    int need = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      *o++ = 0xFFFD;
      ++i;
      continue;
    }
    qsizetype j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      uint8_t c = p[j];
      uint8_t l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
      if (c < l || c > h) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      *o++ = 0xFFFD;
      i = j;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
    i = j;
  }
  return o - out;
}

}  // namespace

QString CodepageName(TDnCodepage cp) {
  switch (cp) {
    case TDnCodepage::cpDos850:
      return QStringLiteral("DOS (CP850)");
    case TDnCodepage::cpWin1252:
      return QStringLiteral("Windows-1252");
    case TDnCodepage::cpUtf8:
      return QStringLiteral("UTF-8");
  }
  return QString();
}

namespace {

/// What DetectCodepage counts over a run of bytes, scanned from the start of a character.
struct TCodepageCount {
  qint64 Dos = 0, Win = 0;  ///< umlaut bytes of code page 850 and of Windows-1252
  qint64 Sequences = 0;     ///< UTF-8 multi-byte sequences, while the bytes are valid UTF-8
  bool Valid = true;        ///< valid UTF-8 so far
  int Expect = 0;           ///< continuation bytes still missing at the end
};

TCodepageCount CountCodepage(const uint8_t* p, qsizetype n) {
  // One table lookup per byte: bit 0 marks a CP850 umlaut, bit 1 a Windows-1252 one.
  static constexpr auto kClass = [] {
    std::array<uint8_t, 256> t{};
    for (int b : {0x81, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0xE1}) t[b] |= 1;
    for (int b : {0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xF6, 0xFC}) t[b] |= 2;
    return t;
  }();
  TCodepageCount c;
  qint64 dos = 0, win = 0, sequences = 0;
  bool valid = true;
  int expect = 0;
  qsizetype i = 0;
  // While the text may still be UTF-8, check it byte by byte, going from one byte of 0x80 or
  // above to the next 16 bytes at a time: ASCII outside a sequence counts for nothing.
  while (i < n && valid) {
    if (expect == 0 && i + 16 <= n) {
      const uint32_t high = DnHigh16(reinterpret_cast<const char*>(p + i));
      if (high == 0) {
        i += 16;
        continue;
      }
      i += std::countr_zero(high);
    }
    const uint8_t b = p[i++];
    const uint8_t k = kClass[b];
    dos += k & 1;
    win += k >> 1;
    if (expect > 0) {
      if (b >= 0x80 && b <= 0xBF)
        --expect;
      else
        valid = false;
    } else if (b >= 0x80) {
      if (b >= 0xC0 && b <= 0xDF) {
        expect = 1;
        ++sequences;
      } else if (b >= 0xE0 && b <= 0xEF) {
        expect = 2;
        ++sequences;
      } else if (b >= 0xF0 && b <= 0xF7) {
        expect = 3;
        ++sequences;
      } else {
        valid = false;
      }
    }
  }
  // Then only the umlaut counts remain: of 16 bytes at a time, those of 0x80 or above.
  qint64 d = 0, w = 0;
  for (; i + 16 <= n; i += 16) {
    for (uint32_t high = DnHigh16(reinterpret_cast<const char*>(p + i)); high != 0;
         high &= high - 1) {
      const uint8_t k = kClass[p[i + qsizetype(std::countr_zero(high))]];
      d += k & 1;
      w += k >> 1;
    }
  }
  for (; i < n; ++i) {
    const uint8_t k = kClass[p[i]];
    d += k & 1;
    w += k >> 1;
  }
  c.Dos = dos + d;
  c.Win = win + w;
  c.Sequences = sequences;
  c.Valid = valid;
  c.Expect = valid ? expect : 0;
  return c;
}

}  // namespace

TDnCodepage DetectCodepage(QByteArrayView data) {
  if (HasBom(data)) return TDnCodepage::cpUtf8;
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  const qsizetype n = data.size();
  // A large input is counted in two parts at once, cut at an ASCII byte: no character runs
  // across it, so the second part counts from a fresh start exactly as one pass would go on.
  constexpr qsizetype kTwoPartsFrom = qsizetype(8) << 20;
  qsizetype cut = n;
  if (n >= kTwoPartsFrom) {
    cut = n / 2;
    while (cut < n && p[cut] >= 0x80) ++cut;
  }
  TCodepageCount parts[2];
  bool counted = false;
  if (cut < n) {
    try {
      DnSplitRange(2, 2, [&](qsizetype from, qsizetype, int) {
        parts[from] = from == 0 ? CountCodepage(p, cut) : CountCodepage(p + cut, n - cut);
      });
      counted = true;
    } catch (const std::system_error&) {
      // no second thread to be had: one pass below
    }
  }
  if (!counted) {
    parts[0] = CountCodepage(p, n);
    parts[1] = TCodepageCount();
  }
  // An ASCII byte right after an unfinished sequence makes the whole invalid; at the end of
  // the input an unfinished sequence does not.
  const bool valid = parts[0].Valid && parts[1].Valid && (!counted || parts[0].Expect == 0);
  const qint64 sequences = parts[0].Sequences + parts[1].Sequences;
  const qint64 dos = parts[0].Dos + parts[1].Dos, win = parts[0].Win + parts[1].Win;
  if (valid && sequences > 0) return TDnCodepage::cpUtf8;
  if (win > dos) return TDnCodepage::cpWin1252;
  return TDnCodepage::cpDos850;
}

qsizetype DecodeInto(const char* data, qsizetype len, TDnCodepage cp, char16_t* out) {
  const auto* p = reinterpret_cast<const uint8_t*>(data);
  switch (cp) {
    case TDnCodepage::cpUtf8:
      return DecodeUtf8(p, len, out);
    case TDnCodepage::cpDos850:
      for (qsizetype i = 0; i < len;) {
        if (i + 16 <= len && DnWidenAscii16(data + i, out + i)) {
          i += 16;
          continue;
        }
        if (i + 8 <= len && AsciiWord(p + i, out + i)) {
          i += 8;
          continue;
        }
        out[i] = p[i] < 0x80 ? p[i] : kCp850[p[i] - 0x80];
        ++i;
      }
      return len;
    case TDnCodepage::cpWin1252:
      for (qsizetype i = 0; i < len;) {
        if (i + 16 <= len && DnWidenAscii16(data + i, out + i)) {
          i += 16;
          continue;
        }
        if (i + 8 <= len && AsciiWord(p + i, out + i)) {
          i += 8;
          continue;
        }
        out[i] = (p[i] < 0x80 || p[i] >= 0xA0) ? p[i] : kWin1252[p[i] - 0x80];
        ++i;
      }
      return len;
  }
  return 0;
}

QString DecodeBytes(QByteArrayView data, TDnCodepage cp) {
  if (cp == TDnCodepage::cpUtf8 && HasBom(data)) data = data.sliced(3);
  QString s(data.size(), Qt::Uninitialized);
  const qsizetype n =
      DecodeInto(data.data(), data.size(), cp, reinterpret_cast<char16_t*>(s.data()));
  s.truncate(n);
  return s;
}

QByteArray EncodeWin1252(QStringView text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  char* o = out.data();
  for (QChar qc : text) {
    const char16_t u = qc.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      *o++ = static_cast<char>(u);
      continue;
    }
    char b = '?';
    for (int k = 0; k < 32; ++k)
      if (kWin1252[k] == u) {
        b = static_cast<char>(0x80 + k);
        break;
      }
    *o++ = b;
  }
  return out;
}

namespace {

/// The byte of \a u in code page 850, or 0 when it has none.
uint8_t Cp850Byte(char16_t u) {
  if (u < 0x80) return uint8_t(u);
  static const std::array<uint8_t, 0x10000>* const table = [] {
    auto* t = new std::array<uint8_t, 0x10000>();
    for (int k = 0; k < 128; ++k) (*t)[kCp850[size_t(k)]] = uint8_t(0x80 + k);
    return t;
  }();
  return (*table)[u];
}

bool Win1252Has(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return true;
  for (char16_t w : kWin1252)
    if (w == u) return true;
  return false;
}

}  // namespace

bool IsEncodable(QChar c, TDnCodepage cp) {
  const char16_t u = c.unicode();
  switch (cp) {
    case TDnCodepage::cpUtf8:
      return !c.isSurrogate();
    case TDnCodepage::cpDos850:
      return Cp850Byte(u) != 0 || u == 0;
    case TDnCodepage::cpWin1252:
      return Win1252Has(u);
  }
  return false;
}

QByteArray EncodeText(QStringView text, TDnCodepage cp) {
  switch (cp) {
    case TDnCodepage::cpUtf8:
      return text.toUtf8();
    case TDnCodepage::cpWin1252:
      return EncodeWin1252(text);
    case TDnCodepage::cpDos850:
      break;
  }
  QByteArray out(text.size(), Qt::Uninitialized);
  char* o = out.data();
  for (QChar qc : text) {
    const uint8_t b = Cp850Byte(qc.unicode());
    *o++ = (b != 0 || qc.unicode() == 0) ? char(b) : '?';
  }
  return out;
}
