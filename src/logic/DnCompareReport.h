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
/// \a fields (bit i for kDnCmpFields[i]) that differs in one of them, and for every price (but
/// the price unit) that a new or removed one has, its old value, new value and, for numbers, the
/// change in percent; texts with \a fmt. New and removed articles show their prices on their
/// side. When one of \a rows was renamed, a last column "Artikelnummer vorher" gives its former
/// number. \a cmp and \a rows must outlive the table.
TDnTable CmpChangeTable(const TDnComparison& cmp, const std::vector<const TDnCmpRow*>& rows,
                        const TDnNumFmt& fmt, uint32_t fields = 0xFFFFFFFFu);
/// The export job that writes CmpChangeTable of \a rows and \a fields to \a fileName with
/// \a opt, with progress and cancel. \a cmp and its catalogs must stay as they are while it
/// runs; \a rows are copied.
TDnExportJob ComparisonExportJob(const TDnComparison& cmp, std::vector<const TDnCmpRow*> rows,
                                 const QString& fileName, const TCsvOptions& opt,
                                 uint32_t fields = 0xFFFFFFFFu);
/// The finish message of a change table of \a rows: "18 Artikel wurden exportiert (2 neu,
/// 2 entfernt, 14 geändert):" with the kinds there are, and \a fileName on the next line.
QString CmpExportDoneText(const std::vector<const TDnCmpRow*>& rows, const QString& fileName);

/// Whether \a a and \a b name the same files, in any order (by their canonical paths; a file
/// that is not there counts by its absolute path).
bool SameFiles(const QStringList& a, const QStringList& b);
/// What speaks against comparing \a older, as the older delivery, with \a newer: that both are
/// the same files (\a sameFiles), or that the older one's header date is later than the newer
/// one's. One sentence, or empty when nothing does. The window asks "Trotzdem vergleichen?"
/// after it; tessaro-cli prints it as a note.
QString CompareDoubtText(const TDnCatalog& older, const TDnCatalog& newer, bool sameFiles);

/// How many rises and falls the summary lists.
constexpr size_t kCmpSummaryTop = 10;
/// The German summary: both sides, the counts, changes by kind and field, the average
/// list-price change and the largest rises and falls. \a oldName and \a newName name the sides.
QString CmpSummaryText(const TDnComparison& cmp, const QString& oldName, const QString& newName);
/// The same as a JSON document (indented UTF-8).
QByteArray CmpSummaryJson(const TDnComparison& cmp, const QString& oldName, const QString& newName);
