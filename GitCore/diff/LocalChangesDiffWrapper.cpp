/*
 * Packs a working-copy diff, or the reason it failed, into an XPC dictionary and reads it back.
 * The deltas are encoded once, on construction, and from then on are held only as an XPC array.
 * Decoding checks the envelope but not the deltas themselves, so bad elements show up only when
 * the deltas are asked for.
 */
#include "GitCore/diff/LocalChangesDiffWrapper.h"

#include "GitCore/diff/CommitDiffDeltaCoding.h"
#include "Utilities/XPCDecoder.h"

namespace vantry {

namespace {
const QByteArray kRepositoryPathKey = QByteArrayLiteral("repositoryPath");
const QByteArray kStatusKey = QByteArrayLiteral("status");
const QByteArray kXPCObjectKey = QByteArrayLiteral("xpcObject");
const QByteArray kAnswerKey = QByteArrayLiteral("answer");
const QByteArray kOffsetKey = QByteArrayLiteral("offset");
const QByteArray kFailureKey = QByteArrayLiteral("failure");
}  // namespace

LocalChangesDiffWrapper::LocalChangesDiffWrapper(QString repositoryPath, DiffResolverStatus status,
                                                 std::span<const Delta> diff, std::optional<Part> part,
                                                 bool onThisThread)
    : m_repositoryPath(std::move(repositoryPath)),
      m_status(status),
      m_part(part),
      m_xpcObject(onThisThread ? CommitDiffDeltaCoding::encodeOnThisThread(diff)
                               : CommitDiffDeltaCoding::encode(diff)) {}

LocalChangesDiffWrapper LocalChangesDiffWrapper::failed(QString repositoryPath, DiffFailure failure) {
  // Status full without a part makes a failure a complete answer, with no further parts to wait
  // for.
  LocalChangesDiffWrapper wrapper(std::move(repositoryPath), DiffResolverStatus::full, std::nullopt,
                                  CommitDiffDeltaCoding::encode({}));
  wrapper.m_failure = std::move(failure);
  return wrapper;
}

// Each call decodes the array anew, so a caller that needs the deltas repeatedly should keep the
// result.
std::vector<Delta> LocalChangesDiffWrapper::deltas() const {
  // When this decoder gives no result, the general one reads the same array, and its error is what
  // reaches the caller.
  if (std::optional<std::vector<Delta>> read = CommitDiffDeltaCoding::decode(m_xpcObject))
    return *std::move(read);
  return XPCDecoder::decode<std::vector<Delta>>(m_xpcObject);
}

xpc::Object LocalChangesDiffWrapper::encode() const {
  xpc::Object object = xpc::Object::createDictionary();
  object.dictionarySetValue(kRepositoryPathKey, xpc::Object::createString(m_repositoryPath));
  object.dictionarySetValue(kStatusKey, xpc::Object::createString(rawValue(m_status)));
  object.dictionarySetValue(kXPCObjectKey, m_xpcObject);
  if (m_part) {
    object.dictionarySetValue(kAnswerKey, xpc::Object::createUInt64(m_part->answer));
    object.dictionarySetValue(kOffsetKey, xpc::Object::createUInt64(m_part->offset));
  }
  if (m_failure) object.dictionarySetValue(kFailureKey, m_failure->encode());
  return object;
}

std::optional<LocalChangesDiffWrapper> LocalChangesDiffWrapper::decode(const xpc::Object& object) {
  if (!object.isDictionary()) return std::nullopt;
  std::optional<QString> repositoryPath = object.dictionaryString(kRepositoryPathKey);
  const std::optional<QString> statusText = object.dictionaryString(kStatusKey);
  std::optional<xpc::Object> deltas = object.dictionaryValue(kXPCObjectKey);
  // Refusing anything but an array here keeps the rule that m_xpcObject is always one.
  if (!repositoryPath || !statusText || !deltas || !deltas->isArray()) return std::nullopt;
  const std::optional<DiffResolverStatus> status = diffResolverStatusFromRawValue(*statusText);
  if (!status) return std::nullopt;
  std::optional<Part> part;
  // Looks for the keys whatever their type, so a mistyped value is refused, not taken for an
  // answer sent whole. Answer 7 with offset 40 gives Part{7, 40}; answer 7 alone gives none.
  if (object.dictionaryValue(kAnswerKey) || object.dictionaryValue(kOffsetKey)) {
    const std::optional<std::uint64_t> answer = object.dictionaryUInt64(kAnswerKey);
    const std::optional<std::uint64_t> offset = object.dictionaryUInt64(kOffsetKey);
    if (!answer || !offset) return std::nullopt;
    part = Part{*answer, *offset};
  }
  LocalChangesDiffWrapper wrapper(std::move(*repositoryPath), *status, part, std::move(*deltas));
  if (const std::optional<xpc::Object> failure = object.dictionaryValue(kFailureKey)) {
    wrapper.m_failure = DiffFailure::decode(*failure);
    // An undecodable failure rejects the whole message; otherwise a failed request would pass for
    // a diff without changes.
    if (!wrapper.m_failure) return std::nullopt;
  }
  return wrapper;
}

}  // namespace vantry
