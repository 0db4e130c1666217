/*
 * Checks that a font controller mirrors the shared diff font, applies what is chosen through it
 * and follows changes made elsewhere. The font itself is reached through FontManager's static
 * functions and the stored defaults, so a second controller shows the same font as the first.
 * Changes get back to a controller when deliver() runs, and its result tells how many were
 * announced. Tests therefore change something, call deliver(), and only then compare controller,
 * manager and defaults; a change left undelivered would count towards the next check.
 */
#include "GitKit/diffview/FontController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/Themes/FontDefaultsTest.h"
#include "themes/FontManager.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vantry::FontAndDisplayName;
using vantry::FontController;
using vantry::FontManager;

// The tests compare against families that the font database resolves, so all three have to be
// installed.
const QString kMono = QStringLiteral("DejaVu Sans Mono");
const QString kSerif = QStringLiteral("DejaVu Serif");
const QString kSans = QStringLiteral("DejaVu Sans");

// Global because a Qt message handler is a plain function and cannot carry state of its own.
int g_warnings = 0;

// Counts warnings and anything more severe. Nothing is passed on, so messages stay out of the
// output while this handler is installed.
void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type != QtDebugMsg && type != QtInfoMsg) ++g_warnings;
}

class FontControllerTest : public vantry::test::FontDefaultsTest {
 protected:
  // Finds a face by its style name among those offered for the controller's current family; empty
  // if the family has no such style.
  static std::optional<FontAndDisplayName> face(const FontController& controller, const QString& style) {
    for (const FontAndDisplayName& face : controller.diffFontNames())
      if (face.displayName == style) return face;
    return std::nullopt;
  }

  // A fixture member, so each test starts with a fresh panel and its own counts.
  vantry::test::ScriptedFontPanel panel;
};

TEST_F(FontControllerTest, CreationMirrorsTheDiffFont) {
  // Stored before the controller exists, because its creation has to pick the size up without any
  // notification.
  defaults().setValue(FontManager::kFontSizeKey, 14.0);
  FontController controller;
  EXPECT_EQ(controller.diffFontFamilyName(), kMono);
  EXPECT_EQ(controller.preferredDiffFontFamilyNames(), QStringList{kMono});
  // One recommended family installed: the second group offers the others.
  EXPECT_EQ(controller.recentDiffFontFamilyNames(), FontManager::monospacedFamilyNames().second);
  QStringList styles;
  for (const FontAndDisplayName& face : controller.diffFontNames()) styles.append(face.displayName);
  // Compares the order too: the faces are listed as the font database lists the styles.
  EXPECT_EQ(styles, QFontDatabase::styles(kMono));
  EXPECT_EQ(controller.diffFontName().fontName, kMono);
  EXPECT_EQ(controller.diffFontPointSize(), 14);
  EXPECT_EQ(controller.editedDiffFontPointSize(), 14);
  EXPECT_FALSE(controller.isChangingFont());
  // Mirroring the font changes nothing about it.
  EXPECT_EQ(deliver(), 0);
  EXPECT_EQ(FontManager::fontSize(), 14);
}

TEST_F(FontControllerTest, BadStoredValuesFallBackToTheDefaultFontQuietly) {
  struct Case {
    const char* name;
    QVariant fontName;  // invalid: nothing stored
    QVariant fontSize;
  };
  const std::vector<Case> cases = {
      {"unknown font", QStringLiteral("No Such Font"), 13.0},
      {"unknown face of a known family", QStringLiteral("DejaVu Sans Mono-Wobbly"), 13.0},
      {"text for a size", {}, QStringLiteral("large")},
      {"negative size", {}, -4.0},
      {"huge size", {}, 1.0e9},
      {"not a number", {}, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // An invalid variant means that no name is stored, which leaves the size as the only bad value
    // in that case.
    if (test.fontName.isValid()) defaults().setValue(FontManager::kFontNameKey, test.fontName);
    defaults().setValue(FontManager::kFontSizeKey, test.fontSize);
    // Picks a size that surely differs from the current one, since setting the same size would
    // change nothing. The call also stores its own size, so the value under test has to be written
    // again afterwards.
    FontManager::setFontSize(FontManager::fontSize() == 6 ? 7 : 6);  // empties the caches
    defaults().setValue(FontManager::kFontSizeKey, test.fontSize);
    deliver();
    g_warnings = 0;
    // Installed only after the setup has been delivered, so just the controller's own work is
    // counted. The inner block ends before the old handler returns, which includes the
    // controller's destruction.
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    {
      FontController controller;
      EXPECT_EQ(controller.diffFontFamilyName(), kMono);
      EXPECT_EQ(controller.diffFontName().fontName, kMono);
      // A bad name must not cost the valid size stored with it: those two cases keep 13, while the
      // bad sizes give the default.
      const double size = test.fontName.isValid() ? 13.0 : FontManager::kDefaultSize;
      EXPECT_EQ(controller.diffFontPointSize(), size);
      EXPECT_EQ(QFontInfo(FontManager::font()).family(), kMono);
      deliver();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_warnings, 0);
    // Otherwise a bad name would still be stored in the next case.
    defaults().remove(FontManager::kFontNameKey);
  }
}

TEST_F(FontControllerTest, SizesAreAppliedWithinTheBoundsAndKept) {
  struct Case {
    const char* name;
    double chosen;
    double applied;  // the size both fields and the defaults end at
  };
  const std::vector<Case> cases = {
      {"a listed size", 72, 72},
      {"an unlisted size", 12.5, 12.5},
      {"below the smallest", 2, FontManager::kMinimumSize},
      {"above the largest", 300, FontManager::kMaximumSize},
  };
  // The defaults carry over from case to case, so each size has to differ from the one applied
  // before it; an equal one would announce nothing and fail the count of 1.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FontController controller;
    // Sets both fields as typing and then committing would; the two calls still lead to a single
    // announcement.
    controller.setEditedDiffFontPointSize(test.chosen);
    controller.setDiffFontPointSize(test.chosen);
    EXPECT_EQ(deliver(), 1);
    EXPECT_EQ(FontManager::fontSize(), test.applied);
    EXPECT_EQ(defaults().doubleValue(FontManager::kFontSizeKey), test.applied);
    EXPECT_EQ(controller.diffFontPointSize(), test.applied);
    EXPECT_EQ(controller.editedDiffFontPointSize(), test.applied);
    // What a later start of the application shows.
    FontController restarted;
    EXPECT_EQ(restarted.diffFontPointSize(), test.applied);
  }
}

TEST_F(FontControllerTest, SizesThatAreNoSizesAndUnchangedSizesChangeNothing) {
  FontManager::setFontSize(12);
  // Hands out the change to 12 first, so that the loop's counts start from nothing pending.
  deliver();
  FontController controller;
  // 12 is the size already set. The others are ignored rather than moved to a bound: 2 becomes the
  // smallest size in the test above, but 0 and -3 leave 12 in place, and infinity does not become
  // the largest size.
  for (double size :
       {12.0, 0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(size);
    controller.setDiffFontPointSize(size);
    EXPECT_EQ(deliver(), 0);
    EXPECT_EQ(FontManager::fontSize(), 12);
  }
}

TEST_F(FontControllerTest, TypingChangesOnlyTheEditedSizeUntilItIsCommitted) {
  FontManager::setFontSize(12);
  deliver();
  FontController controller;
  controller.setEditedDiffFontPointSize(13);
  EXPECT_EQ(deliver(), 0);
  EXPECT_EQ(controller.diffFontPointSize(), 12);
  // Choosing another family while 13 is typed commits the typed size too.
  controller.setDiffFontFamilyName(kSerif);
  // The choice stays pending until the notification comes back, so this has to be checked before
  // deliver().
  EXPECT_TRUE(controller.isChangingFont());
  deliver();
  // A second pass hands out whatever was posted while the first one ran.
  deliver();
  EXPECT_EQ(QFontInfo(FontManager::font()).family(), kSerif);
  EXPECT_EQ(FontManager::fontSize(), 13);
  EXPECT_EQ(controller.diffFontPointSize(), 13);
  EXPECT_FALSE(controller.isChangingFont());
}

TEST_F(FontControllerTest, AChangeFromElsewhereMovesBothSizes) {
  FontController controller;
  FontManager::increaseFontSize(Qt::NoModifier);
  EXPECT_EQ(deliver(), 1);
  EXPECT_EQ(controller.diffFontPointSize(), 12.5);
  EXPECT_EQ(controller.editedDiffFontPointSize(), 12.5);
  // Taking over a change from elsewhere must not post another one, or controllers would keep
  // answering each other.
  EXPECT_EQ(deliver(), 0);
  // A family chosen afterwards keeps the size set elsewhere.
  controller.setDiffFontFamilyName(kSerif);
  deliver();
  EXPECT_EQ(QFontInfo(FontManager::font()).family(), kSerif);
  EXPECT_EQ(FontManager::fontSize(), 12.5);
  // Both changed elsewhere in one pass: neither is undone.
  FontManager::setFontName(kSans);
  FontManager::increaseFontSize(Qt::NoModifier);
  // Name and size changed before the same pass are announced once. The 0 after it shows that the
  // controller did not write its old family or its old 12.5 back.
  EXPECT_EQ(deliver(), 1);
  EXPECT_EQ(deliver(), 0);
  EXPECT_EQ(QFontInfo(FontManager::font()).family(), kSans);
  EXPECT_EQ(FontManager::fontSize(), 13.5);
  EXPECT_EQ(controller.diffFontFamilyName(), kSans);
  EXPECT_EQ(controller.diffFontPointSize(), 13.5);
}

TEST_F(FontControllerTest, FacesAreAppliedAtTheStoredSize) {
  FontManager::setFontSize(15);
  deliver();
  FontController controller;
  // The face is taken from the controller's own list, so its font name is one that the controller
  // can apply.
  const std::optional<FontAndDisplayName> bold = face(controller, QStringLiteral("Bold"));
  ASSERT_TRUE(bold);
  controller.setDiffFontName(*bold);
  EXPECT_TRUE(controller.isChangingFont());
  EXPECT_EQ(deliver(), 1);
  EXPECT_EQ(FontManager::fontName(), bold->fontName);
  EXPECT_EQ(defaults().stringValue(FontManager::kFontNameKey), bold->fontName);
  // Only the face was chosen; the size has to remain the 15 stored before.
  EXPECT_EQ(FontManager::font().pointSizeF(), 15);
  EXPECT_TRUE(QFontInfo(FontManager::font()).bold());
  EXPECT_EQ(controller.diffFontName(), *bold);
  EXPECT_FALSE(controller.isChangingFont());
  // A new controller has just the stored font to go by, so this shows that the face was kept.
  EXPECT_EQ(FontController().diffFontName(), *bold);

  // The same face again builds the same font: nothing is posted and the
  // change stays pending.
  controller.setDiffFontName(*bold);
  EXPECT_EQ(deliver(), 0);
  EXPECT_TRUE(controller.isChangingFont());

  // A record without a font name is never applied.
  controller.setDiffFontName({QString(), QStringLiteral("Nameless")});
  EXPECT_EQ(deliver(), 0);
  EXPECT_EQ(FontManager::fontName(), bold->fontName);
}

TEST_F(FontControllerTest, AFamilyOutsideTheRecommendedOnesBecomesTheSecondGroup) {
  FontController controller;
  struct Step {
    QString family;
    QStringList recent;
  };
  // One controller runs through the steps in this order: the second expects the serif group that
  // the first one left behind.
  const std::vector<Step> steps = {
      {kSerif, {kSerif}},
      {kMono, {kSerif}},  // a recommended family leaves the group alone
      {kSans, {kSans}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.family.toStdString());
    controller.setDiffFontFamilyName(step.family);
    EXPECT_EQ(deliver(), 1);
    EXPECT_EQ(QFontInfo(FontManager::font()).family(), step.family);
    EXPECT_EQ(controller.diffFontFamilyName(), step.family);
    EXPECT_EQ(controller.recentDiffFontFamilyNames(), step.recent);
    // The face shown has to be the one the manager derives from the font in use, not one left from
    // the previous family.
    EXPECT_EQ(controller.diffFontName().fontName, FontManager::fontName(FontManager::font()));
    EXPECT_FALSE(controller.isChangingFont());
  }
  // A family that is not installed leaves the font as it is.
  controller.setDiffFontFamilyName(QStringLiteral("###other"));
  EXPECT_EQ(deliver(), 0);
  EXPECT_EQ(QFontInfo(FontManager::font()).family(), kSans);
}

TEST_F(FontControllerTest, TheFontPanelShowsTheDiffFontAndSetsWhatIsPicked) {
  FontController controller;
  // Static, so the panel takes its font from the manager and not from the controller above, which
  // is there to show that it follows the pick.
  FontController::openFontPanel();
  EXPECT_EQ(panel.orderedFront, 1);
  ASSERT_TRUE(panel.shownFont);
  EXPECT_EQ(*panel.shownFont, FontManager::font());
  QFont picked(kSerif);
  picked.setPointSizeF(16);
  ASSERT_TRUE(panel.pick(picked));
  // The pick changes family and size together, yet it is announced once.
  EXPECT_EQ(deliver(), 1);
  EXPECT_EQ(QFontInfo(FontManager::font()).family(), kSerif);
  EXPECT_EQ(FontManager::fontSize(), 16);
  EXPECT_EQ(controller.diffFontFamilyName(), kSerif);
  // A family picked in the panel replaces the second group just as one chosen by name does.
  EXPECT_EQ(controller.recentDiffFontFamilyNames(), QStringList{kSerif});
  EXPECT_EQ(controller.diffFontPointSize(), 16);
  EXPECT_EQ(controller.editedDiffFontPointSize(), 16);
}

TEST_F(FontControllerTest, TheSystemFontShowsUnderItsOwnFamilyName) {
  // QFontInfo gives the family actually used for the platform's fixed font, which may differ from
  // the one requested. An ordinary family name comes back unchanged.
  EXPECT_EQ(FontController::displayName(FontManager::kSystemMonospacedFontName),
            QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
  EXPECT_EQ(FontController::displayName(kSerif), kSerif);
}

}  // namespace
