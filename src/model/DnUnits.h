#pragma once
// SPDX-License-Identifier: MIT

#include <QString>

#include "model/DnCatalog.h"

/// Display name of a unit of measure \a me in a catalog of format \a fmt ("Stück", "m²", …);
/// \a me unchanged when no table knows it.
QString UnitName(const QString& me, TDnFormat fmt);
