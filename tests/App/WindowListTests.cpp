/*
 * Checks which top-level windows the window list offers, under what title and in what order, and
 * that bringing one forward works on a minimized window. The tests use real widgets, since the
 * list is asked for without being handed any windows.
 */
#include "app/shell/WindowList.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vantry::app;

namespace {

// Keeps the order of the items, so comparing the result checks the sorting as well as the titles.
QStringList titles(const std::vector<WindowList::Item>& items) {
  QStringList listed;
  for (const WindowList::Item& item : items) listed.append(item.title);
  return listed;
}

TEST(WindowList, ListsEveryShownTitledWindowByTitleAndNothingTransient) {
  struct Case {
    const char* name;
    Qt::WindowType type;
    QString title;
    bool shown;
    bool listed;
  };
  // The alert, panel and popup are shown and titled like the listed windows, so only their window
  // type can keep them out.
  const std::vector<Case> cases = {
      {"a repository window", Qt::Window, QStringLiteral("garden \u2014 main"), true, true},
      {"a comparison window", Qt::Window, QStringLiteral("a.txt \u2194\uFE0E b.txt"), true, true},
      {"a merge window with its change mark", Qt::Window, QStringLiteral("Merged a.txt[*]"), true, true},
      {"a hidden window", Qt::Window, QStringLiteral("Hidden"), false, false},
      {"a window without a title", Qt::Window, QString(), true, false},
      {"an alert", Qt::Dialog, QStringLiteral("Alert"), true, false},
      {"a panel", Qt::Tool, QStringLiteral("Panel"), true, false},
      {"a popup", Qt::Popup, QStringLiteral("Popup"), true, false},
  };
  // Filled in the order of the cases, so that index k means the same window in both, and kept
  // alive while the items' window pointers are compared.
  std::vector<std::unique_ptr<QWidget>> windows;
  for (const Case& c : cases) {
    auto window = std::make_unique<QWidget>(nullptr, c.type);
    window->setWindowTitle(c.title);
    window->resize(200, 100);
    if (c.shown) window->show();
    windows.push_back(std::move(window));
  }
  // The expected order ignores case: by character code "Merged" (M is 77) would come before
  // "a.txt" (a is 97), yet it stands last, after "garden".
  const std::vector<WindowList::Item> items = WindowList::items();
  EXPECT_EQ(titles(items),
            (QStringList{QStringLiteral("a.txt \u2194\uFE0E b.txt"), QStringLiteral("garden \u2014 main"),
                         QStringLiteral("Merged a.txt")}))
      << "by title, the change mark's place gone";
  // Matching by window instead of title names the exact case that failed.
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    const bool listed = std::any_of(items.begin(), items.end(), [&](const WindowList::Item& item) {
      return item.window == windows[k].get();
    });
    EXPECT_EQ(listed, cases[k].listed);
  }
}

TEST(WindowList, TitlesKeepALiteralChangeMark) {
  QWidget window;
  struct Case {
    QString title;
    QString listed;
  };
  // In a Qt title a single [*] marks where the change mark goes and disappears, while a doubled
  // one stands for a literal [*]. So "a [*][*] b" reads "a [*] b". An ampersand comes through
  // unchanged.
  const std::vector<Case> cases = {
      {QStringLiteral("notes.txt[*]"), QStringLiteral("notes.txt")},
      {QStringLiteral("a [*][*] b"), QStringLiteral("a [*] b")},
      {QStringLiteral("R&D"), QStringLiteral("R&D")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    window.setWindowTitle(c.title);
    EXPECT_EQ(WindowList::titleOf(window), c.listed);
  }
}

TEST(WindowList, BringingAWindowToTheFrontRestoresAndActivatesIt) {
  QMainWindow first;
  first.setWindowTitle(QStringLiteral("First"));
  QMainWindow second;
  second.setWindowTitle(QStringLiteral("Second"));
  for (QMainWindow* window : {&first, &second}) {
    window->resize(300, 200);
    window->show();
  }
  // With the second window active and the first minimized, the first can become active only
  // through the call under test.
  second.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
  first.showMinimized();

  WindowList::bringToFront(&first);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&first));
  EXPECT_FALSE(first.isMinimized());
  WindowList::bringToFront(nullptr);  // a window gone meanwhile: nothing happens
}

}  // namespace
