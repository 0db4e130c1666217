/*
 * Makes sure a repository's folder can be read before it is opened, asking the user for it when it
 * cannot. A request is resolved to a folder and tested, then the same is done for the main
 * repository that folder belongs to, until no further one is found. Requests that must wait are
 * gathered in m_prompts under the folder's resolved path, and finish answers them together.
 * Callbacks can run before requestAccess returns, when no question is needed.
 */
#include "Keel2Kit/documents/PermissionTracker.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryCache.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "Utilities/BookmarkManager.h"
#include "Utilities/PathText.h"
#include "handoff/UniversalLink.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/dialogs/FilePanel.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <vector>

namespace vantry {

using platform::ui::L;

// One open question about a folder. Later requests for the same folder join its waiters instead of
// raising a second alert, and the title stays that of the first.
struct PermissionTracker::Prompt {
  QString title;
  std::vector<Completion> waiters;
};

namespace {

// Folders serve as map keys and are compared as text, so links are resolved to give each one
// spelling. The canonical path is empty for a folder that does not exist, which then keeps the
// path it came with.
QString resolved(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical.isEmpty() ? folder : canonical;
}

// A folder needs both rights: read to list it, execute to reach what is inside.
bool canRead(const QString& path) { return ::access(QFile::encodeName(path).constData(), R_OK | X_OK) == 0; }

}  // namespace

PermissionTracker::PermissionTracker(BookmarkManager& bookmarks, TitleProvider title)
    : m_bookmarks(bookmarks), m_title(std::move(title)) {}

PermissionTracker::~PermissionTracker() { *m_alive = false; }

bool PermissionTracker::isReadable(const QString& folder) const {
  // What cannot be read here is the file system's refusal; a folder that is
  // missing or no repository is the opening's to report.
  const QString git = folder + QStringLiteral("/.git");
  if (QFileInfo::exists(folder) && !canRead(folder)) return false;
  // In a linked working tree .git is a file, not a folder, so it is not tested here; the
  // repository it points to is reached through mainRepositoryFolder.
  return !QFileInfo(git).isDir() || canRead(git);
}

std::optional<QString> PermissionTracker::mainRepositoryFolder(const QString& folder) const {
  std::optional<QUrl> commonDir;
  try {
    const std::shared_ptr<Repository> repository =
        RepositoryCache::repository(QUrl::fromLocalFile(folder), false);
    if (repository) commonDir = repository->commonDirURL();
  } catch (const LibGitError&) {
    // With no main repository to be found the request ends as granted, and no question is asked.
    return std::nullopt;
  }
  if (!commonDir) return std::nullopt;
  const std::optional<QUrl> owner = enclosingRepositoryURL(*commonDir);
  if (!owner) return std::nullopt;
  // cleanPath drops a trailing slash, which would make the comparison below see two different
  // folders.
  const QString main = resolved(QDir::cleanPath(owner->toLocalFile()));
  if (main == folder) return std::nullopt;
  return main;
}

void PermissionTracker::requestAccess(const QUrl& request, Completion done) {
  const std::optional<QUrl> repository = repositoryURLForRequest(request);
  // A request that names no local repository needs no permission, so it passes at once.
  if (!repository || !repository->isLocalFile()) {
    done(true);
    return;
  }
  requestFolderAccess(resolved(repository->toLocalFile()), request, {}, std::move(done));
}

void PermissionTracker::requestFolderAccess(const QString& folder, const QUrl& request, QStringList seen,
                                            Completion done) {
  // Stops a chain that comes back to a folder already handled, which would otherwise go round
  // forever.
  if (seen.contains(folder)) {
    done(true);
    return;
  }
  seen.push_back(folder);
  if (isReadable(folder) || (m_bookmarks.bookmark(folder) && isReadable(folder))) {
    continueWithMainRepository(folder, request, std::move(seen), std::move(done));
    return;
  }
  auto& entry = m_prompts[folder];
  const bool running = bool(entry);
  if (!running) entry = std::make_shared<Prompt>(Prompt{m_title ? m_title(request) : QString(), {}});
  // A refusal ends the request; a grant goes on to the main working tree.
  const std::weak_ptr<bool> alive = m_alive;
  // The waiter is added before the prompt is shown, so that even an immediate answer finds it.
  entry->waiters.push_back([this, alive, folder, request, seen, done = std::move(done)](bool granted) {
    if (!granted || alive.expired()) {
      done(granted);
      return;
    }
    continueWithMainRepository(folder, request, seen, done);
  });
  if (!running) prompt(folder, entry->title);
}

void PermissionTracker::continueWithMainRepository(const QString& folder, const QUrl& request,
                                                   QStringList seen, Completion done) {
  const std::optional<QString> main = mainRepositoryFolder(folder);
  if (!main) {
    done(true);
    return;
  }
  requestFolderAccess(*main, request, std::move(seen), std::move(done));
}

void PermissionTracker::prompt(const QString& folder, const QString& title) {
  platform::ui::Alert alert;
  alert.messageText = title;
  alert.informativeText =
      L("grant.permission.info.with.repo.name",
        "Grant Vantry permission to access '%1' by opening it.\n\nYou only need to do this "
        "once per repository.")
          .arg(QFileInfo(folder).fileName());
  alert.buttons = {L("permission.open-repository", "Open Repository\u2026"), L("common.cancel", "Cancel")};
  const std::weak_ptr<bool> alive = m_alive;
  platform::ui::AlertPresenter::current().present(alert, nullptr, [this, alive, folder, title](int button) {
    if (alive.expired()) return;
    // Button 0 is the first in alert.buttons, the one that opens the panel; any other answer
    // refuses.
    if (button != 0) {
      finish(folder, false);
      return;
    }
    platform::ui::FilePanelOptions options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.directory = QUrl::fromLocalFile(folder);
    options.prompt = L("permission.panel.prompt", "Open Repository");
    options.message = L("button.open.repository.name", "Open '%1'").arg(QFileInfo(folder).fileName());
    platform::ui::FilePanel::current().chooseForOpening(
        options, nullptr, [this, alive, folder, title](const QList<QUrl>& chosen) {
          if (alive.expired()) return;
          const QUrl choice =
              chosen.isEmpty() ? QUrl() : QUrl::fromLocalFile(resolved(chosen.first().toLocalFile()));
          // Nothing, or a folder that does not cover the repository: ask again.
          if (choice.isEmpty() || !hasAncestorPath(choice, QUrl::fromLocalFile(folder))) {
            // Closing the panel leads back to the alert, whose Cancel is the way out. For
            // /src/app, choosing /src is enough, while /src/app/lib brings the question back.
            prompt(folder, title);
            return;
          }
          m_bookmarks.save(choice.toLocalFile());
          // One grant can answer several questions. The folders are collected first because finish
          // erases from m_prompts, which must not happen while it is being walked.
          std::vector<QString> covered;
          for (const auto& [pending, entry] : m_prompts)
            if (hasAncestorPath(choice, QUrl::fromLocalFile(pending))) covered.push_back(pending);
          for (const QString& pending : covered) finish(pending, true);
        });
  });
}

void PermissionTracker::finish(const QString& folder, bool granted) {
  const auto found = m_prompts.find(folder);
  // A grant for a parent folder may have answered this question already; its own alert then finds
  // no entry and changes nothing.
  if (found == m_prompts.end()) return;
  const std::shared_ptr<Prompt> entry = found->second;
  // The entry leaves the map before the waiters run, since a waiter may request further folders
  // and so change m_prompts. The local pointer keeps the waiters alive meanwhile.
  m_prompts.erase(found);
  for (const Completion& waiter : entry->waiters) waiter(granted);
}

}  // namespace vantry
