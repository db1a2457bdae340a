// SPDX-License-Identifier: MIT
// The table model: a long view comes into the table in steps, beyond the rows the table has
// held before, and what waits for the full table runs once it is full.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "app/uArticleTable.h"

namespace {

/// A view of \a Rows rows of nothing in particular.
class TRowsView : public TDnTableView {
 public:
  qsizetype Rows = 0;
  qsizetype RowCount() const override { return Rows; }
  int ColumnCount() const override { return 2; }
  QString HeaderText(int col) const override { return QString::number(col); }
  QString CellText(int col, qsizetype row) override { return QString::number(row * 2 + col); }
  bool IsNumericColumn(int) const override { return true; }
  bool IsRemoved(qsizetype) const override { return false; }
  TDnDetailTexts Detail(qsizetype) override { return {}; }
  QString ArticleNumber(qsizetype row) const override { return QString::number(row); }
  QString StatusText() const override { return {}; }
  int OwnColumns() const override { return 0; }
  void ApplyFilter(const QString&, bool, const std::function<void()>&) override {}
  void HeaderClick(int, const QString&, bool, const std::function<void()>&) override {}
};

/// Lets the event loop run until \a done, for at most ten seconds.
template <typename F>
bool WaitFor(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) QTest::qWait(1);
  return done();
}

TEST(ArticleTableTest, LongViewComesInStepsAndThenCallsWhatWaits) {
  constexpr int kStep = TArticleModel::kRowStep;
  TRowsView view;
  TArticleModel model(&view);
  QTableView table;
  table.setModel(&model);
  int filled = 0;

  // Rows up to one step come at once, and what waits for them runs at once.
  model.Reset([&] { view.Rows = kStep; });
  model.WhenFilled([&] { ++filled; });
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(model.rowCount(), kStep);

  // More come in steps: the table has the first step right after the reset and the rest once
  // the event loop has come round; the call waiting for them runs once, at the end.
  const int rows = 2 * kStep + 1;
  model.Reset([&] { view.Rows = rows; });
  model.WhenFilled([&] { ++filled; });
  EXPECT_EQ(model.rowCount(), kStep);
  EXPECT_EQ(table.verticalHeader()->count(), kStep);
  EXPECT_TRUE(model.IsFilling());
  EXPECT_EQ(filled, 1);
  ASSERT_TRUE(WaitFor([&] { return filled == 2; }));
  EXPECT_EQ(model.rowCount(), rows);
  EXPECT_EQ(table.verticalHeader()->count(), rows);
  EXPECT_EQ(model.index(rows - 1, 1).data().toString(), QString::number(2 * (rows - 1) + 1));
  QTest::qWait(20);
  EXPECT_EQ(filled, 2);

  // As many rows as the table has held come at once, also after a short view between.
  model.Reset([&] { view.Rows = 10; });
  model.Reset([&] { view.Rows = rows; });
  model.WhenFilled([&] { ++filled; });
  EXPECT_FALSE(model.IsFilling());
  EXPECT_EQ(model.rowCount(), rows);
  EXPECT_EQ(table.verticalHeader()->count(), rows);
  EXPECT_EQ(filled, 3);

  // Only those: a longer view gets the others in steps. A reset while rows are still coming
  // starts over with the new view; a short one ends the filling at once, and no step of the
  // long one comes after it.
  model.Reset([&] { view.Rows = 3 * rows; });
  model.WhenFilled([&] { ++filled; });
  EXPECT_EQ(model.rowCount(), rows);
  EXPECT_TRUE(model.IsFilling());
  model.Reset([&] { view.Rows = 10; });
  EXPECT_EQ(filled, 4);
  QTest::qWait(20);
  EXPECT_EQ(model.rowCount(), 10);
  EXPECT_EQ(table.verticalHeader()->count(), 10);
  EXPECT_EQ(filled, 4);
}

}  // namespace
