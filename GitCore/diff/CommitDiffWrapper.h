#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/DiffResolverStatus.h"
#include "platform/xpc/Object.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantry {

// The deltas of one commit (or stash) on their way from the commit-diff
// service to the application. The deltas travel as one XPC array in the
// XPC value coder's form (written and read by CommitDiffDeltaCoding); the
// wrapper itself is encoded as one XPC dictionary
// under the keys "sha", "requesterID", "isStash", "diffContext",
// "populatedLineCount", "status" and "xpcObject", and, for a request that
// failed, "failure" (DiffFailure's dictionary) with no deltas.
//
// Equal when sha and stash flag are; nothing else is compared.
class CommitDiffWrapper {
 public:
  CommitDiffWrapper(QString sha, QUuid requesterID, bool isStash, QString context,
                    const std::vector<Delta>& diff, std::int64_t populatedLineCount,
                    DiffResolverStatus status);
  // The answer to a request that failed: no deltas, status full.
  static CommitDiffWrapper failed(QString sha, QUuid requesterID, bool isStash, QString context,
                                  DiffFailure failure);

  const QString& sha() const { return m_sha; }
  const QUuid& requesterID() const { return m_requesterID; }
  bool isStash() const { return m_isStash; }
  // A DiffContext raw value, not validated here.
  const QString& diffContext() const { return m_diffContext; }
  std::int64_t populatedLineCount() const { return m_populatedLineCount; }
  DiffResolverStatus status() const { return m_status; }
  const xpc::Object& xpcObject() const { return m_xpcObject; }
  // Why the request failed; none for an answer with deltas.
  const std::optional<DiffFailure>& failure() const { return m_failure; }

  // The deltas read back; throws the coder's DecodingError.
  std::vector<Delta> deltas() const;

  xpc::Object encode() const;
  // None when a key is missing or malformed: "sha", "requesterID" (a UUID
  // text), "diffContext", "status" (exactly "visibleLines" or "full") and
  // "xpcObject" (an array) are required; "isStash" and "populatedLineCount"
  // read as false and 0 when absent; a "failure" that does not decode makes
  // the whole none.
  static std::optional<CommitDiffWrapper> decode(const xpc::Object& object);

  friend bool operator==(const CommitDiffWrapper& a, const CommitDiffWrapper& b) {
    return a.m_sha == b.m_sha && a.m_isStash == b.m_isStash;
  }

 private:
  CommitDiffWrapper() = default;

  QString m_sha;
  QUuid m_requesterID;
  bool m_isStash = false;
  QString m_diffContext;
  std::int64_t m_populatedLineCount = 0;
  DiffResolverStatus m_status = DiffResolverStatus::full;
  xpc::Object m_xpcObject;
  std::optional<DiffFailure> m_failure;
};

}  // namespace vantry
