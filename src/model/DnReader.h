#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <QStringView>

#include "model/DnCatalog.h"

// Which files a load reads and in which order, and how it names them.

/// Reading-order class of an input: 2 price file, 1 group file, 0 article data.
int SourceOrder(QStringView fileName);
/// .WRG, .RAB or a three-digit extension such as .001.
bool IsDatanormExt(QStringView fileName);
/// The chosen file and, for a file named DATANORM or DATPREIS, its non-empty siblings of those
/// names that begin like a record; sorted, case-insensitive, without duplicates.
QStringList FindRelatedFiles(const QString& path);
/// ZIP archives, or files whose first byte is a capital letter and second ';' or a blank.
bool LooksLikeDatanorm(const QString& path);
/// "DATANORM 5" for a file of version 5, otherwise "DATANORM 4".
QString SourceFormatName(TDnFormat fmt);
/// The read log's summary line of one input: "Name: DATANORM 5, DOS (CP850), 12 Sätze, Stand …".
QString SourceSummary(const TDnSourceInfo& s);
