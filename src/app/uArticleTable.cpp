// SPDX-License-Identifier: MIT
// The article table: a model that asks the current view for every cell, and the cell drawing.
#include "app/uArticleTable.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "app/uColors.h"

TArticleModel::TArticleModel(TDnTableView* view, QObject* parent)
    : QAbstractTableModel(parent), FView(view), FStep(new QTimer(this)) {
  // Single-shot with no interval: each start runs AddRows once, after the events already waiting,
  // so the window paints and answers input between two steps.
  FStep->setSingleShot(true);
  FStep->setInterval(0);
  connect(FStep, &QTimer::timeout, this, [this] { AddRows(); });
  // The first view comes in whole, without steps; FHeld stays 0 until a step or a reset raises it.
  FShown = ViewRows();
}

int TArticleModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Clamped to the view's current count, so the table is never told of more rows than the view now
  // has, even before a step or a reset catches up with it.
  return std::min(FShown, ViewRows());
}

int TArticleModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return FView->ColumnCount();
}

QVariant TArticleModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  if (role == Qt::DisplayRole) {
    // Only text requests are counted; alignment and colour requests are not.
    ++CellRequests;
    return FView->CellText(index.column(), index.row());
  }
  if (role == Qt::TextAlignmentRole)
    return int((FView->IsNumericColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) |
               Qt::AlignVCenter);
  // Removed articles of a comparison are shown, but grey.
  if (role == Qt::ForegroundRole && FView->IsRemoved(index.row()))
    return QColor::fromRgba(kColorRemoved);
  return QVariant();
}

QVariant TArticleModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  return FView->HeaderText(section);
}

// Example: with FHeld 300000 and a new view of 1000000 rows, the table gets 300000 rows at once
// and the other 700000 in steps; with FHeld 0 and a view of 50000 rows, it gets all 50000 at once.
// The step measurements start over for each reset.
void TArticleModel::Reset(const std::function<void()>& change) {
  beginResetModel();
  change();
  FShown = std::min(ViewRows(), std::max(FHeld, kRowStep));
  FHeld = std::max(FHeld, FShown);
  FStepRows = kRowStep;
  FStepNs = 0;
  FStepDone = 0;
  endResetModel();
  // After endResetModel, either plans the first step or, when every row already fit, makes the
  // waiting WhenFilled calls at once.
  Continue();
}

void TArticleModel::AddRows() {
  const int rows = ViewRows();
  if (FShown < rows) {
    QElapsedTimer clock;
    clock.start();
    const int to = std::min(rows, FShown + FStepRows);
    // Announced before FShown moves, because rowCount reads FShown.
    beginInsertRows(QModelIndex(), FShown, to - 1);
    const int added = to - FShown;
    FShown = to;
    FHeld = std::max(FHeld, FShown);
    endInsertRows();
    // The next step as long as the goal, at the cost per row of the steps so far: one step
    // alone may have been held up by something else, or have paid for the views moving their
    // room, and would swing the next one too far. Within bounds, so that the steps neither
    // shrink to nothing nor grow past what the goal can tell apart.
    FStepNs += clock.nsecsElapsed();
    FStepDone += added;
    // At least 1 ns, so that a step measured as taking no time cannot divide by zero.
    const qint64 ns = std::max<qint64>(FStepNs, 1);
    // Example: 200000 rows in 100 ms give 200000 × 25 × 1000000 / 100000000 = 50000 rows for the
    // next step, kept between 10000 and 800000.
    FStepRows =
        int(std::clamp<qint64>(FStepDone * kStepMs * 1000000 / ns, kRowStep / 10, kRowStep * 8));
  }
  // Also runs when nothing was added because the view shrank, so the waiting calls are not left
  // behind.
  Continue();
}

void TArticleModel::Continue() {
  if (FShown < ViewRows()) {
    FStep->start();  // the next step once the event loop comes round
    return;
  }
  // Stops a step still planned from before, since there is nothing left to add.
  FStep->stop();
  std::vector<std::function<void()>> calls;
  // Swapped out before the calls, so a call that adds another WhenFilled or starts a reset adds to
  // a fresh list and not to the one being run.
  calls.swap(FWhenFilled);
  for (const std::function<void()>& f : calls) f();
}

void TArticleModel::WhenFilled(std::function<void()> then) {
  FWhenFilled.push_back(std::move(then));
  // Runs at once when every row is in, together with any calls still waiting; while filling, the
  // call waits for the Continue after the last step.
  if (!IsFilling()) Continue();
}

void TArticleModel::HeadersChanged() {
  // With no columns the last section would be -1, so no signal is sent.
  if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

TCellDelegate::TCellDelegate(QTableView* table) : QStyledItemDelegate(table), FTable(table) {}

void TCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const int row = index.row();
  const QItemSelectionModel* selection = FTable->selectionModel();
  // Without a selection model, the current index's row counts as the selected one.
  const bool selected = selection ? selection->isRowSelected(row, QModelIndex())
                                  : FTable->currentIndex().row() == row;
  // A selected row is always green; otherwise odd rows (1, 3, …) take the alternate colour.
  const QColor fill =
      QColor::fromRgba(selected ? kColorLightGreen : (row % 2 == 1 ? kColorAltRow : kColorPanel));
  painter->fillRect(option.rect, fill);
  const QString text = index.data(Qt::DisplayRole).toString();
  // Empty cells get only their background.
  if (text.isEmpty()) return;
  const QFont font = CellFont(option.font);
  painter->save();
  painter->setFont(font);
  const QVariant colour = index.data(Qt::ForegroundRole);
  painter->setPen(colour.isValid() ? colour.value<QColor>() : QColor::fromRgba(kColorText));
  // 6 px inset on each side; helpEvent's room of width − 12 is the same space.
  const QRect r = option.rect.adjusted(6, 0, -6, 0);
  const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
  // One line; what does not fit is cut at its end, also in a right-aligned cell, so that a
  // number never loses its first digits unseen.
  painter->setClipRect(option.rect);
  // Cut to the inset width in the same font that helpEvent measures with, so a cut text and a
  // shown tool tip go together.
  const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width());
  painter->drawText(r, int(align | Qt::TextSingleLine), shown);
  painter->restore();
}

QFont TCellDelegate::CellFont(const QFont& base) {
  QFont font = base;
  // A fixed 13 px, whatever the base size, and never bold.
  font.setPixelSize(13);
  font.setBold(false);
  return font;
}

bool TCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                              const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip || !index.isValid())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString text = index.data(Qt::DisplayRole).toString();
  // A model of another type has no own columns; then only the text's width decides.
  const auto* model = dynamic_cast<const TArticleModel*>(index.model());
  // Cells of the view's own columns always show their tool tip, however short the text.
  const bool own = model && index.column() < model->View().OwnColumns();
  const int room = option.rect.width() - 12;
  if (!text.isEmpty() &&
      (own || QFontMetrics(CellFont(option.font)).horizontalAdvance(text) > room))
    QToolTip::showText(event->globalPos(), text, view, option.rect);
  else
    QToolTip::hideText();
  // True in both cases, so the base class never shows a tool tip of its own for a cell.
  return true;
}

// --- frozen columns ---------------------------------------------------------------------------

TFrozenColumns::TFrozenColumns(QTableView* table)
    : QTableView(table), FTable(table), FViewport(table->viewport()) {
  setObjectName(QStringLiteral("grdFrozen"));
  // Model, selection model and delegate are shared, so both views select and draw the same rows
  // alike.
  setModel(table->model());
  setSelectionModel(table->selectionModel());
  setItemDelegate(table->itemDelegate());
  setFocusPolicy(Qt::NoFocus);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(table->selectionMode());
  setSelectionBehavior(table->selectionBehavior());
  setShowGrid(table->showGrid());
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows only line up with the table's rows when their heights agree, so the height is copied and
  // fixed.
  verticalHeader()->setDefaultSectionSize(table->verticalHeader()->defaultSectionSize());
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(true);
  // No scroll bars on screen; the vertical one still exists and is kept in step with the table's.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setContextMenuPolicy(table->contextMenuPolicy());
  // Rows scroll together; the table keeps the keyboard.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, table->verticalScrollBar(),
          &QScrollBar::setValue);
  // Two-way link without a loop: setValue emits valueChanged only when the value actually changes.
  connect(table->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
          &QScrollBar::setValue);
  // Only the widths of frozen columns are followed; the overlay is then laid out again to its new
  // width.
  connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int j, int, int w) {
    if (j < FCount) {
      setColumnWidth(j, w);
      Place();
    }
  });
  // A reset may change the column count; SetCount clamps the old count to the new one and hides or
  // shows the overlay afresh.
  connect(table->model(), &QAbstractItemModel::modelReset, this, [this] { SetCount(FCount); });
  // Above the table's cells, below what else lies over the table.
  table->viewport()->stackUnder(this);
  // The viewport's resizes reach eventFilter, which lays the overlay out again.
  table->viewport()->installEventFilter(this);
  // Hidden until SetCount gives it columns and the model has rows.
  hide();
}

bool TFrozenColumns::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == FViewport) Place();
  return QTableView::eventFilter(watched, event);
}

void TFrozenColumns::SetCount(int count) {
  const int columns = model()->columnCount();
  // Example: a count of 5 on a model of 3 columns becomes 3; a negative count becomes 0.
  FCount = std::clamp(count, 0, columns);
  for (int j = 0; j < columns; ++j) {
    setColumnHidden(j, j >= FCount);
    if (j < FCount) setColumnWidth(j, FTable->columnWidth(j));
  }
  // Shown only with at least one column and one row, so an empty view hides the overlay.
  setVisible(FCount > 0 && model()->rowCount() > 0);
  Place();
}

void TFrozenColumns::Place() {
  if (FCount == 0) return;
  int width = 0;
  for (int j = 0; j < FCount; ++j) width += FTable->columnWidth(j);
  const int frame = FTable->frameWidth();
  // Starts inside the table's frame; its width is that of the frozen columns, at most the
  // viewport's, plus one pixel for the grid line; its height covers the header as well as the
  // rows.
  setGeometry(frame, frame, std::min(width, FTable->viewport()->width()) + (showGrid() ? 1 : 0),
              FTable->viewport()->height() + FTable->horizontalHeader()->height());
  // Rows line up again after the move or resize.
  verticalScrollBar()->setValue(FTable->verticalScrollBar()->value());
}
