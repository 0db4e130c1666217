/*
 * Checks the feedback form, and the crash report that a user's words are added to. The form tests
 * open a window over settings kept in a temporary folder, fill its fields and read back the
 * button, the focus, the feedback and the stored keys. The crash report test works on a plain
 * file: it takes the report away from its path, then appends the user's words to the file it was
 * moved to. Every test makes its own folder, so nothing stored by one is seen by the next.
 */
#include "app/shell/FeedbackWindow.h"
#include "platform/CrashReporter.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vantry::app {
namespace {

class FeedbackWindowTest : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  // Declared after the folder because its initializer reads the folder's path, and members are
  // built in declaration order.
  platform::UserDefaults defaults{folder.path() + QStringLiteral("/defaults.ini")};
};

TEST_F(FeedbackWindowTest, TheSendButtonFollowsTheFieldsAsTyped) {
  FeedbackWindow window(defaults, QString(), QString());
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Contact Developer"));
  // The window's own focus: another test's window may hold the application's.
  EXPECT_EQ(window.focusWidget(), window.nameField());
  EXPECT_FALSE(window.sendButton()->isEnabled());
  // One character in one field enables the button, and deleting it disables it again: the state
  // follows each edit and does not latch.
  QTest::keyClick(window.emailField(), Qt::Key_X);
  EXPECT_TRUE(window.sendButton()->isEnabled());
  QTest::keyClick(window.emailField(), Qt::Key_Backspace);
  EXPECT_FALSE(window.sendButton()->isEnabled());
  // White space counts for the button, but makes no feedback.
  window.commentField()->setPlainText(QStringLiteral("  \n "));
  EXPECT_TRUE(window.sendButton()->isEnabled());
  EXPECT_EQ(window.feedback(), std::nullopt);
}

TEST_F(FeedbackWindowTest, RememberedValuesFillTheFormAndMoveTheFocus) {
  struct Case {
    const char* name;
    const char* storedName;
    const char* storedEmail;
    // Indexes the fields array in the loop, so both must keep the same order.
    int focus;  // 0 name, 1 e-mail, 2 comment
  };
  const std::vector<Case> cases = {
      {"nothing remembered", nullptr, nullptr, 0},
      {"a name", "Ada", nullptr, 1},
      {"an address only", nullptr, "ada@example.org", 2},
      {"both", "Ada", "ada@example.org", 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The settings outlive each window, so both keys are removed first; otherwise the address-only
    // row would still find "Ada" from the row before.
    defaults.remove(FeedbackWindow::kNameKey);
    defaults.remove(FeedbackWindow::kEmailKey);
    if (test.storedName) defaults.setValue(FeedbackWindow::kNameKey, QString::fromUtf8(test.storedName));
    if (test.storedEmail) defaults.setValue(FeedbackWindow::kEmailKey, QString::fromUtf8(test.storedEmail));
    FeedbackWindow window(defaults, QStringLiteral("Crash Report"), QStringLiteral("Please"));
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(window.nameField()->text(), QString::fromUtf8(test.storedName ? test.storedName : ""));
    EXPECT_EQ(window.emailField()->text(), QString::fromUtf8(test.storedEmail ? test.storedEmail : ""));
    const QWidget* fields[] = {window.nameField(), window.emailField(), window.commentField()};
    // The focus depends on the last remembered field: with only an address stored it goes to the
    // comment (2), although the name is empty.
    EXPECT_EQ(window.focusWidget(), fields[test.focus]);
    EXPECT_EQ(window.sendButton()->isEnabled(), test.storedName || test.storedEmail);
  }
}

TEST_F(FeedbackWindowTest, SendingStoresTheTrimmedNameAndAddressButNeverTheComment) {
  defaults.setValue(FeedbackWindow::kEmailKey, QStringLiteral("kept@example.org"));
  FeedbackWindow window(defaults, QString(), QString());
  window.show();
  // The window opens with the stored address filled in, so the field must be cleared to be blank
  // when the values are stored.
  window.emailField()->clear();
  window.nameField()->setText(QStringLiteral("  Ada Lovelace \t"));
  window.commentField()->setPlainText(QStringLiteral("\nIt stopped while saving.\n"));
  EXPECT_EQ(window.feedback(), (FeedbackEntry{QStringLiteral("Ada Lovelace"), QString(),
                                              QStringLiteral("It stopped while saving.")}));
  window.storeNameAndEmail();
  EXPECT_EQ(defaults.stringValue(FeedbackWindow::kNameKey), QStringLiteral("Ada Lovelace"));
  EXPECT_EQ(defaults.stringValue(FeedbackWindow::kEmailKey), QStringLiteral("kept@example.org"))
      << "a blank field forgets nothing";
  // The name and the address make two keys; a third would mean that the comment was stored as
  // well.
  EXPECT_EQ(defaults.storedKeys().size(), 2);
}

TEST(CrashReport, ThePreviousRunsReportIsTakenOnceAndKeepsWhatTheUserSaid) {
  QTemporaryDir folder;
  const QString path = folder.path() + QStringLiteral("/crash-report");
  EXPECT_EQ(platform::CrashReporter::takePreviousReport(path), std::nullopt) << "no crash";
  QFile report(path);
  ASSERT_TRUE(report.open(QIODevice::WriteOnly));
  // The report ends without a line end, so the appended feedback has to start with one, as the
  // expected bytes show after "line".
  report.write("fatal signal; breadcrumbs, oldest first:\nline");
  report.close();
  const std::optional<QString> kept = platform::CrashReporter::takePreviousReport(path);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(platform::CrashReporter::takePreviousReport(path), std::nullopt) << "counted once";
  ASSERT_TRUE(platform::CrashReporter::attachUserFeedback(*kept, QStringLiteral("Ada"), QString(),
                                                          QStringLiteral("It stopped.")));
  QFile read(*kept);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  EXPECT_EQ(read.readAll(), QByteArray("fatal signal; breadcrumbs, oldest first:\nline\nuser "
                                       "feedback:\nname: Ada\ne-mail: \nIt stopped.\n"));
  EXPECT_FALSE(
      platform::CrashReporter::attachUserFeedback(folder.path() + QStringLiteral("/none"), {}, {}, {}));
}

}  // namespace
}  // namespace vantry::app
