/*
 * Exercises FontManager against the process-wide defaults, which the fixture clears of any stored
 * font around each test. A test writes through FontManager's setters or straight into the
 * defaults, then reads back the stored values, the fonts built from them and the number of posts.
 * Posts wait for a pass of the main loop, so a count means something only after deliver(), which
 * also sets it back to zero. The expected names need the DejaVu Sans Mono family to be installed.
 */
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/commands/CommandRouter.h"
#include "tests/Themes/FontDefaultsTest.h"
#include "themes/FontManager.h"
#include "themes/FontSizeCommands.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using vantry::FontManager;

using FontManagerTest = vantry::test::FontDefaultsTest;

TEST_F(FontManagerTest, NothingStoredGivesTheDefaults) {
  EXPECT_EQ(FontManager::fontSize(), 11.5);
  EXPECT_EQ(FontManager::fontName(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(QFontInfo(FontManager::font()).family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(FontManager::font().pointSizeF(), 11.5);
  EXPECT_EQ(FontManager::gutterFont().pointSizeF(), 8.5);
  EXPECT_TRUE(QFontInfo(FontManager::gutterFont()).fixedPitch());
}

TEST_F(FontManagerTest, SizeStepsAreClampedAndAnnouncedOncePerPass) {
  struct Case {
    const char* name;
    double start;  // 0: nothing stored
    bool increase;
    Qt::KeyboardModifiers modifiers;
    double stored;
    int posts;
  };
  // A plain step is one point and Alt makes it half a point, also with Shift held: 11.5 + 1 =
  // 12.5, but 12 - 0.5 = 11.5. Results are held to 5 through 72, so 5.5 - 1 = 4.5 is stored as 5.
  // A step at the top still counts as one post although 72 stays 72.
  const std::vector<Case> cases = {
      {"up from the default", 0, true, Qt::NoModifier, 12.5, 1},
      {"up at the top", 72, true, Qt::NoModifier, 72, 1},
      {"up by a half with option", 71.5, true, Qt::AltModifier, 72, 1},
      {"down at the bottom", 5.5, false, Qt::NoModifier, 5, 1},
      {"down by a half", 12, false, Qt::AltModifier | Qt::ShiftModifier, 11.5, 1}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.start > 0)
      defaults().setValue(FontManager::kFontSizeKey, test.start);
    else
      defaults().remove(FontManager::kFontSizeKey);
    // Drains what the preparation may have posted, so that the count after the step belongs to the
    // step alone.
    deliver();
    if (test.increase)
      FontManager::increaseFontSize(test.modifiers);
    else
      FontManager::decreaseFontSize(test.modifiers);
    // Exact comparison of doubles works here because whole and half points have exact binary
    // forms.
    EXPECT_EQ(defaults().doubleValue(FontManager::kFontSizeKey), test.stored);
    EXPECT_EQ(deliver(), test.posts);
  }
  defaults().setValue(FontManager::kFontSizeKey, 20.0);
  FontManager::setFontSize(20);  // no change: no post, cache kept
  FontManager::setFontSize(21);
  // The gutter font is three points smaller at both sizes tested: 21 gives 18 here, and the
  // default 11.5 gives 8.5.
  EXPECT_EQ(FontManager::gutterFont().pointSizeF(), 18);
  EXPECT_EQ(FontManager::font().pointSizeF(), 21);
}

TEST_F(FontManagerTest, SizeCommandsReachTheApplicationFromAnyWindow) {
  platform::ui::CommandTable application;
  vantry::addFontSizeCommands(application);
  auto& router = platform::ui::CommandRouter::shared();
  router.setApplicationDelegate(&application);
  // The window registers no commands of its own, so a send that succeeds must have gone on to the
  // application's table.
  QWidget window;
  EXPECT_TRUE(router.send({QStringLiteral("increaseFontSize"), {}, Qt::AltModifier}, &window));
  // 11.5 plus the half step for Alt is 12; the plain step down then gives 11.
  EXPECT_EQ(FontManager::fontSize(), 12);
  EXPECT_TRUE(router.send({QStringLiteral("decreaseFontSize"), {}, Qt::NoModifier}, &window));
  EXPECT_EQ(FontManager::fontSize(), 11);
  // The router is shared and outlives this test, while the table is a local. Without this the
  // router would keep a pointer to a destroyed table.
  router.setApplicationDelegate(nullptr);
}

TEST_F(FontManagerTest, WritingTheFontStoresItsNameAndPostsOnce) {
  FontManager::setFontName(FontManager::fontName());  // in effect already
  EXPECT_EQ(deliver(), 0);

  QFont bold = QFontDatabase::font(QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Bold"), 12);
  // QFontDatabase::font() takes a whole point size, and the size wanted is set here. Name and size
  // then both differ from what is stored, yet setFont() must lead to a single post.
  bold.setPointSizeF(14);
  FontManager::setFont(bold);
  EXPECT_EQ(deliver(), 1);
  EXPECT_EQ(defaults().stringValue(FontManager::kFontNameKey), QStringLiteral("DejaVu Sans Mono-Bold"));
  EXPECT_TRUE(QFontInfo(FontManager::font()).bold());
  EXPECT_EQ(FontManager::fontSize(), 14);
  FontManager::setFont(FontManager::font());
  EXPECT_EQ(deliver(), 0);

  // Choosing the default name removes the key instead of storing the name, and that still counts
  // as a change.
  FontManager::setFontName(FontManager::defaultFontName());
  EXPECT_FALSE(defaults().contains(FontManager::kFontNameKey));
  EXPECT_EQ(deliver(), 1);
}

TEST_F(FontManagerTest, NamesMapToFonts) {
  struct Case {
    const char* name;
    bool found;
    QFont::Weight weight;
    bool italic;
  };
  const std::vector<Case> cases = {{".SystemMonospaced-SemiboldItalic", true, QFont::DemiBold, true},
                                   {".SystemMonospaced", true, QFont::Normal, false},
                                   {"DejaVu Sans Mono", true, QFont::Normal, false},
                                   {"DejaVu Sans Mono-BoldOblique", true, QFont::Bold, true},
                                   {"DejaVu Sans Mono-Nonesuch", false, QFont::Normal, false},
                                   {"No Such Font", false, QFont::Normal, false}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::optional<QFont> font = FontManager::font(QString::fromLatin1(test.name), 13);
    // Stops the whole test on a mismatch; the rows where no font is expected are then skipped
    // before the optional is read.
    ASSERT_EQ(font.has_value(), test.found);
    if (!font) continue;
    const QFontInfo info(*font);
    // Compares only which side of DemiBold the weights fall on, since QFontInfo describes the font
    // actually matched and a family may offer Bold but no DemiBold.
    EXPECT_EQ(info.weight() >= QFont::DemiBold, test.weight >= QFont::DemiBold);
    EXPECT_EQ(info.italic(), test.italic);
    EXPECT_EQ(font->pointSizeF(), 13);
  }
  // The weight comes from the name's text alone, so the made-up family "X" will do. A name without
  // a hyphen counts too, and a slant without a weight word gives Normal.
  struct WeightCase {
    const char* name;
    QFont::Weight weight;
  };
  for (const WeightCase& test : std::vector<WeightCase>{{"X-SemiboldItalic", QFont::DemiBold},
                                                        {"X-Italic", QFont::Normal},
                                                        {"Heavy", QFont::Black},
                                                        {"X-Light", QFont::Light}}) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(FontManager::weight(QString::fromLatin1(test.name)), test.weight);
  }
  defaults().setValue(FontManager::kFontNameKey, QStringLiteral("No Such Font"));
  FontManager::setFontSize(15);  // rebuilds the font: the system's fixed-pitch font stands in
  EXPECT_TRUE(QFontInfo(FontManager::font()).fixedPitch());
}

TEST_F(FontManagerTest, FamiliesAreFixedPitchWithoutEmoji) {
  const auto [recommended, others] = FontManager::monospacedFamilyNames();
  // Must be an ASSERT: front() on an empty list is undefined.
  ASSERT_FALSE(recommended.isEmpty());
  EXPECT_EQ(recommended.front(), QStringLiteral("DejaVu Sans Mono"));
  if (recommended.size() >= 2) {
    EXPECT_TRUE(others.isEmpty());
  }
  for (const QString& family : recommended + others) {
    SCOPED_TRACE(family.toStdString());
    EXPECT_FALSE(family.contains(QLatin1String("emoji"), Qt::CaseInsensitive));
    EXPECT_FALSE(recommended.contains(family) && others.contains(family));
  }
}

TEST_F(FontManagerTest, DigitAdvanceMeasuresTheCurrentFont) {
  const double small = FontManager::digitAdvance();
  EXPECT_GT(small, 0);
  EXPECT_EQ(FontManager::digitAdvance(), small);
  // 23 is twice the default 11.5, so a digit should be about twice as wide; the factor 1.5 leaves
  // room for rounding. A width kept from the earlier reads would fail here.
  FontManager::setFontSize(23);
  EXPECT_GT(FontManager::digitAdvance(), small * 1.5);
  EXPECT_GT(FontManager::gutterDigitAdvance(), 0);
  EXPECT_LT(FontManager::gutterDigitAdvance(), FontManager::digitAdvance());
}

TEST_F(FontManagerTest, VariantsFollowTheDiffFont) {
  EXPECT_TRUE(QFontInfo(FontManager::boldFont()).bold());
  EXPECT_TRUE(QFontInfo(FontManager::italicFont()).italic());
  const QFontInfo both(FontManager::boldItalicFont());
  EXPECT_TRUE(both.bold() && both.italic());
  // boldFont() was already read at the default size, so this also shows that a size change reaches
  // the variants.
  FontManager::setFontSize(17);
  EXPECT_EQ(FontManager::boldFont().pointSizeF(), 17);
}

}  // namespace
