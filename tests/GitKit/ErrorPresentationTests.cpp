/*
 * Follows an error from its exception pointer to the alert a user sees. The first test converts
 * errors and compares the alert each one configures; a null result marks an error with no such
 * alert. The others go through a document, which shows a displayable error as a sheet on its
 * window, reports another error as a critical alert, and leaves calls from another thread to the
 * main thread. The fixture's alerts record what was shown on which window and supply queued
 * answers.
 */
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/ProcessError.h"
#include "GitKit/document/DisplayableError.h"
#include "GitKit/document/PermissionError.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "platform/CrashReporter.h"
#include "platform/DispatchQueue.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <functional>

using namespace vantry;
using namespace vantry::test;

namespace {

// Remembers the answers of its error sheets.
class AnsweringDocument : public RepositoryDocument {
 public:
  // Keeps the exception pointer beside the button, so a test can tell both that an answer arrived
  // and which error it was for.
  void handleErrorResponse(int button, const std::exception_ptr& error) override {
    responses.emplace_back(button, error);
  }
  std::vector<std::pair<int, std::exception_ptr>> responses;
};

}  // namespace

TEST(DisplayableError, ProcessErrorsConfigureTheirAlert) {
  const QString kDismiss = QStringLiteral("Dismiss");
  const QString kSettings = QString::fromUtf8("Connection Settings\u2026");
  struct Case {
    const char* name;
    ProcessError error;
    std::optional<QString> title;
    QString messageText;
    QStringList buttons;
    // No value means the alert has no detail text at all, while an empty string is a detail text
    // with nothing in it; the optional keeps the two apart.
    std::optional<QString> detail;
  };
  // ProcessError takes the output, the message and, where there is one, the remote. Output becomes
  // the detail text, the message the informative text, and a remote adds the settings button:
  // origin gives two buttons, the cases without a remote give Dismiss alone.
  const std::vector<Case> cases = {
      {"output and no remote",
       ProcessError(QStringLiteral("fatal: no"), QStringLiteral("Push failed.")),
       std::nullopt,
       QStringLiteral("Operation Failed"),
       {kDismiss},
       QStringLiteral("fatal: no")},
      {"empty output still has its area",
       ProcessError(QString(), QStringLiteral("Push failed.")),
       std::nullopt,
       QStringLiteral("Operation Failed"),
       {kDismiss},
       QString()},
      {"no output, a remote and a title",
       ProcessError(std::nullopt, QStringLiteral("Push failed."), QStringLiteral("origin")),
       QStringLiteral("Push"),
       QStringLiteral("Push"),
       {kDismiss, kSettings},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto displayable = displayableError(std::make_exception_ptr(c.error));
    ASSERT_NE(displayable, nullptr);
    ErrorAlert alert;
    displayable->configure(alert, c.title);
    EXPECT_EQ(alert.alert.style, platform::ui::Alert::Style::warning);
    EXPECT_EQ(alert.alert.messageText, c.messageText);
    EXPECT_EQ(alert.alert.informativeText, QStringLiteral("Push failed."));
    EXPECT_EQ(alert.alert.buttons, c.buttons);
    EXPECT_EQ(alert.detailText, c.detail);
  }
  EXPECT_EQ(displayableError(std::make_exception_ptr(PermissionError())), nullptr);
  EXPECT_EQ(displayableError(std::make_exception_ptr(LibGitError(-3, QStringLiteral("gone")))), nullptr);
}

TEST_F(RepositoryDocumentTest, DisplayableErrorsAreSheetsOnTheRepositoryWindowOthersAreReported) {
  auto document = std::make_shared<AnsweringDocument>();
  // One pointer serves both presentations, because exception pointers compare equal when they
  // refer to the same exception object, not when the errors have equal contents.
  const auto processError = std::make_exception_ptr(ProcessError(
      QStringLiteral("remote: denied"), QStringLiteral("Push failed."), QStringLiteral("origin")));

  document->presentError(processError);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.windows.back(), nullptr);  // no window: modal
  EXPECT_EQ(alerts.shown.back().informativeText, QStringLiteral("Push failed."));
  EXPECT_EQ(alerts.shown.back().detailedText, QStringLiteral("remote: denied"));
  EXPECT_TRUE(document->responses.empty());

  auto controller = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
  QWidget* window = controller->window();
  document->addRepositoryWindowController(std::move(controller));
  // Queued before the call, because the response is checked straight after it without running the
  // main loop.
  alerts.answers.push_back(1);
  EXPECT_FALSE(document->presentError(processError, QStringLiteral("Push")));
  EXPECT_EQ(alerts.windows.back(), window);
  EXPECT_EQ(alerts.shown.back().messageText, QStringLiteral("Push"));
  ASSERT_EQ(document->responses.size(), 1u);
  EXPECT_EQ(document->responses.front().first, 1);
  EXPECT_EQ(document->responses.front().second, processError);

  // Leaves no earlier breadcrumbs, so the count of one below belongs to this error.
  platform::CrashReporter::clearBreadcrumbs();
  EXPECT_FALSE(document->presentError(std::make_exception_ptr(PermissionError())));
  EXPECT_EQ(alerts.shown.back().style, platform::ui::Alert::Style::critical);
  EXPECT_EQ(alerts.shown.back().messageText, PermissionError().message());
  const std::vector<platform::Breadcrumb> crumbs = platform::CrashReporter::breadcrumbs();
  ASSERT_EQ(crumbs.size(), 1u);
  EXPECT_EQ(crumbs.back().level, 4u);
  EXPECT_EQ(crumbs.back().message, QStringLiteral("Error: ") + PermissionError().message());
  // Still the one answer from the push error: the critical alert does not go through
  // handleErrorResponse.
  EXPECT_EQ(document->responses.size(), 1u);
}

TEST_F(RepositoryDocumentTest, ErrorsFromAnotherThreadAreShownOnTheMainThreadWithoutHoldingUpTheCaller) {
  struct Case {
    const char* name;
    std::function<void(RepositoryDocument&)> call;
    QString informativeText;
  };
  const std::vector<Case> cases = {
      {"a displayable error",
       [](RepositoryDocument& document) {
         document.presentError(std::make_exception_ptr(
             ProcessError(std::nullopt, QStringLiteral("Push failed."), QStringLiteral("origin"))));
       },
       QStringLiteral("Push failed.")},
      {"any other error",
       [](RepositoryDocument& document) {
         document.presentError(std::make_exception_ptr(LibGitError(-1, QStringLiteral("broken"))));
       },
       QStringLiteral("broken")},
      {"a plain alert",
       [](RepositoryDocument& document) {
         document.showAlert(QStringLiteral("Title"), QStringLiteral("message"));
       },
       QStringLiteral("message")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the alerts of the case before, which would otherwise satisfy the wait below at once.
    alerts.shown.clear();
    auto document = std::make_shared<RepositoryDocument>();
    // The shared pointer keeps the document alive until the alert has been shown, unlike in the
    // last part of this test.
    EXPECT_TRUE(returnsWithoutMainLoop([&] { c.call(*document); }));
    EXPECT_TRUE(alerts.shown.empty()) << "shown before the main thread ran";
    ASSERT_TRUE(pumpMainUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.back().informativeText, c.informativeText);
  }

  // A document gone before the main thread runs tells nothing.
  alerts.shown.clear();
  auto gone = std::make_shared<RepositoryDocument>();
  EXPECT_TRUE(returnsWithoutMainLoop([&] { gone->showAlert(QStringLiteral("Title"), std::nullopt); }));
  gone.reset();
  bool markerRan = false;
  // Queued behind the work of showAlert. Once the marker has run, the alert has had its turn, so
  // an empty list means it was dropped and not merely late.
  platform::DispatchQueue::main().async([&] { markerRan = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return markerRan; }));
  EXPECT_TRUE(alerts.shown.empty());
}
