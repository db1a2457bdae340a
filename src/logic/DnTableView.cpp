// SPDX-License-Identifier: MIT
// What the window's table copies to the clipboard.
#include "logic/DnTableView.h"

namespace {

/// \a s on one line and without tabs, so that it stays one cell.
QString OneCell(QString s) {
  for (QChar& c : s)
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  return s;
}

}  // namespace

QString RowsAsText(TDnTableView& view, const std::vector<qsizetype>& rows) {
  const int cols = view.ColumnCount();
  QString text;
  for (int j = 0; j < cols; ++j) {
    QString head = view.HeaderText(j);
    // Without the sort mark.
    if (head.endsWith(QStringLiteral(" \u25B2")) || head.endsWith(QStringLiteral(" \u25BC")))
      head.chop(2);
    if (j > 0) text += u'\t';
    text += OneCell(head);
  }
  text += u'\n';
  for (qsizetype row : rows) {
    for (int j = 0; j < cols; ++j) {
      if (j > 0) text += u'\t';
      text += OneCell(view.CellText(j, row));
    }
    text += u'\n';
  }
  return text;
}

QString ArticleNumbersAsText(const TDnTableView& view, const std::vector<qsizetype>& rows) {
  QString text;
  for (qsizetype row : rows) text += OneCell(view.ArticleNumber(row)) + u'\n';
  return text;
}
