/*
 * Tests the About window, both through the application delegate and built directly, along with the
 * delegate's release notes and feedback actions. Nothing is judged by a real viewer or browser: a
 * recording workspace lists the URLs that were opened, and the tests compare that list. Usage
 * signals are counted from the crash reporter's breadcrumbs, which the fixture clears before each
 * of its tests.
 */
#include "app/shell/AboutWindow.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationResources.h"
#include "platform/CrashReporter.h"
#include "platform/UsageAnalytics.h"
#include "platform/UserDefaults.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::app;

namespace {

// Delivers the pending deferred deletions at once, as no event loop runs in these tests to do it.
// Without this a closed window would still exist when its pointer is checked.
void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Compares the centre of the window with its frame, and allows for integer rounding: one pixel off
// in both directions sums to 2 and passes, while 2 and 1 sum to 3 and fail.
bool centredOnScreen(const QWidget& window) {
  const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
  return (window.frameGeometry().center() - screen).manhattanLength() <= 2;
}

// The delegate with usage signals bound to settings of the test's own, so
// that the actions it sends can be counted.
class AboutActions : public ::testing::Test {
 protected:
  // The breadcrumbs are cleared last, so that whatever the set-up itself leaves there is not
  // counted.
  void SetUp() override {
    platform::UsageAnalytics::shared().reset();
    ASSERT_TRUE(platform::UsageAnalytics::shared().configure(controller.defaults));
    platform::CrashReporter::clearBreadcrumbs();
  }
  // The web site key lies in the standard settings, not in the fixture's own, so a value left
  // there would reach later tests of the process.
  void TearDown() override {
    platform::UsageAnalytics::shared().reset();
    platform::UserDefaults::standard().remove(AppDelegate::kWebSiteKey);
  }

  // How many times `action` was sent.
  static int sent(const char* action) {
    // The closing separator ends the action's name, so that a longer name beginning with the same
    // letters is not counted.
    const QString name = QStringLiteral("action:") + QLatin1String(action) + QStringLiteral(" - ");
    int count = 0;
    for (const platform::Breadcrumb& crumb : platform::CrashReporter::breadcrumbs())
      count += crumb.message.startsWith(name) ? 1 : 0;
    return count;
  }

  vantry::app::test::ControllerFixture controller;
  vantry::test::RecordingWorkspace workspace;
};

TEST_F(AboutActions, AboutShowsOneWindowCentredAndANewOneOnceClosed) {
  AppDelegate delegate(*controller.controller);
  delegate.showAbout();
  // A `QPointer` becomes null when its window is destroyed, which is how the test later sees that
  // closing deleted it.
  QPointer<AboutWindow> first = delegate.aboutWindow();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(centredOnScreen(*first));
  // Moved off centre first; otherwise the second check of the centre would pass even if showing
  // again did nothing.
  first->move(10, 10);
  delegate.showAbout();
  EXPECT_EQ(delegate.aboutWindow(), first.data());
  EXPECT_TRUE(centredOnScreen(*first)) << "centred again each time";
  EXPECT_EQ(sent("showAbout"), 2);

  first->close();
  deleteClosedWindows();
  EXPECT_FALSE(first);
  EXPECT_EQ(delegate.aboutWindow(), nullptr);
  delegate.showAbout();
  ASSERT_NE(delegate.aboutWindow(), nullptr);
  EXPECT_TRUE(delegate.aboutWindow()->isVisible());
}

TEST_F(AboutActions, ReleaseNotesOpenTheShippedFileAndFeedbackTheContactPage) {
  AppDelegate delegate(*controller.controller);
  delegate.goToReleaseNotes();
  // An assertion that ends the test, since the next lines index the first element.
  ASSERT_EQ(workspace.opened.size(), 1);
  EXPECT_TRUE(workspace.opened[0].isLocalFile());
  EXPECT_TRUE(QFile::exists(workspace.opened[0].toLocalFile()));
  EXPECT_EQ(workspace.opened[0].fileName(), QStringLiteral("release-notes.html"));
  EXPECT_EQ(sent("goToReleaseNotes"), 0);

  // Without a `site` the setting is removed, so the default applies; without an `opened` no page
  // may open.
  struct Case {
    const char* name;
    std::optional<QString> site;
    std::optional<QString> opened;
  };
  const std::vector<Case> cases = {
      {"the vendor's site", std::nullopt, QStringLiteral("https://vantry.quendar.com?contact")},
      {"a site of the settings", QStringLiteral("https://example.org"),
       QStringLiteral("https://example.org?contact")},
      {"a file is no web page", QStringLiteral("file:///etc/passwd"), std::nullopt},
      {"nor a program's link", QStringLiteral("vantry-helper://run"), std::nullopt},
      {"an address that is none", QStringLiteral("https://"), std::nullopt},
  };
  // A running total, because the breadcrumbs are not cleared between the cases: the first expects
  // 1 and the fifth 5, the three that open nothing included.
  int feedbacks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that a page opened by the one before cannot satisfy this one.
    workspace.opened.clear();
    if (c.site)
      platform::UserDefaults::standard().setValue(AppDelegate::kWebSiteKey, *c.site);
    else
      platform::UserDefaults::standard().remove(AppDelegate::kWebSiteKey);
    delegate.sendFeedback();
    EXPECT_EQ(sent("sendFeedback"), ++feedbacks) << "counted whether or not a page opens";
    if (c.opened) {
      ASSERT_EQ(workspace.opened.size(), 1);
      EXPECT_EQ(workspace.opened[0].toString(), *c.opened);
    } else {
      EXPECT_TRUE(workspace.opened.isEmpty());
    }
  }
}

// The About window the user opens, with the documents this build ships.
TEST_F(AboutActions, BothButtonsOpenTheirShippedDocument) {
  AppDelegate delegate(*controller.controller);
  delegate.showAbout();
  ASSERT_NE(delegate.aboutWindow(), nullptr);
  const std::vector<std::pair<QString, QString>> buttons = {
      {QStringLiteral("About-acknowledgements"), QStringLiteral("acknowledgements.pdf")},
      {QStringLiteral("About-license"), QStringLiteral("license.pdf")},
  };
  for (const auto& [name, file] : buttons) {
    SCOPED_TRACE(name.toStdString());
    workspace.opened.clear();
    // Found by object name, so renaming a button in the window breaks this lookup, not the
    // compilation.
    auto* button = delegate.aboutWindow()->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(workspace.opened.size(), 1);
    const QUrl opened = workspace.opened[0];
    ASSERT_TRUE(opened.isLocalFile());
    EXPECT_EQ(opened.fileName(), file);
    // The resource is looked up by base name and extension, "license" and "pdf" for `license.pdf`.
    // If the lookup finds nothing, the fallback is an empty string, which cannot equal the path of
    // the file just opened.
    EXPECT_EQ(opened.toLocalFile(), ApplicationResources::main()
                                        .path(QFileInfo(file).baseName(), QStringLiteral("pdf"))
                                        .value_or(QString()))
        << "found where an installed application finds it, beside its folder";
    QFile document(opened.toLocalFile());
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    EXPECT_TRUE(document.read(5) == "%PDF-") << "a PDF document";
    EXPECT_GT(document.size(), 1000) << "with something in it";
  }
  // Destroys the window while the delegate that showed it still exists.
  delegate.aboutWindow()->close();
  deleteClosedWindows();
}

TEST(AboutWindow, TheVersionNamesTheBuildOnlyWhenAltAloneWasHeld) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool namesBuild;
  };
  // Alt with Shift is the telling case: a check of the Alt bit alone would accept it, and only a
  // comparison of the whole set rejects it.
  const std::vector<Case> cases = {
      {"nothing held", Qt::NoModifier, false},
      {"Alt alone", Qt::AltModifier, true},
      {"Alt and Shift", Qt::AltModifier | Qt::ShiftModifier, false},
      {"Ctrl", Qt::ControlModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The modifiers are handed to the constructor, so the test needs no simulated key presses.
    AboutWindow window(ApplicationResources(QString()), c.modifiers);
    EXPECT_EQ(window.versionLabel()->text(), AboutWindow::versionString());
    EXPECT_EQ(window.versionLabel()->toolTip(),
              c.namesBuild ? QStringLiteral("Build ") + AboutWindow::buildNumber() : QString());
  }
}

TEST(AboutWindow, TheButtonsOpenTheShippedDocumentsByTheirResourceNames) {
  QTemporaryDir folder;
  {
    // An empty file is enough, since only its path is compared. The acknowledgements are left out
    // on purpose, to have one document that is missing.
    QFile license(folder.filePath(QStringLiteral("license.pdf")));
    ASSERT_TRUE(license.open(QIODevice::WriteOnly));
  }
  vantry::test::RecordingWorkspace workspace;
  AboutWindow window(ApplicationResources(folder.path()), Qt::NoModifier);
  auto* licence = window.findChild<QPushButton*>(QStringLiteral("About-license"));
  auto* acknowledgements = window.findChild<QPushButton*>(QStringLiteral("About-acknowledgements"));
  ASSERT_NE(licence, nullptr);
  ASSERT_NE(acknowledgements, nullptr);
  EXPECT_EQ(licence->text(), QStringLiteral("Licence Agreement"));
  // Clicked before the licence, while the list is still empty, so that any entry could only come
  // from this button.
  acknowledgements->click();
  EXPECT_TRUE(workspace.opened.isEmpty()) << "a document not shipped opens nothing";
  licence->click();
  ASSERT_EQ(workspace.opened.size(), 1);
  EXPECT_EQ(workspace.opened[0], QUrl::fromLocalFile(folder.filePath(QStringLiteral("license.pdf"))));

  // A name never leaves the resources' folder.
  EXPECT_EQ(ApplicationResources(folder.path()).path(QStringLiteral("../license"), QStringLiteral("pdf")),
            std::nullopt);
}

}  // namespace
