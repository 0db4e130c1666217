#pragma once

#include "GitCore/git/Repository.h"
#include "GitCore/history/CommitIterator.h"
#include "tests/GitCore/GitFixture.h"

#include <QHash>
#include <QStringList>

#include <memory>

namespace vantry::test {

// A repository whose commits are made with exact parent lists through
// "git commit-tree", named by the test.
class HistoryRepo {
 public:
  HistoryRepo() {
    const QString base =
        repo.commitFile(QStringLiteral("base.txt"), QStringLiteral("base"), QStringLiteral("base"));
    tree = repo.git({QStringLiteral("rev-parse"), base + QStringLiteral("^{tree}")});
  }

  // A commit named `name` with the named parents, first parent first.
  QString commit(const QString& name, const QStringList& parents = {}) {
    QStringList arguments{QStringLiteral("commit-tree"), tree, QStringLiteral("-m"), name};
    for (const QString& parent : parents) arguments << QStringLiteral("-p") << shas.value(parent);
    const QString sha = repo.git(arguments);
    shas.insert(name, sha);
    names.insert(sha, name);
    return sha;
  }

  std::shared_ptr<Repository> open() { return Repository::make(repo.url(), false); }

  GitRepo repo;
  QString tree;
  QHash<QString, QString> shas;   // name to SHA
  QHash<QString, QString> names;  // SHA to name
};

// Hands out given commits in the given order.
class ListedCommits final : public CommitIterator {
 public:
  ListedCommits(const std::shared_ptr<Repository>& repository, const QStringList& shas) {
    for (const QString& sha : shas) m_commits.append(*repository->commit(*OID::fromUnsafeRawValue(sha)));
  }
  std::optional<Commit> next() override {
    if (m_next >= m_commits.size()) return std::nullopt;
    return m_commits[m_next++];
  }

 private:
  QList<Commit> m_commits;
  qsizetype m_next = 0;
};

}  // namespace vantry::test
