#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <functional>
#include <vector>

#include "export/DnExport.h"

/// One cell of a plain table: empty, a text, a number, a price (two to four decimals) or a
/// change in percent (4.2 for 4.2 %).
struct TDnTableCell {
  enum class TKind : uint8_t { tkEmpty, tkText, tkNumber, tkPrice, tkPercent };
  TKind Kind = TKind::tkEmpty;
  QString Text;
  double Number = 0;
};

/// A table whose rows are made when they are written, so that a long one is never held as a
/// whole: headers, a width per column (in characters) and a function that fills the cells of a
/// row (as many as there are headers).
struct TDnTable {
  QString SheetName;  ///< the XLSX sheet's name
  QString Title;      ///< the XLSX document title
  std::vector<QString> Headers;
  std::vector<double> Widths;
  size_t RowCount = 0;
  std::function<void(size_t row, std::vector<TDnTableCell>* cells)> Row;
};

/// Writes \a table to \a fileName in the format \a opt.FileFormat, with its header row, CSV
/// delimiter, decimal sign and character set; the XLSX sheet has the article export's header
/// style, frozen header row and filter, numbers as number cells and percentages with a
/// percent format, and rows beyond what a sheet holds go on further sheets (SheetName,
/// SheetName 2 …). Reports progress and stops as \a run asks (TDnCancelled). The target is
/// replaced only once the new file is complete. Throws TDnError.
void WriteTable(const TDnTable& table, const QString& fileName, const TCsvOptions& opt,
                const TDnExportRun& run = {});
