/*
 * Puts the appearances pane on a font controller and a theme manager, then checks its layout, its
 * effect on the models it shares and its colours in light and dark. The font settings are static
 * and stored in the standard defaults, so the fixture resets them around each test, while the
 * themes keep to a defaults file in a temporary folder. Geometry, notifications and pixels are
 * read only after the event loop has run.
 */
#include "GitKit/diffview/FontController.h"
#include "GitKit/diffview/FontSettingsView.h"
#include "GitKit/diffview/FontSizeComboBox.h"
#include "GitKit/diffview/ThemeSettingsView.h"
#include "app/shell/AppearancesPane.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

using namespace vantry;
using namespace vantry::app;

namespace {

// The colour of the most opaque pixel of a symbol.
QColor symbolColour(const QLabel& symbol) {
  // ARGB32 keeps colour apart from opacity, so the channels read below are those of the tint
  // itself, apart from rounding.
  const QImage image = symbol.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  // Starts at opacity 0, and only a more opaque pixel replaces it: a blank symbol therefore comes
  // back with alpha 0.
  QColor best(Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
  return best;
}

}  // namespace

class AppearancesPaneTest : public ::testing::Test {
 protected:
  void SetUp() override { resetFont(); }
  void TearDown() override {
    QApplication::setPalette(saved);
    resetFont();
  }

  static void resetFont() {
    // Picks a size that differs from the present one, 7 when it is 6 and 6 otherwise, so the call
    // is a real change. The keys go afterwards, so that nothing stored by it remains.
    FontManager::setFontSize(FontManager::fontSize() == 6 ? 7 : 6);
    platform::UserDefaults::standard().remove(FontManager::kFontNameKey);
    platform::UserDefaults::standard().remove(FontManager::kFontSizeKey);
    // Delivers what the change queued now, not in the middle of a test that counts notifications.
    QApplication::processEvents();
  }

  QPalette saved = QApplication::palette();
  // The folder, the defaults and the themes are each built from the one above, so their order
  // matters.
  QTemporaryDir folder;
  platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults"))};
  ThemeManager themes{defaults};
  FontController fonts;
};

TEST_F(AppearancesPaneTest, TheFontBoxStandsAboveTheHighlightingBox) {
  AppearancesPane pane(fonts, themes);
  pane.resize(700, pane.sizeHint().height());
  pane.show();
  QApplication::processEvents();
  const QRect font = pane.fontSettings()->geometry();
  const QRect theme = pane.themeSettings()->geometry();
  // QRect's bottom is its last row: a box ending at row 119 and one starting at row 160 have 160 -
  // 119 - 1 = 40 rows between them.
  EXPECT_EQ(theme.top() - font.bottom() - 1, 40);
  for (const QRect& box : {font, theme}) {
    EXPECT_EQ(box.width(), 465);
    EXPECT_LE(std::abs(box.center().x() - pane.rect().center().x()), 1);
  }
}

TEST_F(AppearancesPaneTest, ChangesInThePaneReachTheSharedModelsAtOnce) {
  int posted = 0;
  const platform::Subscription subscription = platform::NotificationCenter::defaultCenter().addObserver(
      FontManager::kDiffFontDidChange, nullptr, [&](const platform::Notification&) { ++posted; });
  {
    AppearancesPane pane(fonts, themes);
    FontSizeComboBox& size = *pane.fontSettings()->sizeBox();
    size.setCurrentIndex(size.findText(QStringLiteral("18.0")));
    QApplication::processEvents();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(FontManager::fontSize(), 18);

    QComboBox& style = *pane.themeSettings()->picker();
    // The signal is sent by hand because setCurrentIndex does not emit activated, which Qt keeps
    // for a choice by the user.
    Q_EMIT style.activated(style.findText(QStringLiteral("Monochrome")));
    EXPECT_EQ(themes.metaTheme(), MetaTheme::monochrome);
  }
  // A pane made later shows what the first one chose.
  AppearancesPane again(fonts, themes);
  EXPECT_EQ(again.fontSettings()->sizeBox()->currentText(), QStringLiteral("18.0"));
  EXPECT_EQ(again.themeSettings()->picker()->currentText(), QStringLiteral("Monochrome"));
}

TEST_F(AppearancesPaneTest, TheBoxesFollowTheAppearance) {
  platform::ui::Appearance appearance(defaults);
  // Light comes twice, so the way back from dark is covered too.
  for (bool dark : {false, true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    appearance.setMode(dark ? platform::ui::Appearance::Mode::dark : platform::ui::Appearance::Mode::light);
    AppearancesPane pane(fonts, themes);
    pane.resize(pane.sizeHint());
    pane.show();
    QApplication::processEvents();
    const QColor secondary =
        platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel, dark);
    for (const QWidget* box :
         {static_cast<QWidget*>(pane.fontSettings()), static_cast<QWidget*>(pane.themeSettings())}) {
      const QColor symbol = symbolColour(*box->findChild<QLabel*>(QStringLiteral("symbol")));
      EXPECT_GT(symbol.alpha(), 0);
      // Within the rounding of the tint's premultiplied opacity.
      for (const auto& [drawn, wanted] : {std::pair{symbol.red(), secondary.red()},
                                          {symbol.green(), secondary.green()},
                                          {symbol.blue(), secondary.blue()}})
        EXPECT_LE(std::abs(drawn - wanted), 2);
    }
    // The pane's background is the window colour of the appearance.
    const QImage shot = pane.grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, shot.height() - 2).rgb(),
              platform::ui::Appearance::palette(dark).color(QPalette::Window).rgb());
  }
}
