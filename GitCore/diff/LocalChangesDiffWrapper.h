#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/DiffResolverStatus.h"
#include "platform/xpc/Object.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantry {

// The diff of a working copy on its way from the working-copy diff service
// to the application. The deltas travel as one XPC array in the XPC value
// coder's form (written and read by CommitDiffDeltaCoding); the wrapper is
// encoded as one XPC dictionary under the keys
// "repositoryPath" (string), "status" (string: "visibleLines" or "full")
// and "xpcObject" (the array), and, for a part of an answer sent in parts,
// "answer" and "offset" (both unsigned 64-bit integers), and, for a request
// that failed, "failure" (DiffFailure's dictionary) with no deltas.
class LocalChangesDiffWrapper {
 public:
  // Where the deltas of a part go: the service's number for the answer, and
  // the index in the whole list of the part's first delta. The parts of an
  // answer are sent in order, each following the one before; all but the
  // last have status visibleLines, the last full.
  struct Part {
    std::uint64_t answer = 0;
    std::uint64_t offset = 0;
    friend bool operator==(const Part&, const Part&) = default;
  };

  // With `onThisThread` the deltas are encoded on the calling thread
  // alone (CommitDiffDeltaCoding::encodeOnThisThread).
  LocalChangesDiffWrapper(QString repositoryPath, DiffResolverStatus status, std::span<const Delta> diff,
                          std::optional<Part> part = std::nullopt, bool onThisThread = false);

  const QString& repositoryPath() const { return m_repositoryPath; }
  DiffResolverStatus status() const { return m_status; }
  // None for an answer sent whole.
  const std::optional<Part>& part() const { return m_part; }
  // The answer to a request that failed: no deltas, status full, sent whole.
  static LocalChangesDiffWrapper failed(QString repositoryPath, DiffFailure failure);
  // Why the request failed; none for an answer with deltas.
  const std::optional<DiffFailure>& failure() const { return m_failure; }
  const xpc::Object& xpcObject() const { return m_xpcObject; }

  // The deltas read back; throws the coder's DecodingError.
  std::vector<Delta> deltas() const;

  xpc::Object encode() const;
  // None when "repositoryPath" or "status" is missing or not a string, the
  // status is neither raw value exactly, "xpcObject" is missing or not an
  // array, or only one of "answer" and "offset" is there, or either is not
  // an unsigned integer, or a "failure" does not decode.
  static std::optional<LocalChangesDiffWrapper> decode(const xpc::Object& object);

 private:
  LocalChangesDiffWrapper(QString repositoryPath, DiffResolverStatus status, std::optional<Part> part,
                          xpc::Object xpcObject)
      : m_repositoryPath(std::move(repositoryPath)),
        m_status(status),
        m_part(part),
        m_xpcObject(std::move(xpcObject)) {}

  QString m_repositoryPath;
  DiffResolverStatus m_status;
  std::optional<Part> m_part;
  xpc::Object m_xpcObject;  // always an array
  std::optional<DiffFailure> m_failure;
};

}  // namespace vantry
