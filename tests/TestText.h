#pragma once
// SPDX-License-Identifier: MIT
// Text helpers that every test layer may use.
#include <QString>

/// \a s, UTF-8 in the source, as a QString.
inline QString U(const char* s) { return QString::fromUtf8(s); }
