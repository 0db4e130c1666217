#pragma once

#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"

#include <QString>

#include <functional>
#include <memory>

namespace vantry::test {

// A repository in the middle of a conflicted merge: `base` is committed on
// main, `theirs` on branch "side" from it, `ours` on main, and then "side"
// is merged into main. Each step edits the working tree; the fixture stages
// and commits.
struct ConflictRepo {
  using Step = std::function<void(GitRepo&)>;

  GitRepo repo;
  std::shared_ptr<Repository> repository;

  ConflictRepo(const Step& base, const Step& ours, const Step& theirs) {
    base(repo);
    repo.commitAll(QStringLiteral("base"));
    repo.git(
        {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});
    theirs(repo);
    repo.commitAll(QStringLiteral("theirs"));
    repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    ours(repo);
    repo.commitAll(QStringLiteral("ours"));
    int exitCode = 0;
    repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("side")}, &exitCode);
    repository = Repository::make(repo.url(), false);
  }

  // No entries also for a path the index does not hold at all.
  ConflictEntries conflict(const QString& path) const {
    const std::optional<Index> index = repository->index();
    try {
      const std::optional<ConflictEntries> entries = index ? index->conflictEntries(path) : std::nullopt;
      return entries.value_or(ConflictEntries{});
    } catch (const LibGitError&) {
      return ConflictEntries{};
    }
  }

  static Step write(const QString& path, const QString& contents) {
    return [=](GitRepo& repo) { repo.writeFile(path, contents); };
  }
  static Step remove(const QString& path) {
    return [=](GitRepo& repo) { repo.git({QStringLiteral("rm"), QStringLiteral("-q"), path}); };
  }
  static Step nothing() {
    return [](GitRepo&) {};
  }
};

}  // namespace vantry::test
