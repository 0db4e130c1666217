/*
 * Answers a diff view's questions about its subject by branching on the kind: title, file content,
 * equality and hash. The kind fixes what the payload holds, a commit for commit and stash, a
 * repository for the other three, and the std::get calls rely on that pairing, which the factory
 * functions set up.
 */
#include "GitCore/git/Changeset.h"

#include "GitCore/git/Blob.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeEntry.h"

#include <QCoreApplication>
#include <QHash>

namespace vantry {

std::optional<Commit> Changeset::commit() const {
  if (const Commit* commit = std::get_if<Commit>(&m_payload)) return *commit;
  return std::nullopt;
}

std::shared_ptr<Repository> Changeset::workingCopyRepository() const {
  if (const auto* repository = std::get_if<std::shared_ptr<Repository>>(&m_payload)) return *repository;
  return nullptr;
}

QString Changeset::title() const {
  switch (m_kind) {
    case Kind::localCombined:
      return QCoreApplication::translate("Changeset", "Workspace");
    case Kind::commit:
      return std::get<Commit>(m_payload).oid().shortRawValue();
    case Kind::stash:
      return QCoreApplication::translate("Changeset", "Stash");
    case Kind::unstaged:
      return QCoreApplication::translate("Changeset", "Unstaged Changes");
    case Kind::staged:
      return QCoreApplication::translate("Changeset", "Staged Changes");
  }
  // Reached only by a value outside the enumeration, as each kind returns above.
  return QString();
}

std::optional<Blob> Changeset::blob(const QString& path) const {
  // A LibGitError from the lookups below ends here as none, so a caller cannot tell a missing file
  // from a failed read.
  return tryLibGit([&]() -> std::optional<Blob> {
    if (m_kind == Kind::commit) {
      const Commit& commit = std::get<Commit>(m_payload);
      const Tree tree = commit.tree();
      const std::optional<TreeEntry> entry = commit.withLock([&] { return tree.entryAtPath(path); });
      if (!entry) return std::nullopt;
      return commit.withLock([&] { return entry->blob(); });
    }
    if (m_kind == Kind::localCombined) {
      const std::shared_ptr<Repository>& repository = std::get<std::shared_ptr<Repository>>(m_payload);
      return repository->withLock([&] { return repository->unlockedBlobFromWorkingTree(path); });
    }
    return std::nullopt;
  });
}

bool operator==(const Changeset& a, const Changeset& b) {
  // Past this check both payloads hold the same alternative, so testing a alone is enough to read
  // b.
  if (a.m_kind != b.m_kind) return false;
  if (a.isCommitOrStash()) return std::get<Commit>(a.m_payload) == std::get<Commit>(b.m_payload);
  // Compares URLs, not pointers, so two Repository objects for the same URL give equal changesets.
  return a.workingCopyRepository()->url() == b.workingCopyRepository()->url();
}

size_t qHash(const Changeset& changeset, size_t seed) {
  switch (changeset.kind()) {
    case Changeset::Kind::commit:
    case Changeset::Kind::stash:
      return qHash(changeset.commit()->oid().rawValue(), seed);
    case Changeset::Kind::localCombined:
      // The leading word keeps the three working-copy kinds of one repository apart, whose URL is
      // the same.
      return qHash(QStringLiteral("local combined") + changeset.workingCopyRepository()->url().toString(),
                   seed);
    case Changeset::Kind::unstaged:
      return qHash(QStringLiteral("unstaged") + changeset.workingCopyRepository()->url().toString(), seed);
    case Changeset::Kind::staged:
      return qHash(QStringLiteral("staged") + changeset.workingCopyRepository()->url().toString(), seed);
  }
  return seed;
}

}  // namespace vantry
