#pragma once
// SPDX-License-Identifier: MIT

#include <QLayout>
#include <QList>

/// Lays its items out left to right and starts a new row where the next one does not fit, so
/// that a tool bar wraps instead of holding the window wide. Items keep their size hints and
/// are centred vertically in rows of \a rowHeight or more. Owns its items.
class TFlowLayout : public QLayout {
 public:
  TFlowLayout(QWidget* parent, int rowHeight, int spacing);
  ~TFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  /// Places the items in \a rect (only when \a apply) and returns the height they take.
  int DoLayout(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> FItems;
  int FRowHeight;
  int FSpacing;
};
