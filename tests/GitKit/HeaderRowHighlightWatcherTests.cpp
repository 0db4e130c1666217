#include "GitKit/historyview/list/HeaderRowHighlightWatcher.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace vantry {
namespace {

// The owner reads the table whenever it is called; a call made while the table
// is being destroyed would read a widget that is no longer an item view.
TEST(HeaderRowHighlightWatcher, AFocusedTableBeingDestroyedCallsNoOne) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* table = new QTableView;
  layout->addWidget(table);
  QStandardItemModel model(3, 1);
  table->setModel(&model);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  int calls = 0;
  bool calledWhileDestroyed = false;
  new HeaderRowHighlightWatcher(*table, window, [&] {
    ++calls;
    if (!qobject_cast<QAbstractItemView*>(table)) calledWhileDestroyed = true;
  });
  table->setFocus();
  table->selectRow(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() == table; }));
  const int beforeDeletion = calls;
  ASSERT_GT(beforeDeletion, 0);

  delete table;
  EXPECT_FALSE(calledWhileDestroyed);
  EXPECT_EQ(calls, beforeDeletion);
}

}  // namespace
}  // namespace vantry
