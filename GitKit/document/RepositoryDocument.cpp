#include "GitKit/document/RepositoryDocument.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Process.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/PermissionError.h"
#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/document/TwoWayDiffCache.h"
#include "Utilities/WeakPublisher.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"
#include "platform/ui/document/DocumentError.h"

#include <QFileInfo>

#include <unistd.h>

namespace vantry {

namespace {

// The URL with symbolic links resolved; a path that does not exist stays
// as it is.
std::optional<QUrl> resolvingSymlinks(const std::optional<QUrl>& url) {
  if (!url || !url->isLocalFile()) return url;
  const QString canonical = QFileInfo(url->toLocalFile()).canonicalFilePath();
  return canonical.isEmpty() ? url : QUrl::fromLocalFile(canonical);
}

}  // namespace

RepositoryDocument::RepositoryDocument() : m_twoWayDiff(TwoWayDiffCache::make()) {
  connect(this, &Document::fileUrlChanged, this, [this](const QUrl& url) {
    const QUrl previous = m_previousFileUrl;
    m_previousFileUrl = url;
    fileUrlDidChange(previous);
  });
  add(kDeselectAllCommand, [this](const platform::ui::Command&) { clearSelectedRelativePaths(); });
  // Ends the bookmark's scoped access unless something else holds it.
  connect(this, &Document::closed, this, [this] {
    m_repositoryBookmark.reset();
    m_errors.documentClosed();
  });
}

RepositoryDocument::~RepositoryDocument() = default;

std::shared_ptr<void> RepositoryDocument::notificationObject() {
  return std::static_pointer_cast<void>(shared_from_this());
}

std::shared_ptr<ChangesetContext> RepositoryDocument::sharedChangesetContext() {
  return std::shared_ptr<ChangesetContext>(shared_from_this(), static_cast<ChangesetContext*>(this));
}

// --- Opening ---------------------------------------------------------------

void RepositoryDocument::read(const QUrl& url, const QString& /*type*/) { beginOpening(url); }

void RepositoryDocument::beginOpening(const QUrl& url) {
  const auto self = std::static_pointer_cast<RepositoryDocument>(shared_from_this());
  m_openPending = true;
  platform::DispatchQueue::main().async([self, url] { self->runOpen(url); });
}

void RepositoryDocument::runOpen(const QUrl& url) {
  if (!m_openPending) return;
  try {
    openRepositoryIfNeeded(url, false, false);
  } catch (...) {
    presentError(openingFailure(std::current_exception()));
  }
}

std::exception_ptr RepositoryDocument::openingFailure(const std::exception_ptr& error) const {
  try {
    std::rethrow_exception(error);
  } catch (const LibGitError& refusal) {
    return std::make_exception_ptr(platform::ui::DocumentError(
        platform::ui::L("repository.error.open", "The repository %1 could not be opened.")
            .arg(QChar(0x201C) + displayName() + QChar(0x201D)),
        refusal.message().value_or(QString::fromUtf8(refusal.what()))));
  } catch (...) {
    return error;
  }
}

std::shared_ptr<RepositoryController> RepositoryDocument::repositoryController() const {
  if (!m_repositoryController) {
    auto* self = const_cast<RepositoryDocument*>(this);
    m_repositoryController = RepositoryController::make(std::shared_ptr<RepositoryControllerDelegate>(
        self->shared_from_this(), static_cast<RepositoryControllerDelegate*>(self)));
  }
  return m_repositoryController;
}

void RepositoryDocument::addRepositoryWindowController(
    std::unique_ptr<RepositoryWindowController> controller) {
  m_windows.add(std::move(controller));
  if (const std::shared_ptr<LocalChangesDiffManager>& manager = m_services.localChangesDiffManager())
    manager->setWindow(repositoryWindow());
}

std::shared_ptr<CommitDiffTextViewController> RepositoryDocument::commitDiffTextViewController() const {
  return m_windows.commitDiffTextViewController();
}

void RepositoryDocument::setCommitDiffTextViewController(
    const std::shared_ptr<CommitDiffTextViewController>& controller) {
  m_windows.setCommitDiffTextViewController(controller);
}

const std::shared_ptr<BookmarkManager::Bookmark>& RepositoryDocument::repositoryBookmark() const {
  return m_repositoryBookmark;
}

void RepositoryDocument::keepRepositoryBookmark(std::shared_ptr<BookmarkManager::Bookmark> bookmark) {
  if (!m_repositoryBookmark) m_repositoryBookmark = std::move(bookmark);
}

void RepositoryDocument::openRepositoryIfNeeded(const std::optional<QUrl>& url, bool create, bool lenient) {
  m_openPending = false;
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (controller->repository()) return;
  const std::optional<QUrl> target = resolvedRepositoryURL(resolvingSymlinks(url));
  try {
    openRepository(target, create, lenient);
  } catch (...) {
    if (!lenient) throw;
  }
  if (controller->repository()) setUp();
}

std::optional<QUrl> RepositoryDocument::resolvedRepositoryURL(const std::optional<QUrl>& url) const {
  return url;
}

std::optional<QUrl> RepositoryDocument::repositoryURL() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (controller->repository()) return resolvingSymlinks(controller->repository()->url());
  if (fileUrl().isEmpty()) return std::nullopt;
  return resolvingSymlinks(enclosingRepositoryURL(fileUrl()).value_or(fileUrl()));
}

void RepositoryDocument::openRepository(const std::optional<QUrl>& url, bool create, bool lenient) {
  if (!url || url->isEmpty()) throw PermissionError();
  const QString indexPath = url->toLocalFile() + QStringLiteral("/.git/index");
  // access() asks with the process's own rights, which is what opening will
  // meet.
  if (!lenient && QFileInfo::exists(indexPath) &&
      ::access(QFile::encodeName(indexPath).constData(), R_OK) != 0)
    throw PermissionError();
  repositoryController()->openRepository(*resolvingSymlinks(url), create);
}

void RepositoryDocument::setUp() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (observesSelectedCommitDiff()) {
    const std::weak_ptr<Document> weak = weak_from_this();
    m_commitDiff.listen(commitDiffResultPublisher(), [weak](std::shared_ptr<const CommitDiffResult> result) {
      if (const auto self = std::static_pointer_cast<RepositoryDocument>(weak.lock()))
        self->receiveCommitDiff(std::move(result));
    });
  }
  // Before the services: its walk then reads the history in the background
  // while they connect and the window is built.
  makeCommitList();
  m_services.make(controller, asksFileStatusesAtOnce() ? PathwardenClient::FirstFetch::atOnce
                                                       : PathwardenClient::FirstFetch::atFirstRefresh);
  if (showsWorkingCopyChanges()) m_services.makeLocalChangesDiffManager(controller, repositoryWindow());
}

void RepositoryDocument::fileUrlDidChange(const QUrl& previous) {
  const std::optional<QUrl> before =
      previous.isEmpty() ? std::nullopt : resolvingSymlinks(std::optional<QUrl>(previous));
  const std::optional<QUrl> now =
      fileUrl().isEmpty() ? std::nullopt : resolvingSymlinks(std::optional<QUrl>(fileUrl()));
  if (before != now) m_windows.updateWatchingForOcclusionLater();
}

void RepositoryDocument::requestRefresh(RefreshTrigger trigger) {
  if (const std::shared_ptr<RepositoryControllerDelegate> delegate = repositoryController()->delegate())
    delegate->refresh(trigger, RefreshContext::programmatic);
}

std::optional<Process> RepositoryDocument::gitProcess(const QStringList& arguments) const {
  const std::optional<QUrl> url = repositoryURL();
  if (!url) return std::nullopt;
  return Process::gitProcess(arguments, *url);
}

std::shared_ptr<CommitSignatureResolver> RepositoryDocument::commitSignatureResolver() const {
  return repositoryController()->commitSignatureResolver();
}

// --- Refresh centre ----------------------------------------------------------

void RepositoryDocument::refresh(RefreshTrigger trigger, RefreshContext context) {
  postRefreshOnMain(trigger, context, notificationObject());
}

platform::Publisher<platform::Notification> RepositoryDocument::refreshPublisher(RefreshTrigger trigger) {
  const std::weak_ptr<void> object = notificationObject();
  std::optional<platform::Publisher<platform::Notification>> merged;
  for (const QString& name : trigger.notificationNames()) {
    platform::Publisher<platform::Notification> one = weakPublisher(name, object);
    merged = merged ? publishers::merge(*merged, one) : one;
  }
  if (!merged) return publishers::empty<platform::Notification>();
  return publishers::throttle(*merged, kRefreshThrottle);
}

void RepositoryDocument::postMessageDidChange() {
  const std::weak_ptr<Document> weak = weak_from_this();
  platform::DispatchQueue::main().async([weak] {
    const auto self = std::static_pointer_cast<RepositoryDocument>(weak.lock());
    if (!self) return;
    platform::NotificationCenter::defaultCenter().post(
        changesetNotifications::kMessageDidChange, self->notificationObject(),
        {{changesetNotifications::kMessageKey, self->firstCommitMessage().value_or(QString())}});
  });
}

// --- Errors ------------------------------------------------------------------

bool RepositoryDocument::presentError(const std::exception_ptr& error, const std::optional<QString>& title) {
  m_errors.present(error, title);
  return false;
}

void RepositoryDocument::showAlert(const QString& title, const std::optional<QString>& message) {
  m_errors.showAlert(title, message);
}

void RepositoryDocument::handleErrorResponse(int /*button*/, const std::exception_ptr& /*error*/) {}

// --- Services and working-copy changes -------------------------------------

std::shared_ptr<DeltaRichTextManager> RepositoryDocument::richTextManager() const {
  return m_services.richTextManager();
}

const std::shared_ptr<OursTheirsSelections>& RepositoryDocument::oursTheirsSelections() const {
  return m_services.oursTheirsSelections();
}

std::shared_ptr<LocalChangesDiffManager> RepositoryDocument::localChangesDiffManager() const {
  return m_services.localChangesDiffManager();
}

std::optional<platform::Publisher<bool>> RepositoryDocument::isShowingLocalChangesPublisher() const {
  return m_files.isShowingLocalChangesPublisher();
}

}  // namespace vantry
