#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffContext.h"
#include "GitCore/diff/DiffFailure.h"

#include <QString>
#include <QUuid>

#include <vector>

namespace vantry {

// What a view receives for a diff: its deltas and the context.
class DiffResult {
 public:
  virtual ~DiffResult() = default;
  virtual const std::vector<Delta>& diff() const = 0;
  virtual DiffContext context() const = 0;
};

// A commit's diff, with the commit's id.
class CommitDiffResult : public DiffResult {
 public:
  virtual const QString& commitSHA() const = 0;
};

// The application's record of an arrived commit diff, or of why it could
// not be made (then with no deltas). Equal when id, deltas (Delta equality,
// truncation included), context, requester and failure are.
class InternalCommitDiffResult final : public CommitDiffResult {
 public:
  InternalCommitDiffResult(QString commitSHA, std::vector<Delta> diff, DiffContext context, QUuid requesterID,
                           std::optional<DiffFailure> failure = std::nullopt)
      : m_commitSHA(std::move(commitSHA)),
        m_diff(std::move(diff)),
        m_context(context),
        m_requesterID(requesterID),
        m_failure(std::move(failure)) {}

  const QString& commitSHA() const override { return m_commitSHA; }
  const std::vector<Delta>& diff() const override { return m_diff; }
  DiffContext context() const override { return m_context; }
  const QUuid& requesterID() const { return m_requesterID; }
  // Why the diff could not be made; none for a diff.
  const std::optional<DiffFailure>& failure() const { return m_failure; }

  friend bool operator==(const InternalCommitDiffResult& a, const InternalCommitDiffResult& b) {
    return a.m_commitSHA == b.m_commitSHA && a.m_diff == b.m_diff && a.m_context == b.m_context &&
           a.m_requesterID == b.m_requesterID && a.m_failure == b.m_failure;
  }

 private:
  QString m_commitSHA;
  std::vector<Delta> m_diff;
  DiffContext m_context;
  QUuid m_requesterID;
  std::optional<DiffFailure> m_failure;
};

}  // namespace vantry
