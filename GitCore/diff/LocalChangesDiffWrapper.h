#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffResolverStatus.h"
#include "platform/xpc/Object.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// The diff of a working copy on its way from the working-copy diff service
// to the application. The deltas travel as one XPC array in the XPC value
// coder's form (written and read by CommitDiffDeltaCoding); the wrapper is
// encoded as one XPC dictionary under the keys
// "repositoryPath" (string), "status" (string: "visibleLines" or "full")
// and "xpcObject" (the array).
class LocalChangesDiffWrapper {
 public:
  LocalChangesDiffWrapper(QString repositoryPath, DiffResolverStatus status, const std::vector<Delta>& diff);

  const QString& repositoryPath() const { return m_repositoryPath; }
  DiffResolverStatus status() const { return m_status; }
  const xpc::Object& xpcObject() const { return m_xpcObject; }

  // The deltas read back; throws the coder's DecodingError.
  std::vector<Delta> deltas() const;

  xpc::Object encode() const;
  // None when "repositoryPath" or "status" is missing or not a string, the
  // status is neither raw value exactly, or "xpcObject" is missing or not
  // an array.
  static std::optional<LocalChangesDiffWrapper> decode(const xpc::Object& object);

 private:
  LocalChangesDiffWrapper(QString repositoryPath, DiffResolverStatus status, xpc::Object xpcObject)
      : m_repositoryPath(std::move(repositoryPath)), m_status(status), m_xpcObject(std::move(xpcObject)) {}

  QString m_repositoryPath;
  DiffResolverStatus m_status;
  xpc::Object m_xpcObject;  // always an array
};

}  // namespace vantry
