#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>

/// Character encoding of one input file.
enum class TDnCodepage : uint8_t { cpDos850, cpWin1252, cpUtf8 };

/// "DOS (CP850)", "Windows-1252" or "UTF-8".
QString CodepageName(TDnCodepage cp);

/// Guesses the encoding of \a data: a UTF-8 byte-order mark or valid UTF-8 with at least
/// one multi-byte sequence gives UTF-8; otherwise the code page whose umlaut bytes occur more
/// often wins, with ties (plain ASCII included) going to code page 850.
TDnCodepage DetectCodepage(QByteArrayView data);

/// Decodes \a data as a whole. UTF-8 drops a leading byte-order mark and turns ill-formed
/// sequences into U+FFFD; the single-byte code pages give one character per byte.
QString DecodeBytes(QByteArrayView data, TDnCodepage cp);

/// Decodes \a len bytes at \a data into \a out, which must have room for \a len units
/// (no encoding here yields more UTF-16 units than bytes). Returns the number of units
/// written. Does not skip a byte-order mark. Used by the reader line by line.
qsizetype DecodeInto(const char* data, qsizetype len, TDnCodepage cp, char16_t* out);

/// One byte per UTF-16 unit: Latin-1 and the Windows-1252 table for 0x80..0x9F; anything
/// else becomes '?'.
QByteArray EncodeWin1252(QStringView text);
/// Whether \a c has a byte of its own in \a cp (UTF-8 holds every character but lone
/// surrogates).
bool IsEncodable(QChar c, TDnCodepage cp);
/// \a text in \a cp; a character without a byte there becomes '?'.
QByteArray EncodeText(QStringView text, TDnCodepage cp);
