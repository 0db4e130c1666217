/*
 * Routes errors and plain alerts of a repository document to the user. present() drops a null
 * error, then either lets the error configure its own alert, when displayableError() finds one in
 * it, or leaves a crash reporter breadcrumb and uses the base document's presentation. Work passes
 * through onMain(), which runs it in place or posts it under a weak hold on the document. Before
 * choosing a route, present() checks whether the git folder has vanished, and one notice then
 * stands in for the errors that follow.
 */
#include "GitKit/document/RepositoryErrorPresenter.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/DisplayableError.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindow.h"
#include "platform/CrashReporter.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/document/DocumentError.h"
#include "themes/FontManager.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

namespace {

platform::ui::Alert withDetail(ErrorAlert alert) {
  alert.alert.detailedText = alert.detailText;
  // The font goes with the detail text, so an alert without one keeps the font it had.
  if (alert.detailText) alert.alert.detailedTextFont = FontManager::font();
  return alert.alert;
}

// Rethrowing is how the type inside an exception_ptr is found. A DocumentError keeps its own title
// and reason; another exception gets the general title with its description as the reason. `error`
// must not be null, which present() ensures by returning early.
platform::ui::DocumentError documentError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::ui::DocumentError& known) {
    return known;
  } catch (...) {
    return platform::ui::DocumentError(platform::ui::L("document.operation-failed", "Operation Failed"),
                                       errorDescription(error));
  }
}

void reportError(const std::exception_ptr& error) {
  platform::Breadcrumb crumb;
  crumb.message = QStringLiteral("Error: ") + errorDescription(error);
  crumb.level = 4;
  crumb.type = QStringLiteral("error");
  platform::CrashReporter::addBreadcrumb(std::move(crumb));
}

}  // namespace

void RepositoryErrorPresenter::present(const std::exception_ptr& error, const std::optional<QString>& title) {
  if (!error) return;
  // The captures are copies because the body may run after the caller's references have ended.
  onMain([this, error, title] {
    // Comes before the choice of route, so displayable errors are swallowed too once the folder is
    // gone.
    if (tellsRepositoryGone()) return;
    if (displayableError(error))
      presentDisplayable(error, title);
    else
      presentOtherError(error);
  });
}

bool RepositoryErrorPresenter::tellsRepositoryGone() {
  const std::shared_ptr<RepositoryController> controller = m_document.repositoryControllerIfMade();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  if (!repository) return false;
  const std::optional<QString> gitFolder = repository->gitDirPath();
  // A repository that names no git folder counts as present, and its errors are shown as usual.
  if (!gitFolder || QFileInfo(*gitFolder).isDir()) return false;
  // Still answers true, so present() drops the later errors without a second notice. If the folder
  // comes back, the test above answers false first and errors are shown again.
  if (m_goneTold) return true;
  m_goneTold = true;
  const QString path = QDir::cleanPath(repository->url().toLocalFile());
  // Goes past present(), which would ask this method again, find m_goneTold set and drop the
  // notice itself.
  presentOtherError(std::make_exception_ptr(platform::ui::DocumentError(
      platform::ui::L("repository.error.gone.title", "The repository is no longer there."),
      platform::ui::L("repository.error.gone", "The repository at \u201C%1\u201D was moved or deleted.")
          .arg(path))));
  return true;
}

void RepositoryErrorPresenter::onMain(std::function<void()> body) {
  if (platform::DispatchQueue::isMainThread()) {
    body();
    return;
  }
  // The presenter is the document's: it lives as long as the document does.
  platform::DispatchQueue::main().async([weak = m_document.weak_from_this(), body = std::move(body)] {
    // The lock is held while the body runs, so the presenter that the body captured as `this`
    // cannot go away under it.
    if (const std::shared_ptr<platform::ui::Document> document = weak.lock()) body();
  });
}

void RepositoryErrorPresenter::presentDisplayable(const std::exception_ptr& error,
                                                  const std::optional<QString>& title) {
  ErrorAlert alert;
  // Not null here: present() tested the same error before it chose this route.
  displayableError(error)->configure(alert, title);
  RepositoryWindow* window = m_document.repositoryWindow();
  if (!window) {
    // With no window there is no sheet, and the empty callback means handleErrorResponse() is not
    // told which button was pressed.
    platform::ui::AlertPresenter::current().present(withDetail(std::move(alert)), nullptr, {});
    return;
  }
  // The answer may come after the document controller let go of the
  // document; the sheet keeps it until then.
  const auto self = std::static_pointer_cast<RepositoryDocument>(m_document.shared_from_this());
  platform::ui::AlertPresenter::current().present(
      withDetail(std::move(alert)), window,
      [self, error](int button) { self->handleErrorResponse(button, error); });
}

void RepositoryErrorPresenter::presentOtherError(const std::exception_ptr& error) {
  reportError(error);
  // The qualified name calls the base version even if RepositoryDocument overrides presentError,
  // so an override that leads to present() cannot loop back here.
  m_document.platform::ui::Document::presentError(documentError(error));
}

void RepositoryErrorPresenter::historyCouldNotBeRead(const LibGitError& error) {
  const QString reason = error.message().value_or(QString());
  // Compares with the latest account told: for accounts A, A, B the second is silent. The member
  // starts without a value, which differs from an empty string, so a first error without a message
  // is still told.
  if (m_closed || m_historyDamageTold == reason) return;
  m_historyDamageTold = reason;
  const QString name = QChar(0x201C) + m_document.displayName() + QChar(0x201D);
  present(std::make_exception_ptr(platform::ui::DocumentError(
      platform::ui::L("repository.error.history", "The history of %1 could not be read completely.")
          .arg(name),
      reason)));
}

void RepositoryErrorPresenter::showAlert(const QString& title, const std::optional<QString>& message) {
  onMain([this, title, message] {
    platform::ui::Alert alert;
    alert.messageText = title;
    alert.informativeText = message.value_or(QString());
    platform::ui::AlertPresenter::current().present(alert, m_document.repositoryWindow(), {});
  });
}

}  // namespace vantry
