/*
 * Presents alerts over a plain window and inspects the QMessageBox that turns up among the
 * window's children. Each test walks a table of cases with a new window and alert per case, and
 * deletes the box before the next one. present() returns while the box is still open, so the key
 * tests can wait for it to be exposed, press a key and read the button index handed to the
 * callback.
 */
#include "platform/ui/dialogs/AlertPresenter.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using platform::ui::Alert;
using platform::ui::AlertPresenter;

// Output is shown whenever the alert carries some, even none at all; only an
// alert without output has no area for it.
TEST(AlertPresenter, ShowsAnyOutputInItsOwnFont) {
  QFont fixed(QStringLiteral("DejaVu Sans Mono"));
  fixed.setPointSizeF(13);
  struct Case {
    const char* name;
    // std::nullopt means no output at all, while a set optional holding an empty string still
    // counts as output and gets an area.
    std::optional<QString> output;
    bool hasArea;
  };
  const std::vector<Case> cases = {
      {"no output", std::nullopt, false},
      {"empty output", QString(), true},
      {"some output", QStringLiteral("fatal: denied\n"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    Alert alert;
    alert.messageText = QStringLiteral("Push");
    alert.detailedText = c.output;
    alert.detailedTextFont = fixed;
    // These boxes are inspected but not answered, so the callback is left empty.
    AlertPresenter::current().present(alert, &window, {});
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    auto* area = box->findChild<QPlainTextEdit*>(QStringLiteral("AlertOutput"));
    EXPECT_EQ(area != nullptr, c.hasArea);
    if (area) {
      // value_or() keeps the comparison defined even if an area turns up for the case whose output
      // is std::nullopt.
      EXPECT_EQ(area->toPlainText(), c.output.value_or(QString()));
      EXPECT_EQ(area->font().family(), fixed.family());
      EXPECT_TRUE(area->isReadOnly());
    }
    // Deleting a child takes it out of its parent, so the window's own destructor does not delete
    // the box again.
    delete box;
  }
}

// The icon depends on style and button count together: an informational alert turns into a
// question from two buttons on, with none or one it stays a notice, and a warning keeps its icon
// even when it offers a choice.
TEST(AlertPresenter, AnInformationalAlertOfferingAChoiceIsAQuestion) {
  struct Case {
    const char* name;
    Alert::Style style;
    QStringList buttons;
    QMessageBox::Icon icon;
  };
  const std::vector<Case> cases = {
      {"a notice", Alert::Style::informational, {}, QMessageBox::Information},
      {"one button", Alert::Style::informational, {QStringLiteral("OK")}, QMessageBox::Information},
      {"a choice",
       Alert::Style::informational,
       {QStringLiteral("Save"), QStringLiteral("Cancel")},
       QMessageBox::Question},
      {"a warning with a choice",
       Alert::Style::warning,
       {QStringLiteral("Replace"), QStringLiteral("Cancel")},
       QMessageBox::Warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    Alert alert;
    alert.style = c.style;
    alert.buttons = c.buttons;
    AlertPresenter::current().present(alert, &window, {});
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), c.icon);
    delete box;
  }
}

// Escape chooses the alert's Cancel button wherever it stands, and nothing
// when the alert has none to choose.
TEST(AlertPresenter, EscapeAnswersTheCancelButton) {
  struct Case {
    const char* name;
    QStringList buttons;
    // The answer is an index into buttons: for Save, Cancel, Don't Save it is 1. An empty list
    // still yields a button that Escape picks, reported as 0. std::nullopt means the callback did
    // not run.
    std::optional<int> answer;
  };
  const std::vector<Case> cases = {
      {"cancel last", {QStringLiteral("Replace"), QStringLiteral("Cancel")}, 1},
      {"cancel in the middle",
       {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")},
       1},
      {"cancel with a mnemonic", {QStringLiteral("Delete"), QStringLiteral("&Cancel")}, 1},
      {"the lone OK", {}, 0},
      {"no cancel", {QStringLiteral("Merge"), QStringLiteral("Rebase")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.show();
    Alert alert;
    alert.messageText = QStringLiteral("Continue?");
    alert.buttons = c.buttons;
    std::optional<int> answer;
    AlertPresenter::current().present(alert, &window, [&answer](int button) { answer = button; });
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    // The key is sent only once the box is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QTest::keyClick(box, Qt::Key_Escape);
    // No events are processed in between, so the callback has to run before keyClick() returns.
    EXPECT_EQ(answer, c.answer);
    delete box;
  }
}

// Return chooses the alert's default button, the first unless it names
// another.
TEST(AlertPresenter, ReturnAnswersTheDefaultButton) {
  struct Case {
    const char* name;
    // An index into the alert's buttons, so 1 makes Cancel the default and Return then answers 1.
    int defaultButton;
    int answer;
  };
  const std::vector<Case> cases = {{"the first", 0, 0}, {"the cancel button named", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.show();
    Alert alert;
    alert.messageText = QStringLiteral("Replace it?");
    alert.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
    alert.defaultButton = c.defaultButton;
    std::optional<int> answer;
    AlertPresenter::current().present(alert, &window, [&answer](int button) { answer = button; });
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    // Checked before the next line reads the button's text through the pointer.
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), alert.buttons[c.defaultButton]);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(answer, c.answer);
    delete box;
  }
}
