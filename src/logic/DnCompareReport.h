#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QString>
#include <vector>

#include "export/DnNumbers.h"
#include "export/DnTable.h"
#include "logic/DnCommands.h"
#include "logic/DnCompare.h"

// What a comparison gives to read: the change table, its export, the summary and its JSON.

/// The rows \a filter selects, in the comparison's order.
std::vector<const TDnCmpRow*> SelectCmpRows(const TDnComparison& cmp, const TDnCmpFilter& filter);
/// The change table of \a rows: status, article number, Kurztext, and for every field of
/// \a fields (bit i for kDnCmpFields[i]) that differs in one of them its old value, new value
/// and, for numbers, the change in percent; texts with \a fmt. \a cmp and \a rows must outlive
/// the table.
TDnTable CmpChangeTable(const TDnComparison& cmp, const std::vector<const TDnCmpRow*>& rows,
                        const TDnNumFmt& fmt, uint32_t fields = 0xFFFFFFFFu);
/// The export job that writes CmpChangeTable of \a rows and \a fields to \a fileName with
/// \a opt, with progress and cancel. \a cmp and its catalogs must stay as they are while it
/// runs; \a rows are copied.
TDnExportJob ComparisonExportJob(const TDnComparison& cmp, std::vector<const TDnCmpRow*> rows,
                                 const QString& fileName, const TCsvOptions& opt,
                                 uint32_t fields = 0xFFFFFFFFu);
/// "%1 Änderungen wurden exportiert:" and \a fileName on the next line.
QString CmpExportDoneText(qsizetype count, const QString& fileName);

/// How many rises and falls the summary lists.
constexpr size_t kCmpSummaryTop = 10;
/// The German summary: both sides, the counts, changes by kind and field, the average
/// list-price change and the largest rises and falls. \a oldName and \a newName name the sides.
QString CmpSummaryText(const TDnComparison& cmp, const QString& oldName, const QString& newName);
/// The same as a JSON document (indented UTF-8).
QByteArray CmpSummaryJson(const TDnComparison& cmp, const QString& oldName, const QString& newName);
