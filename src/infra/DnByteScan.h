#pragma once
// SPDX-License-Identifier: MIT
// Looking at 16 bytes (or 16 UTF-16 units) at once: which of them are a given value, or outside
// ASCII. With SSE2 (every x86-64 processor) one comparison each; elsewhere a plain loop that
// gives the same.

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TESSARO_SSE2 1
#endif

/// Bit i set where p[i] == c, for the 16 bytes at \a p.
inline uint32_t DnMatch16(const char* p, char c) {
#ifdef TESSARO_SSE2
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
#else
  uint32_t m = 0;
  for (int i = 0; i < 16; ++i) m |= uint32_t(p[i] == c) << i;
  return m;
#endif
}

/// Bit i set where p[i] is \a a or \a b, for the 16 bytes at \a p.
inline uint32_t DnMatch16(const char* p, char a, char b) {
#ifdef TESSARO_SSE2
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return uint32_t(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)))));
#else
  uint32_t m = 0;
  for (int i = 0; i < 16; ++i) m |= uint32_t(p[i] == a || p[i] == b) << i;
  return m;
#endif
}

/// Bit i set where p[i] is 0x80 or above, for the 16 bytes at \a p.
inline uint32_t DnHigh16(const char* p) {
#ifdef TESSARO_SSE2
  return uint32_t(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#else
  uint32_t m = 0;
  for (int i = 0; i < 16; ++i) m |= uint32_t(static_cast<uint8_t>(p[i]) >> 7) << i;
  return m;
#endif
}

/// Bit i set where p[i] == c, for the 16 UTF-16 units at \a p.
inline uint32_t DnMatchUnits16(const char16_t* p, char16_t c) {
#ifdef TESSARO_SSE2
  const __m128i k = _mm_set1_epi16(static_cast<short>(c));
  const __m128i lo = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), k);
  const __m128i hi = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), k);
  // A match is all ones, which packs to one byte of all ones; the rest to zero.
  return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
#else
  uint32_t m = 0;
  for (int i = 0; i < 16; ++i) m |= uint32_t(p[i] == c) << i;
  return m;
#endif
}

/// Widens the 16 bytes at \a p to \a out when all of them are ASCII; false (and \a out
/// untouched) otherwise.
inline bool DnWidenAscii16(const char* p, char16_t* out) {
#ifdef TESSARO_SSE2
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if (_mm_movemask_epi8(v) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
  return true;
#else
  if (DnHigh16(p) != 0) return false;
  for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(p[i]);
  return true;
#endif
}
