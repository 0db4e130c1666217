#include "GitCore/git/Branch.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"

namespace vantry {

namespace {

// The Branch of a reference libgit2 handed out only to be read; an unreadable
// name (already logged) gives the empty name.
Branch branchOf(const Reference& reference) {
  const QString name = tryLibGit([&] { return reference.branchName(); }).value_or(QString());
  return Branch(reference.repository(), name, reference.isRemote());
}

}  // namespace

Branch::Branch(std::shared_ptr<Repository> repository, QString name, bool isRemote)
    : m_repository(std::move(repository)), m_name(std::move(name)), m_isRemote(isRemote) {}

const QString& Branch::localPrefix() {
  static const QString prefix = QStringLiteral("refs/heads/");
  return prefix;
}

const QString& Branch::remotePrefix() {
  static const QString prefix = QStringLiteral("refs/remotes/");
  return prefix;
}

QString Branch::nameWithoutRemote(const QString& name, bool isRemote) {
  if (!isRemote) return name;
  const qsizetype slash = name.indexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : name.mid(slash + 1);
}

std::optional<Reference> Branch::reference() const {
  try {
    return m_repository->withLock([this] { return m_repository->lookupReference(fullName()); });
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

std::optional<QString> Branch::remoteName() const {
  if (!m_isRemote) return std::nullopt;
  const std::optional<Reference> reference = this->reference();
  if (!reference) return std::nullopt;
  return m_repository->withLock([&]() -> std::optional<QString> {
    LibGitBuffer buffer;
    const QByteArray fullName = reference->name().toUtf8();
    if (!LibGitError::succeeded(
            git_branch_remote_name(buffer.get(), m_repository->handle(), fullName.constData())))
      return std::nullopt;
    return QString::fromUtf8(buffer.data(), qsizetype(buffer.size()));
  });
}

std::optional<Branch> Branch::upstream() const {
  const std::optional<Reference> reference = this->reference();
  if (!reference) return std::nullopt;
  return m_repository->withLock([&]() -> std::optional<Branch> {
    LibGitHandle<git_reference> upstream;
    // A branch without a configured upstream is an answer, not a failure.
    if (!LibGitError::found(git_branch_upstream(out(upstream), reference->libgitObject().object())))
      return std::nullopt;
    if (!upstream) return std::nullopt;
    return branchOf(Reference(std::move(upstream), m_repository));
  });
}

std::optional<std::pair<size_t, size_t>> Branch::aheadBehind() const {
  return m_repository->withLock([this]() -> std::optional<std::pair<size_t, size_t>> {
    const std::optional<Branch> upstream = this->upstream();
    if (!upstream) return std::nullopt;
    const std::optional<Reference> local = reference();
    const std::optional<Reference> remote = upstream->reference();
    if (!local || !remote) return std::nullopt;
    return m_repository->unlockedAheadBehind(local->oid(), remote->oid());
  });
}

bool Branch::isHead() const {
  const std::optional<Reference> reference = this->reference();
  if (!reference) return false;
  return m_repository->withLock([&] { return git_branch_is_head(reference->libgitObject().object()) == 1; });
}

std::optional<Commit> Branch::commit() const {
  const std::optional<Reference> reference = this->reference();
  if (!reference) return std::nullopt;
  return reference->commit();
}

// --- Repository: branches -------------------------------------------------

std::optional<Branch> Repository::createBranch(const QString& name) const {
  return withLock([&]() -> std::optional<Branch> {
    std::optional<Commit> head;
    if (const std::optional<Reference> reference = headReference())
      head = tryLibGit([&] { return reference->peelToCommit(); });
    LibGitHandle<git_reference> created;
    LibGitError::check(git_branch_create(out(created), handle(), name.toUtf8().constData(),
                                         head ? head->libgitObject().object() : nullptr, /*force*/ 0));
    if (!created) return std::nullopt;
    return branchOf(Reference(std::move(created), repository()));
  });
}

QList<Branch> Repository::unlockedBranches(bool remote) const {
  QList<Branch> branches;
  LibGitHandle<git_branch_iterator> iterator;
  if (!LibGitError::succeeded(
          git_branch_iterator_new(out(iterator), handle(), remote ? GIT_BRANCH_REMOTE : GIT_BRANCH_LOCAL)))
    return branches;
  const std::shared_ptr<Repository> self = repository();
  for (;;) {
    LibGitHandle<git_reference> reference;
    git_branch_t type;
    if (git_branch_next(out(reference), &type, iterator.get()) != 0) break;
    branches.append(branchOf(Reference(std::move(reference), self)));
  }
  return branches;
}

Repository::BranchLists Repository::branchLists() const {
  return withLock([this] {
    BranchLists lists;
    LibGitHandle<git_branch_iterator> iterator;
    if (!LibGitError::succeeded(git_branch_iterator_new(out(iterator), handle(), GIT_BRANCH_ALL)))
      return lists;
    const std::shared_ptr<Repository> self = repository();
    for (;;) {
      LibGitHandle<git_reference> reference;
      git_branch_t type;
      if (git_branch_next(out(reference), &type, iterator.get()) != 0) break;
      Branch branch = branchOf(Reference(std::move(reference), self));
      if (type == GIT_BRANCH_LOCAL)
        lists.local.append(std::move(branch));
      else if (branch.shortName() != QLatin1String("HEAD"))
        lists.remote.append(std::move(branch));
    }
    git_error_clear();  // the iterator's end is no failure
    return lists;
  });
}

QList<Branch> Repository::localBranches() const {
  return withLock([this] { return unlockedBranches(false); });
}

QList<Branch> Repository::remoteBranchesExcludingHEAD() const {
  QList<Branch> branches = withLock([this] { return unlockedBranches(true); });
  branches.removeIf([](const Branch& branch) { return branch.shortName() == QLatin1String("HEAD"); });
  return branches;
}

}  // namespace vantry
