/*
 * Checks how light or dark is decided and what follows from it: the application palette, the
 * system colours and the icons, along with the text fallback and the opening of callback
 * addresses. An Appearance combines the stored setting, the desktop's preference and the desktop's
 * palette, in that order of precedence, and installs the result for the whole application. Because
 * that palette is shared state, the fixture puts the old one back after each of its tests, and
 * gives each test a defaults store in its own temporary folder.
 */
#include "FakeDesktop.h"
#include "ScriptedDialogs.h"

#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QDBusVariant>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace platform::ui;

class AppearanceTest : public ::testing::Test {
 protected:
  void TearDown() override { QApplication::setPalette(saved); }

  // Copied while the fixture is built, thus before a test body can change the palette.
  QPalette saved = QApplication::palette();
  QTemporaryDir folder;
  // Declared after folder because its initializer asks folder for a path; members are built in
  // declaration order.
  platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults"))};
};

TEST_F(AppearanceTest, SettingChoosesThePaletteAndSystemReadsTheWindowColour) {
  QPalette darkDesktop = saved;
  darkDesktop.setColor(QPalette::Window, QColor(20, 20, 20));
  // Set before the Appearance exists, as this is the desktop palette it has to remember: going
  // back to system further down must bring (20, 20, 20) back.
  QApplication::setPalette(darkDesktop);

  Appearance appearance(defaults);
  EXPECT_EQ(appearance.mode(), Appearance::Mode::system);
  EXPECT_TRUE(appearance.isDark());

  // Counts changes between light and dark, not calls: the three setMode() calls below give two
  // signals.
  QSignalSpy changed(&appearance, &Appearance::changed);
  appearance.setMode(Appearance::Mode::light);
  EXPECT_FALSE(appearance.isDark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), Appearance::palette(false).color(QPalette::Base));
  appearance.setMode(Appearance::Mode::dark);
  EXPECT_TRUE(appearance.isDark());
  appearance.setMode(Appearance::Mode::system);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(20, 20, 20));
  EXPECT_EQ(changed.count(), 2);  // dark -> light -> dark; system stayed dark

  appearance.setMode(Appearance::Mode::light);
  // A second Appearance on the same defaults reads the setting back, so setMode() has to store it
  // at once.
  EXPECT_EQ(Appearance(defaults).mode(), Appearance::Mode::light);
  // "Dark" with a capital is not a known raw value, and an unknown one falls back to system.
  EXPECT_EQ(Appearance::modeFromRawValue(QStringLiteral("Dark")), Appearance::Mode::system);
}

// "system" takes the desktop's stated preference, live, and the desktop's
// palette where it states none; the setting overrides both.
TEST_F(AppearanceTest, SystemFollowsTheDesktopsPreference) {
  using Preference = DesktopColorScheme::Preference;
  // A light palette, so that a dark result can come only from the desktop's stated preference.
  QPalette lightDesktop = saved;
  lightDesktop.setColor(QPalette::Window, QColor(230, 230, 230));
  QApplication::setPalette(lightDesktop);
  Appearance appearance(defaults);
  // Listens before the desktop is attached, so the first switch to dark is counted too.
  QSignalSpy changed(&appearance, &Appearance::changed);
  vantry::test::FakeDesktop desktop(Preference::dark, appearance);
  EXPECT_TRUE(appearance.isDark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), Appearance::palette(true).color(QPalette::Base));

  struct Step {
    Preference preference;
    bool dark;
    // The palette's window colour expected after the step. Light and none keep the desktop's own
    // (230, 230, 230); dark cannot use that light palette, so the built-in dark one takes its
    // place.
    QColor window;
  };
  const std::vector<Step> steps = {
      {Preference::light, false, QColor(230, 230, 230)},
      {Preference::dark, true, Appearance::palette(true).color(QPalette::Window)},
      {Preference::none, false, QColor(230, 230, 230)}};
  for (const Step& step : steps) {
    SCOPED_TRACE(int(step.preference));
    desktop.prefer(step.preference);
    EXPECT_EQ(appearance.isDark(), step.dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), step.window);
  }
  EXPECT_EQ(changed.count(), 4);  // dark at first, then light, dark, light

  desktop.prefer(Preference::dark);
  appearance.setMode(Appearance::Mode::light);
  EXPECT_FALSE(appearance.isDark()) << "the setting overrides the desktop";
  // Hearing the preference again must not bring dark back while the setting says light.
  desktop.prefer(Preference::dark);
  EXPECT_FALSE(appearance.isDark());
  EXPECT_EQ(Appearance(defaults).mode(), Appearance::Mode::light) << "and is kept";
  appearance.setMode(Appearance::Mode::system);
  EXPECT_TRUE(appearance.isDark());
  // With the desktop gone, the window colour decides again, and (230, 230, 230) counts as light.
  appearance.setDesktop(nullptr);
  EXPECT_FALSE(appearance.isDark()) << "without a desktop, the palette";
}

// A value may come bare or inside D-Bus variants nested to some depth, so it is unwrapped first
// and then read as a number, signed or unsigned. Text is not parsed, and a number without a known
// meaning gives no preference.
TEST(DesktopColorSchemeTest, ThePortalsValuesNameAPreference) {
  using Preference = DesktopColorScheme::Preference;
  const auto wrapped = [](const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); };
  struct Case {
    const char* name;
    QVariant value;
    Preference preference;
  };
  // The wide number is 2^32 + 1 = 4294967297. Cut down to 32 bits it would be 1 and pass for dark,
  // so the range has to be checked before narrowing.
  const std::vector<Case> cases = {
      {"no preference", QVariant(0u), Preference::none},
      {"prefer dark", QVariant(1u), Preference::dark},
      {"prefer light", QVariant(2u), Preference::light},
      {"a value to come", QVariant(3u), Preference::none},
      {"in a variant", wrapped(QVariant(1u)), Preference::dark},
      {"in a variant in a variant", wrapped(wrapped(QVariant(2u))), Preference::light},
      {"a signed number", QVariant(1), Preference::dark},
      {"a text", QVariant(QStringLiteral("1")), Preference::none},
      {"a wide number", QVariant(qulonglong(1) << 32 | 1u), Preference::none},
      {"nothing", QVariant(), Preference::none},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(test.value), test.preference);
  }
}

TEST_F(AppearanceTest, SystemColoursFollowTheAppearance) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    const QColor background = SystemColors::color(SystemColor::textBackground, dark);
    const QColor label = SystemColors::color(SystemColor::label, dark);
    // 128 is the middle of the lightness scale: the background must fall on the dark side just
    // when dark is asked for, and the label on the opposite side.
    EXPECT_EQ(background.lightness() < 128, dark);
    EXPECT_EQ(label.lightness() > 128, dark);
    EXPECT_LT(SystemColors::color(SystemColor::secondaryLabel, dark).alphaF(), 1.0);
    EXPECT_EQ(SystemColors::color(SystemColor::clear, dark).alpha(), 0);
    EXPECT_NE(SystemColors::color(SystemColor::systemGreen, false),
              SystemColors::color(SystemColor::systemGreen, true));
  }
  Appearance appearance(defaults);
  appearance.setMode(Appearance::Mode::dark);
  // Without the second argument the colour follows the current appearance, so setMode() alone must
  // switch it.
  EXPECT_EQ(SystemColors::color(SystemColor::textBackground),
            SystemColors::color(SystemColor::textBackground, true));
  appearance.setMode(Appearance::Mode::light);
  EXPECT_EQ(SystemColors::color(SystemColor::systemRed), SystemColors::color(SystemColor::systemRed, false));
}

// The first group is looked up in the icon theme, the second is drawn by the program itself. A
// theme icon that cannot be found fails with the theme name that was tried.
TEST(IconsTest, SymbolsComeFromTheThemeOrFromOurOwnPictures) {
  for (const char* symbol : {"folder.fill", "chevron.right", "doc.fill", "arrow.triangle.capsulepath",
                             "arrow.down.doc", "arrow.up.doc", "plus"}) {
    SCOPED_TRACE(symbol);
    EXPECT_FALSE(Icons::isOwn(QString::fromLatin1(symbol)));
    EXPECT_FALSE(Icons::icon(QString::fromLatin1(symbol)).isNull())
        << Icons::themeName(QString::fromLatin1(symbol)).toStdString();
  }
  for (const char* symbol :
       {"a.square.fill", "b.square.fill", "triangle.fill", "rectangle.split.3x1.fill",
        "chevron.compact.right", "arrow.up", "arrow.right", "rectangle.stack.fill", "fossil.shell.fill"}) {
    SCOPED_TRACE(symbol);
    EXPECT_TRUE(Icons::isOwn(QString::fromLatin1(symbol)));
    // Renders the icon, because a QIcon can be non-null and still yield no picture.
    EXPECT_FALSE(Icons::icon(QString::fromLatin1(symbol)).pixmap(16).isNull());
  }
  EXPECT_TRUE(Icons::icon(QStringLiteral("no.such.symbol")).isNull());
}

TEST(IconsTest, TintingKeepsTheShapeAndTakesTheColour) {
  for (QColor colour : {QColor(255, 0, 0), QColor(240, 240, 240)}) {
    SCOPED_TRACE(colour.name().toStdString());
    QPixmap canvas(32, 32);
    canvas.fill(Qt::transparent);
    {
      // The inner block ends the painter before the canvas is read.
      QPainter painter(&canvas);
      Icons::drawTinted(painter, QRectF(0, 0, 32, 32), Icons::icon(QStringLiteral("triangle.fill")), colour);
    }
    const QImage image = canvas.toImage();
    const QColor inside = image.pixelColor(16, 22);  // low in the triangle
    // rgb() leaves the alpha out, so opacity is checked separately, with some room below 255.
    EXPECT_EQ(inside.rgb(), colour.rgb());
    EXPECT_GT(inside.alpha(), 200);
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);  // outside it, top left
  }
  // A missing icon draws nothing, and no painter starts on an empty pixmap.
  static QStringList warnings;
  // The list is static because a message handler is a plain function pointer and its lambda can
  // capture nothing; it is cleared since a static outlives a repeated run of the test.
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings.append(message); });
  QPixmap canvas(8, 8);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  Icons::drawTinted(painter, QRectF(0, 0, 8, 8), QIcon(), Qt::red);
  // Ended by hand, as the canvas is read while the painter is still in scope.
  painter.end();
  EXPECT_TRUE(Icons::tinted(QPixmap(), Qt::red).isNull());
  // Put back before the expectations, so that later messages take their usual way.
  qInstallMessageHandler(previous);
  EXPECT_EQ(canvas.toImage().pixelColor(4, 4).alpha(), 0);
  EXPECT_EQ(warnings, QStringList());
}

TEST(LocalizedTest, FallsBackToTheEnglishText) {
  // The ellipsis comes from a narrow literal and must return as the same single character, not as
  // its separate bytes.
  EXPECT_EQ(L("test.untranslated", "Open\u2026"), QStringLiteral("Open\u2026"));
}

TEST(WorkspaceTest, CallbacksOpenOnlyForWebSchemes) {
  // The calls below go to Workspace::current() and are looked for here, so creating the recorder
  // must also make it the current workspace.
  vantry::test::RecordingWorkspace workspace;
  struct Case {
    const char* url;
    bool opened;
  };
  // The scheme is matched without regard to case, and a web scheme alone is not enough: an address
  // without a host is refused as well.
  const std::vector<Case> cases = {{"https://example.org/done", true},
                                   {"HTTP://example.org/", true},
                                   {"file:///etc/passwd", false},
                                   {"javascript:alert(1)", false},
                                   {"vantry://merge/x", false},
                                   {"https:///no-host", false},
                                   {"", false}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.url);
    // Emptied for each case, so the count of 0 or 1 belongs to this address alone.
    workspace.opened.clear();
    EXPECT_EQ(Workspace::current().openCallback(QUrl(QString::fromLatin1(test.url))), test.opened);
    EXPECT_EQ(workspace.opened.size(), test.opened ? 1 : 0);
  }
}

}  // namespace
