#include "GitCore/diff/Diff.h"
#include "GitCore/git/GitStrArray.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Submodule.h"
#include "GitCore/git/Tree.h"
#include "GitCore/repository/BackgroundTask.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/SubmoduleTracker.h"
#include "GitKit/document/RepositoryDocument.h"
#include "Utilities/BookmarkManager.h"
#include "Utilities/Logging.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/dialogs/Workspace.h"
#include "platform/ui/document/DocumentController.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

namespace {

// The root tree of a commit or stash side; none for a work-tree side or a
// tree that cannot be read.
std::optional<Tree> rootTree(const Changeset& changeset, const Repository& repository) {
  const std::optional<Commit> commit = changeset.isCommitOrStash() ? changeset.commit() : std::nullopt;
  if (!commit) return std::nullopt;
  try {
    return repository.withLock([&] { return commit->tree(); });
  } catch (const std::exception& error) {
    // The comparison goes on against an empty tree: said here, or the
    // files listed would seem to be the whole story.
    logError(nullptr, "the tree of %{public}@ cannot be read, so it is compared as empty: %{public}@",
             commit->oid().rawValue(), error.what());
    return std::nullopt;
  }
}

// The diff that reads from `first` to `second`. Off the main thread; any
// failure gives none.
std::shared_ptr<Diff> computeTwoWayDiff(const std::shared_ptr<Repository>& repository, const Changeset& first,
                                        const Changeset& second, const QStringList& pathspec) {
  const Diff::FindRenamesAndCopiesOptions renames{false, false, true};
  const std::optional<Tree> firstTree = rootTree(first, *repository);
  const std::optional<Tree> secondTree = rootTree(second, *repository);
  try {
    return withGitStrArray(pathspec, [&](git_strarray& paths) -> std::shared_ptr<Diff> {
      git_diff_options options = Diff::makeOptions();
      if (!pathspec.isEmpty()) options.pathspec = paths;
      if (firstTree && secondTree)
        return Diff::treeToTreeLocked(options, repository, firstTree, secondTree, renames);
      options.flags |= GIT_DIFF_INCLUDE_UNTRACKED;
      if (diffContext(first) == DiffContext::workspace) {
        // The work tree against the second side, reversed: from the first
        // side to the second.
        options.flags |= GIT_DIFF_REVERSE;
        return Diff::workspaceDiffLocked(options, repository, secondTree, renames);
      }
      return Diff::workspaceDiffLocked(options, repository, firstTree, renames);
    });
  } catch (const std::exception& error) {
    logError(nullptr, "the two sides could not be compared, so no file is listed: %{public}@", error.what());
    return nullptr;
  }
}

// The path with the links of its deepest existing folder resolved; the
// part below it, which does not exist yet, kept as written.
QString resolvedPath(const QString& path) {
  QString existing = path;
  QString rest;
  while (!QFileInfo::exists(existing)) {
    const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return path;
    rest = existing.mid(slash) + rest;
    existing.truncate(slash);
  }
  return QFileInfo(existing).canonicalFilePath() + rest;
}

}  // namespace

void RepositoryDocument::twoWayDiff(std::function<void(std::shared_ptr<Diff>)> done) {
  if (m_twoWayDiff) {
    done(m_twoWayDiff);
    return;
  }
  const std::uint64_t generation = m_selectionGeneration;
  if (const auto running = m_twoWayDiffWaiters.find(generation); running != m_twoWayDiffWaiters.end()) {
    running->second.push_back(std::move(done));
    return;
  }
  const std::shared_ptr<Repository> repository = repositoryController()->repository();
  const std::optional<Changeset> first = firstChangeset();
  const std::optional<Changeset> second = secondChangeset();
  if (!repository || !first || !second) {
    done(nullptr);
    return;
  }
  m_twoWayDiffWaiters[generation].push_back(std::move(done));
  const std::weak_ptr<Document> weak = weak_from_this();
  runDetached(platform::CancellationToken(),
              [weak, repository, first = *first, second = *second, pathspec = pathspec(), generation] {
                std::shared_ptr<Diff> diff = computeTwoWayDiff(repository, first, second, pathspec);
                platform::DispatchQueue::main().async([weak, diff = std::move(diff), generation]() mutable {
                  if (const auto self = std::static_pointer_cast<RepositoryDocument>(weak.lock()))
                    self->finishTwoWayDiff(std::move(diff), generation);
                });
              });
}

void RepositoryDocument::finishTwoWayDiff(std::shared_ptr<Diff> diff, std::uint64_t generation) {
  const auto waiting = m_twoWayDiffWaiters.extract(generation);
  if (generation == m_selectionGeneration) m_twoWayDiff = diff;
  if (waiting.empty()) return;
  for (const auto& done : waiting.mapped()) done(diff);
}

std::optional<QUrl> RepositoryDocument::itemUrl(const QString& relativePath) const {
  if (!fileUrl().isLocalFile() || relativePath.isEmpty() || QDir::isAbsolutePath(relativePath))
    return std::nullopt;
  const QString base = QDir::cleanPath(fileUrl().toLocalFile());
  const QString joined = QDir::cleanPath(base + QLatin1Char('/') + relativePath);
  if (joined == base || !isAncestorPath(base, joined)) return std::nullopt;
  // Nor may a link inside the repository lead out of it.
  const QString realBase = resolvedPath(base);
  const QString real = resolvedPath(joined);
  if (real == realBase || !isAncestorPath(realBase, real)) return std::nullopt;
  return QUrl::fromLocalFile(joined);
}

void RepositoryDocument::open(const QStringList& paths) {
  const std::shared_ptr<SubmoduleTrackerProtocol>& tracker = repositoryController()->submoduleTracker();
  if (!tracker) return;
  const auto [submodules, others] = tracker->submodules(paths);
  for (const Submodule& submodule : submodules) {
    const std::optional<QUrl> url = itemUrl(submodule.path());
    if (!url) continue;
    platform::ui::DocumentController::shared().openDocument(
        *url, false, [](platform::ui::Document* document, bool alreadyOpen, const auto& error) {
          if (!document || error) return;
          if (alreadyOpen) {
            document->showWindows();
            return;
          }
          auto* repositoryDocument = qobject_cast<RepositoryDocument*>(document);
          if (!repositoryDocument) return;
          repositoryDocument->makeWindowControllers();
          // A tab of this window is a window of its own here.
          if (repositoryDocument->repositoryWindow()) repositoryDocument->showWindows();
        });
  }
  for (const QString& path : others) {
    if (const std::optional<QUrl> url = itemUrl(path)) platform::ui::Workspace::current().open(*url);
  }
}

}  // namespace vantry
