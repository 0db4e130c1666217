#pragma once

#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffContext.h"

#include <QString>

#include <vector>

namespace vantry {

// A working-copy diff as its client publishes it, which lets an observer
// tell it from a commit's diff: the deltas in the answer's order, always the
// workspace context, and the repository path the answer carried (the
// client's own after an untruncation). Equal when the deltas (Delta
// equality), the context and the path are.
class LocalChangesDiffResult final : public DiffResult {
 public:
  LocalChangesDiffResult(std::vector<Delta> diff, QString repositoryPath)
      : m_diff(std::move(diff)), m_repositoryPath(std::move(repositoryPath)) {}

  const std::vector<Delta>& diff() const override { return m_diff; }
  DiffContext context() const override { return DiffContext::workspace; }
  const QString& repositoryPath() const { return m_repositoryPath; }

  friend bool operator==(const LocalChangesDiffResult& a, const LocalChangesDiffResult& b) {
    return a.m_diff == b.m_diff && a.m_repositoryPath == b.m_repositoryPath;
  }

 private:
  std::vector<Delta> m_diff;
  QString m_repositoryPath;
};

}  // namespace vantry
