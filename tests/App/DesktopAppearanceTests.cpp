/*
 * Checks that the open windows repaint in the desktop's colour scheme while the appearance mode is
 * system, and that a fixed mode outweighs the desktop. FakeDesktop supplies the preference,
 * openRepository() brings up a real repository window, and windowsAre() judges the result from
 * palettes and a painted pixel. Appearance::shared() is one object for the whole process, so SetUp
 * saves its mode and TearDown puts it back. Changes reach the windows through the event loop,
 * which is why most checks wait in pumpMainUntil().
 */
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "app/repository/VantryRepoDocument.h"
#include "platform/UserDefaults.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/App/AppRepositoryFixture.h"
#include "tests/PlatformUi/FakeDesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace vantry::app::test {
namespace {

using namespace std::chrono_literals;
using platform::ui::Appearance;
using Preference = platform::ui::DesktopColorScheme::Preference;
using vantry::test::pumpMainUntil;

// The application over a repository of one commit, with the appearance
// setting left to the desktop.
class DesktopAppearance : public AppRepositoryFixture {
 protected:
  void SetUp() override {
    AppRepositoryFixture::SetUp();
    // Read before setMode() overwrites it, so TearDown can restore what the test found.
    m_before = Appearance::shared().mode();
    Appearance::shared().setMode(Appearance::Mode::system);
    write(QStringLiteral("a.txt"), "one\n");
    commitAll(QStringLiteral("one"));
  }
  void TearDown() override {
    Appearance::shared().setMode(m_before);
    AppRepositoryFixture::TearDown();
  }

  // Returns null if no document gave a window in time. The checks in here only record a failure,
  // so the caller has to test the pointer before using it.
  Keel2BaseRepoWindow* openRepository() {
    EXPECT_EQ(delegate->handleRequest(HandoffRequest{{root}, std::nullopt}).status, 0);
    Keel2BaseRepoWindow* window = nullptr;
    EXPECT_TRUE(pumpMainUntil(
        [&] {
          // Runs again on each poll, since the document and its window may appear at different
          // times. Documents of another type are passed over by the cast.
          for (const auto& document : fixture.controller->documents())
            if (auto* repository = qobject_cast<VantryRepoDocument*>(document.get()))
              window = qobject_cast<Keel2BaseRepoWindow*>(repository->repositoryWindow());
          const CommitListViewController* list = window ? window->commitListViewController() : nullptr;
          // The Workspace row and the commit.
          return window && window->isVisible() && list && list->model() && list->model()->rowCount() == 2;
        },
        30s));
    return window;
  }
  // Whether every window on the screen draws dark (or light), as a person
  // sees it: the palette it paints with and the empty part of its history.
  static bool windowsAre(bool dark, Keel2BaseRepoWindow& repository) {
    // Hidden top-level widgets are skipped. One visible window with the wrong palette is enough to
    // answer false.
    for (const QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && Appearance::isDark(window->palette()) != dark) return false;
    QWidget* history = repository.commitListTableView()->viewport();
    // Samples 4 pixels in from the left and 4 up from the bottom; in a view 400 high that is y =
    // 396, below the two rows, where only the background is painted.
    const QColor empty = history->grab().toImage().pixelColor(4, history->height() - 4);
    // Lightness runs from 0 to 255. A background of 30 counts as dark, so the result is true for
    // dark and false for light.
    return (empty.lightness() < 128) == dark;
  }

 private:
  Appearance::Mode m_before = Appearance::Mode::system;
};

// The windows take the desktop's colour scheme and follow its changes live;
// the appearance setting overrides it, and is kept.
TEST_F(DesktopAppearance, TheWindowsFollowTheDesktopsColourScheme) {
  // Set up before the window opens, so the first check covers the scheme found at opening and not
  // a later change.
  vantry::test::FakeDesktop desktop(Preference::dark);
  Keel2BaseRepoWindow* window = openRepository();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Appearance::shared().isDark());
  EXPECT_TRUE(windowsAre(true, *window));
  // Pictures are saved only when the variable is set; the outcome of the test does not depend on
  // them.
  if (const char* folder = std::getenv("VANTRY_GRAB_DIR"))
    window->grab().save(QStringLiteral("%1/desktop-appearance-dark.png").arg(QString::fromLocal8Bit(folder)));

  desktop.prefer(Preference::light);
  EXPECT_TRUE(pumpMainUntil([&] { return windowsAre(false, *window); }));
  if (const char* folder = std::getenv("VANTRY_GRAB_DIR"))
    window->grab().save(
        QStringLiteral("%1/desktop-appearance-light.png").arg(QString::fromLocal8Bit(folder)));
  desktop.prefer(Preference::dark);
  EXPECT_TRUE(pumpMainUntil([&] { return windowsAre(true, *window); }));

  // The desktop still prefers dark here, so a light window can only come from the setting.
  Appearance::shared().setMode(Appearance::Mode::light);
  EXPECT_TRUE(pumpMainUntil([&] { return windowsAre(false, *window); }));
  EXPECT_EQ(platform::UserDefaults::standard().stringValue(QStringLiteral("appearance")),
            std::optional<QString>(QStringLiteral("light")));
  desktop.prefer(Preference::dark);
  EXPECT_TRUE(windowsAre(false, *window)) << "the setting outweighs the desktop";
  // Back on system, the windows must take up the desktop's dark again without a new change from
  // the desktop.
  Appearance::shared().setMode(Appearance::Mode::system);
  EXPECT_TRUE(pumpMainUntil([&] { return windowsAre(true, *window); }));
}

}  // namespace
}  // namespace vantry::app::test
