/*
 * Answers questions about where HEAD stands: its reference, commit, branch, newest reflog entry
 * and a text for a detached HEAD. These all start from headReference, which takes no lock itself,
 * so callers wrap it in withLock. Failures to read HEAD or peel its commit become empty results
 * instead of exceptions. The conflict check stands apart: it finds and opens the repository from a
 * file's URL.
 */
#include "GitCore/git/Branch.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Reflog.h"
#include "GitCore/git/ReflogEntry.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "GitCore/git/RepositoryLifecycleManager.h"
#include "GitCore/git/Tag.h"

#include <QCoreApplication>

namespace vantry {

namespace {

QString detachedHEADText(const QString& what) {
  //: %1 becomes a tag name or a shortened commit hash.
  return QCoreApplication::translate("Repository", "Detached HEAD: %1", "detached.head.description")
      .arg(what);
}

// The commit a reference leads to; none when it cannot be peeled.
std::optional<Commit> commitOf(const Reference& reference) {
  try {
    return reference.commit();
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Reference> Repository::headReference() const {
  LibGitHandle<git_reference> head;
  const int status = git_repository_head(out(head), handle());
  // An unborn branch makes git_repository_head fail, so a repository without commits gives none
  // here.
  if (!LibGitError::succeeded(status) || !head) return std::nullopt;
  return Reference(std::move(head), repository());
}

std::optional<Reference> Repository::head() const {
  return withLock([this] { return headReference(); });
}

std::optional<Commit> Repository::headCommit() const {
  const std::optional<Reference> head = this->head();
  if (!head) return std::nullopt;
  // The lock is taken a second time here. If HEAD moves in between, the commit is still that of
  // the reference read first.
  return withLock([&] { return commitOf(*head); });
}

std::optional<Branch> Repository::currentBranch() const {
  return withLock([this]() -> std::optional<Branch> {
    const std::optional<Reference> head = headReference();
    // libgit2 also gives a reference for a detached HEAD, so having one does not prove that a
    // branch is checked out.
    if (!head || unlockedIsHEADDetached() || unlockedIsHEADUnborn()) return std::nullopt;
    // A name that cannot be read becomes empty text; the branch is still returned.
    const QString name = tryLibGit([&] { return head->branchName(); }).value_or(QString());
    return Branch(repository(), name, git_reference_is_remote(head->libgitObject().object()) == 1);
  });
}

std::optional<ReflogEntry> Repository::firstHeadReflogEntry() const {
  return withLock([this]() -> std::optional<ReflogEntry> {
    const std::optional<Reference> head = headReference();
    if (!head) return std::nullopt;
    const std::optional<Reflog> reflog = head->unlockedReflog();
    if (!reflog) return std::nullopt;
    // libgit2 numbers reflog entries from the newest, so 0 is the latest.
    return reflog->entry(0);
  });
}

std::optional<QString> Repository::detachedHEADDescription() const {
  // Nothing here tests that HEAD is detached; the caller has to know that before showing the text.
  const std::optional<Reference> head = this->head();
  if (!head) return std::nullopt;
  const std::optional<Commit> headCommit = withLock([&] { return commitOf(*head); });

  const std::optional<QString> message = withLock([&]() -> std::optional<QString> {
    const std::optional<Reflog> reflog = head->unlockedReflog();
    return reflog ? reflog->unlockedNewestMessage() : std::nullopt;
  });
  if (message && headCommit) {
    // "checkout: moving from main to refs/tags/v1.0": the last piece names
    // what HEAD was moved to; only a full reference name can match.
    const QString target = message->split(QStringLiteral(" to ")).constLast();
    const auto tagOfHeadCommit = [&] {
      const std::optional<Reference> reference = withLock([&] { return lookupReference(target); });
      const std::optional<Tag> tag = reference ? Tag::make(*reference) : std::nullopt;
      const std::optional<Commit> tagCommit = tag ? tag->commit() : std::nullopt;
      // The tag must still lead to HEAD's commit. If refs/tags/v1.0 has since been moved, the text
      // shows the short hash; otherwise it reads "Detached HEAD: refs/tags/v1.0".
      return tagCommit && *tagCommit == *headCommit;
    };
    // A libgit2 error while checking the tag counts as no match, so the hash is still shown.
    const bool isAtTag = tryLibGit(tagOfHeadCommit).value_or(false);
    if (isAtTag) return detachedHEADText(target);
  }
  if (headCommit) return detachedHEADText(headCommit->oid().shortRawValue());
  return std::nullopt;
}

bool Repository::fileHasConflicts(const QUrl& url) {
  const std::optional<QUrl> repositoryURL = enclosingRepositoryURL(url);
  if (!repositoryURL) return false;
  try {
    const std::shared_ptr<Repository> repository =
        RepositoryLifecycleManager::shared().openRepository(*repositoryURL, false);
    if (!repository) return false;
    const std::optional<Index> index = repository->index();
    if (!index) return false;
    return index->conflictEntries(pathRelativeTo(url, *repositoryURL)).has_value();
  } catch (const LibGitError&) {
    // False therefore also covers a repository or index that could not be read, not just a file
    // without conflicts.
    return false;
  }
}

}  // namespace vantry
