/*
 * Drives the page that picks a syntax highlighting style, with its theme manager stored in a
 * throwaway defaults file. One test goes from the picker to the manager, then builds a second
 * manager on the same defaults to see that the choice was kept. The other goes from the manager to
 * the picker, then measures the layout.
 */
#include "GitKit/diffview/ThemeSettingsView.h"
#include "platform/UserDefaults.h"
#include "themes/MetaTheme.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using vantry::MetaTheme;
using vantry::ThemeManager;
using vantry::ThemeSettingsView;

class ThemeSettingsViewTest : public ::testing::Test {
 protected:
  // Must stay above `defaults`, whose initializer asks it for a path; it is also destroyed after
  // it.
  QTemporaryDir folder;
  platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults"))};
};

TEST_F(ThemeSettingsViewTest, ThePickerShowsTheStoredChoiceAndKeepsANewOne) {
  struct Case {
    const char* name;
    MetaTheme stored;
    int chosenRow;
    MetaTheme chosen;
  };
  const std::vector<Case> cases = {
      {"none from default", MetaTheme::default_, 0, MetaTheme::none},
      {"monochrome from none", MetaTheme::none, 1, MetaTheme::monochrome},
      {"default from monochrome", MetaTheme::monochrome, 2, MetaTheme::default_},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Stored before the manager exists, so the manager can only learn the choice from the
    // defaults.
    vantry::storeMetaTheme(test.stored, defaults);
    ThemeManager themes(defaults);
    ThemeSettingsView view(themes);
    EXPECT_EQ(view.title(), QStringLiteral("Syntax Highlighting"));
    EXPECT_EQ(view.label()->text(), QStringLiteral("Highlight code with style:"));
    QComboBox& picker = *view.picker();
    ASSERT_EQ(picker.count(), 3);
    EXPECT_EQ(picker.itemText(0), QStringLiteral("None"));
    EXPECT_EQ(picker.itemText(1), QStringLiteral("Monochrome"));
    EXPECT_EQ(picker.itemText(2), QStringLiteral("Default"));
    EXPECT_EQ(picker.currentData().toString(), vantry::rawValue(test.stored));

    // Qt emits `activated` for a user's choice but not when code sets the index, so the test emits
    // it itself.
    Q_EMIT picker.activated(test.chosenRow);
    EXPECT_EQ(themes.metaTheme(), test.chosen);
    // Every appearance draws with the theme of the new choice.
    for (bool dark : {false, true}) EXPECT_EQ(themes.theme(dark), vantry::themeFor(test.chosen, dark));
    // Opened again after a restart.
    ThemeManager restarted(defaults);
    EXPECT_EQ(ThemeSettingsView(restarted).picker()->currentIndex(), test.chosenRow);
  }
}

TEST_F(ThemeSettingsViewTest, AChoiceMadeElsewhereShowsAndWideningMovesOnlyTheSpacer) {
  ThemeManager themes(defaults);
  ThemeSettingsView view(themes);
  themes.setMetaTheme(MetaTheme::none);
  EXPECT_EQ(view.picker()->currentIndex(), 0);

  view.resize(view.sizeHint());
  view.show();
  QApplication::processEvents();
  const QRect picker = view.picker()->geometry();
  const QRect label = view.label()->geometry();
  // Only the width grows, and both widgets must keep their exact place and size, so the extra 300
  // pixels have to go elsewhere.
  view.resize(view.width() + 300, view.height());
  QApplication::processEvents();
  EXPECT_EQ(view.picker()->geometry(), picker);
  EXPECT_EQ(view.label()->geometry(), label);
  EXPECT_LT(view.label()->geometry().right(), view.picker()->geometry().left());
}

}  // namespace
