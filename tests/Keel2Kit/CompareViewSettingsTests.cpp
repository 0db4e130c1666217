/*
 * Checks that an open compare view takes a new diff font size and a new meta theme without another
 * load. Both settings are shared by the process, so the fixture remembers the meta theme it found,
 * and TearDown restores it and removes the stored font size.
 */
#include "Keel2Kit/compare/ComparePaneStyle.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "platform/UserDefaults.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

class CompareViewSettings : public ::testing::Test {
 protected:
  void TearDown() override {
    ThemeManager::shared().setMetaTheme(saved);
    // Takes 7 if the size is 6 and 6 otherwise, so this is a real change whatever the test left.
    FontManager::setFontSize(FontManager::fontSize() == 6 ? 7 : 6);
    platform::UserDefaults::standard().remove(FontManager::kFontSizeKey);
    QApplication::processEvents();
  }

  MetaTheme saved = ThemeManager::shared().metaTheme();
};

TEST_F(CompareViewSettings, OpenPanesTakeANewDiffFontAndMetaThemeAtOnce) {
  Keel2ViewController view;
  view.setAppearance(true);
  // Takes 22 if 21 is already in force; an unchanged size would prove nothing.
  FontManager::setFontSize(FontManager::fontSize() == 21 ? 22 : 21);
  const double size = FontManager::fontSize();
  QApplication::processEvents();
  EXPECT_EQ(view.style().diffFont.pointSizeF(), size);
  for (MergePane pane : {MergePane::left, MergePane::right})
    EXPECT_EQ(view.pane(pane)->textView()->font().pointSizeF(), size);

  for (MetaTheme metaTheme : kAllMetaThemes) {
    ThemeManager::shared().setMetaTheme(metaTheme);
    // No events are pumped in this loop: the style has to be right as soon as setMetaTheme
    // returns.
    const PaneStyle wanted = comparePaneStyle(true, themeFor(metaTheme, true));
    EXPECT_EQ(view.style().text, wanted.text);
    EXPECT_EQ(view.style().textBackground, wanted.textBackground);
  }
}

}  // namespace
