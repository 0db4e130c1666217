#pragma once

#include "GitCore/diff/FileStatus.h"
#include "platform/xpc/Object.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// The working-copy statuses on their way from the file-status service to
// the application: one XPC array made by the XPC value coder, encoded as a
// dictionary holding it under "key".
class FileStatusWrapper {
 public:
  // Throws the coder's EncodingError.
  explicit FileStatusWrapper(const std::vector<FileStatus>& statuses);

  const xpc::Object& xpcObject() const { return m_xpcObject; }
  static QString xpcKey() { return QStringLiteral("key"); }

  // Throws the coder's DecodingError; the wrapper stays usable.
  std::vector<FileStatus> statuses() const;

  xpc::Object encode() const;
  // None unless "key" holds an array.
  static std::optional<FileStatusWrapper> decode(const xpc::Object& object);

 private:
  FileStatusWrapper() = default;
  xpc::Object m_xpcObject;
};

}  // namespace vantry
