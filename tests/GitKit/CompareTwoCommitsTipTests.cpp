/*
 * Checks when the tip about comparing two commits appears over a history list, and that it leaves
 * the keyboard to the list. The outcome depends on the selection, on the list's place in a split
 * window and on two stored defaults: whether two commits were ever compared, and when the tip was
 * last shown. Tests pass the current time in as an argument, so the twelve hour limit is covered
 * without waiting. The closing test looks at the wording and width of the tip's own view.
 */
#include "GitKit/historyview/list/CompareTwoCommitsTip.h"
#include "GitKit/historyview/list/CompareTwoCommitsTipView.h"
#include "platform/UserDefaults.h"
#include "platform/ui/controls/Popover.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSplitter>
#include <QStringListModel>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

// A history list on the first side of a split window.
class CompareTwoCommitsTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The standard defaults outlive a single test, so a date or flag stored by an earlier one
    // would hold the tip back here.
    defaults().remove(CompareTwoCommitsTip::kHaveComparedTwoCommitsKey);
    defaults().remove(CompareTwoCommitsTip::kLastShownDateKey);
    split = new QSplitter(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(split);
    list = new QListView(split);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    model.setStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->setModel(&model);
    split->addWidget(new QLabel(QStringLiteral("inspector"), split));
    window.resize(600, 800);
    window.show();
  }
  // Starts from an empty selection and adds the rows one by one, so they need not be adjacent: {0,
  // 2} leaves row 1 unselected.
  void select(const QList<int>& rows) {
    list->selectionModel()->clearSelection();
    for (const int row : rows) list->selectionModel()->select(model.index(row), QItemSelectionModel::Select);
  }
  // Closes the popover straight away so that none stays open between cases. Callers should do no
  // more with the result than compare it with nullptr.
  platform::ui::Popover* show(const QDateTime& at) {
    platform::ui::Popover* popover = CompareTwoCommitsTip::showIfNeeded(list, at);
    if (popover) popover->close();
    return popover;
  }
  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
  // A removed key reads as 0, which the tests take to mean that the tip was never shown.
  double lastShown() const { return defaults().doubleValue(CompareTwoCommitsTip::kLastShownDateKey); }

  QWidget window;
  QSplitter* split = nullptr;
  QListView* list = nullptr;
  QStringListModel model;
  // A fixed moment in UTC keeps the results independent of the machine's clock and time zone.
  const QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
};

}  // namespace

TEST_F(CompareTwoCommitsTipTest, ShowsAfterOneSelectionAtMostEveryTwelveHours) {
  select({1});
  ASSERT_NE(show(now), nullptr);
  EXPECT_DOUBLE_EQ(lastShown(), CompareTwoCommitsTip::secondsSinceReferenceDate(now));
  struct Case {
    const char* name;
    qint64 secondsLater;
    bool shows;
  };
  // Twelve hours are 12 * 3600 = 43200 seconds, and the time passed has to exceed that: 43200 is
  // refused, 43201 is accepted. With -60 the time passed is negative, hence also below the limit.
  const std::vector<Case> cases = {
      {"an hour later", 3600, false},
      {"exactly 12 hours later is still too soon", 43200, false},
      {"a moment in the past", -60, false},
      {"more than 12 hours later", 43201, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the stored date back before each case, because showing the tip stores a new one.
    defaults().setValue(CompareTwoCommitsTip::kLastShownDateKey,
                        CompareTwoCommitsTip::secondsSinceReferenceDate(now));
    EXPECT_EQ(show(now.addSecs(c.secondsLater)) != nullptr, c.shows);
  }
}

TEST_F(CompareTwoCommitsTipTest, TwoSelectedRowsEndTheTipForGood) {
  select({0, 2});
  EXPECT_EQ(show(now), nullptr);
  EXPECT_TRUE(defaults().boolValue(CompareTwoCommitsTip::kHaveComparedTwoCommitsKey));
  select({1});
  // A year is far beyond the twelve hours, so only the stored flag can hold the tip back here.
  EXPECT_EQ(show(now.addYears(1)), nullptr);
}

TEST_F(CompareTwoCommitsTipTest, ShowsNothingAndStoresNothingWhereItDoesNotFit) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
  };
  const std::vector<Case> cases = {
      {"three rows",
       [&] {
         // Three rows are neither a single selection nor a comparison of two, so the flag has to
         // stay unset too.
         select({0, 1, 2});
       }},
      {"no selection", [&] { select({}); }},
      {"a single row",
       [&] {
         model.setStringList({QStringLiteral("a")});
         select({0});
       }},
      {"the first side collapsed",
       [&] {
         select({1});
         split->setSizes({0, 600});
       }},
      {"no split window",
       [&] {
         select({1});
         list->setParent(&window);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    EXPECT_EQ(show(now), nullptr);
    // A refusal must not store a date, or it would start the twelve hours without the tip having
    // been seen.
    EXPECT_EQ(lastShown(), 0);
    EXPECT_FALSE(defaults().boolValue(CompareTwoCommitsTip::kHaveComparedTwoCommitsKey));
  }
}

TEST_F(CompareTwoCommitsTipTest, TheListKeepsTheKeysThatFollowTheTip) {
  window.activateWindow();
  // Qt reports a focus widget only while one of the application's windows is active, so the focus
  // check below needs this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  list->setFocus();
  list->setCurrentIndex(model.index(0));
  select({0});
  // Calls showIfNeeded directly, since the show helper would close the tip at once. The QPointer
  // turns null if closing deletes the popover, which is why the last check accepts a null tip as
  // well as a hidden one.
  QPointer<platform::ui::Popover> tip = CompareTwoCommitsTip::showIfNeeded(list, now);
  ASSERT_TRUE(tip);
  ASSERT_TRUE(tip->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), list);
  // The key goes to the window and not to the list, so Qt's own routing decides who receives it.
  QTest::keyClick(window.windowHandle(), Qt::Key_End);
  EXPECT_EQ(list->currentIndex().row(), model.rowCount() - 1) << "End reaches the list";
  EXPECT_TRUE(!tip || !tip->isVisible()) << "and closes the tip";
}

TEST(CompareTwoCommitsTipView, SaysCtrlClick) {
  CompareTwoCommitsTipView view;
  EXPECT_EQ(CompareTwoCommitsTipView::title(), QStringLiteral("Compare 2 Commits"));
  EXPECT_TRUE(CompareTwoCommitsTipView::message().startsWith(QStringLiteral("Ctrl+click a second commit")));
  EXPECT_FALSE(CompareTwoCommitsTipView::message().contains(QChar(0x2318)));
  // The title is shown whole, whatever the font.
  view.adjustSize();
  for (const QLabel* label : view.findChildren<QLabel*>()) {
    if (label->text() != CompareTwoCommitsTipView::title()) continue;
    // A label narrower than its size hint would cut its text off.
    EXPECT_GE(label->width(), label->sizeHint().width());
  }
}
