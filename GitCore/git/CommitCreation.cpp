/*
 * Turns the index into a tree, writes a commit of it on top of HEAD's commit, and then points the
 * branch or HEAD at the result. The lock is held from the first read to the last reference update,
 * so other users of that lock cannot change HEAD or the index between the steps. The order
 * matters: the tree has to exist before the commit, and HEAD is read once before the commit and
 * once after it.
 */
#include "GitCore/git/CommitCreation.h"

#include "GitCore/git/Branch.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace vantry {

namespace {

QString branchNameOrEmpty(const Reference& reference) {
  try {
    return reference.branchName();
  } catch (const LibGitError&) {
    return QString();
  }
}

// Uses the unlocked queries, so the caller must hold the lock. A missing head reference counts as
// not being on a branch.
bool headIsOnBranch(const Repository& repository, const std::optional<Reference>& head) {
  return head && !repository.unlockedIsHEADDetached() && !repository.unlockedIsHEADUnborn();
}

// No head, or one that cannot be peeled to a commit, gives none, and the new commit is then passed
// no parent.
std::optional<Commit> headCommit(const std::optional<Reference>& head) {
  if (!head) return std::nullopt;
  try {
    return head->peelToCommit();
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

}  // namespace

QFuture<std::optional<Commit>> createCommit(const std::shared_ptr<Repository>& repository,
                                            const QString& message, const std::optional<Signature>& author,
                                            const std::optional<Signature>& committer) {
  // The arguments are captured by value because the caller's own may be gone by the time the pool
  // thread runs. The shared pointer keeps the repository alive until then.
  return QtConcurrent::run(
      [repository, message, author, committer](QPromise<std::optional<Commit>>& promise) {
        try {
          promise.addResult(repository->withLock(
              [&] { return unlockedCreateCommit(*repository, message, author, committer); }));
        } catch (...) {
          // Hands the exception to the future, so it is rethrown in the thread that asks for the
          // result.
          promise.setException(std::current_exception());
        }
      });
}

std::optional<Commit> unlockedCreateCommit(const Repository& repository, const QString& message,
                                           const std::optional<Signature>& author,
                                           const std::optional<Signature>& committer) {
  const Signature authorSignature = author ? *author : repository.defaultSignature();
  const Signature committerSignature = committer ? *committer : repository.defaultSignature();

  const std::optional<Index> index = repository.openIndex();
  if (!index) return std::nullopt;
  const std::optional<Tree> tree = index->unlockedWriteTree();
  if (!tree) return std::nullopt;

  const std::optional<Reference> head = repository.headReference();
  LibGitHandle<git_commit> parent;
  if (const std::optional<Commit> parentCommit = headCommit(head)) {
    const int status = git_commit_lookup(out(parent), repository.handle(), parentCommit->oid().get());
    LibGitError::check(status);
  }

  const LibGitHandle<git_signature> gitAuthor = authorSignature.gitSignature();
  const LibGitHandle<git_signature> gitCommitter = committerSignature.gitSignature();
  // libgit2 does not check for absent signatures: it would crash.
  if (!gitAuthor || !gitCommitter) {
    throw LibGitError(GIT_ERROR, QStringLiteral("the author or committer signature cannot be made"));
  }

  // Updating through HEAD serves both other cases: a detached HEAD moves itself, and an unborn one
  // gets its branch created.
  QString referenceToUpdate = QStringLiteral("HEAD");
  if (headIsOnBranch(repository, head)) {
    referenceToUpdate =
        (head->isRemote() ? Branch::remotePrefix() : Branch::localPrefix()) + branchNameOrEmpty(*head);
  }

  const QByteArray referenceName = referenceToUpdate.toUtf8();
  const QByteArray messageBytes = message.toUtf8();
  const git_commit* parents[] = {parent.get()};
  git_oid newId;
  // When the updated reference already has a commit, libgit2 requires the first parent to be that
  // commit and fails otherwise, so the parent must come from the same HEAD as the reference name.
  LibGitError::check(git_commit_create(
      &newId, repository.handle(), referenceName.constData(), gitAuthor.get(), gitCommitter.get(), "UTF-8",
      messageBytes.constData(), tree->libgitObject().object(), parent ? 1 : 0, parent ? parents : nullptr));
  const OID commitId(newId);

  // HEAD anew: the commit may just have created the branch of an unborn HEAD.
  const std::optional<Reference> newHead = repository.headReference();
  if (!headIsOnBranch(repository, newHead)) {
    repository.unlockedSetHEADDetached(commitId);
  } else {
    const Branch branch(repository.repository(), branchNameOrEmpty(*newHead), newHead->isRemote());
    if (const std::optional<Reference> reference = branch.reference()) {
      // The commit call has already moved the branch here; this sets the same target with an
      // explicit log message.
      reference->setTarget(commitId, QStringLiteral("commit: ") + message);
    } else {
      repository.unlockedSetHEADDetached(commitId);
    }
  }
  return repository.lookupCommit(commitId);
}

}  // namespace vantry
