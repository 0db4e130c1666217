/*
 * Carries one answer about a commit's diff between processes, as an XPC dictionary that encode()
 * writes and decode() reads. The deltas are encoded at construction and turned back into objects
 * only by deltas(), so a receiver can reject a stale answer without the cost of decoding them.
 */
#include "GitCore/diff/CommitDiffWrapper.h"

#include "GitCore/diff/CommitDiffDeltaCoding.h"
#include "Utilities/XPCDecoder.h"

namespace vantry {

CommitDiffWrapper::CommitDiffWrapper(QString sha, QUuid requesterID, bool isStash, QString context,
                                     const std::vector<Delta>& diff, std::int64_t populatedLineCount,
                                     DiffResolverStatus status)
    : m_sha(std::move(sha)),
      m_requesterID(requesterID),
      m_isStash(isStash),
      m_diffContext(std::move(context)),
      m_populatedLineCount(populatedLineCount),
      m_status(status),
      m_xpcObject(CommitDiffDeltaCoding::encode(diff)) {}

CommitDiffWrapper CommitDiffWrapper::failed(QString sha, QUuid requesterID, bool isStash, QString context,
                                            DiffFailure failure) {
  // The empty delta list is still encoded, because decode() requires the array even beside a
  // failure. Status full marks that nothing more follows.
  CommitDiffWrapper wrapper(std::move(sha), requesterID, isStash, std::move(context), {}, 0,
                            DiffResolverStatus::full);
  wrapper.m_failure = std::move(failure);
  return wrapper;
}

std::vector<Delta> CommitDiffWrapper::deltas() const {
  // Tries the counterpart of the constructor's encoding first, and the general decoder only when
  // that yields nothing. Exceptions pass to the caller; handleDiff turns them into a failure.
  if (std::optional<std::vector<Delta>> read = CommitDiffDeltaCoding::decode(m_xpcObject))
    return *std::move(read);
  return XPCDecoder::decode<std::vector<Delta>>(m_xpcObject);
}

xpc::Object CommitDiffWrapper::encode() const {
  xpc::Object object = xpc::Object::createDictionary();
  object.dictionarySetValue(QByteArrayLiteral("sha"), xpc::Object::createString(m_sha));
  object.dictionarySetValue(
      QByteArrayLiteral("requesterID"),
      xpc::Object::createString(m_requesterID.toString(QUuid::WithoutBraces).toUpper()));
  object.dictionarySetBool(QByteArrayLiteral("isStash"), m_isStash);
  object.dictionarySetValue(QByteArrayLiteral("diffContext"), xpc::Object::createString(m_diffContext));
  object.dictionarySetValue(QByteArrayLiteral("populatedLineCount"),
                            xpc::Object::createInt64(m_populatedLineCount));
  object.dictionarySetValue(QByteArrayLiteral("status"), xpc::Object::createString(rawValue(m_status)));
  object.dictionarySetValue(QByteArrayLiteral("xpcObject"), m_xpcObject);
  // Written only when set, since decode() takes the key's presence as the sign of a failure.
  if (m_failure) object.dictionarySetValue(QByteArrayLiteral("failure"), m_failure->encode());
  return object;
}

std::optional<CommitDiffWrapper> CommitDiffWrapper::decode(const xpc::Object& object) {
  if (!object.isDictionary()) return std::nullopt;
  const auto sha = object.dictionaryString(QByteArrayLiteral("sha"));
  const auto requester = object.dictionaryString(QByteArrayLiteral("requesterID"));
  const auto context = object.dictionaryString(QByteArrayLiteral("diffContext"));
  const auto statusText = object.dictionaryString(QByteArrayLiteral("status"));
  const auto deltas = object.dictionaryValue(QByteArrayLiteral("xpcObject"));
  // Only the array type is checked here; a malformed element shows up later, in deltas().
  if (!sha || !requester || !context || !statusText || !deltas || !deltas->isArray()) return std::nullopt;
  const QUuid requesterID = QUuid::fromString(*requester);
  const auto status = diffResolverStatusFromRawValue(*statusText);
  // QUuid::fromString returns the null id for malformed text, so this one test rejects both bad
  // text and a null requester.
  if (requesterID.isNull() || !status) return std::nullopt;
  CommitDiffWrapper wrapper;
  wrapper.m_sha = *sha;
  wrapper.m_requesterID = requesterID;
  const auto isStash = object.dictionaryValue(QByteArrayLiteral("isStash"));
  // A missing flag reads as false and a missing line count as 0; neither rejects the answer.
  wrapper.m_isStash = isStash && isStash->boolValue();
  const auto lines = object.dictionaryValue(QByteArrayLiteral("populatedLineCount"));
  wrapper.m_populatedLineCount = lines ? lines->int64Value() : 0;
  wrapper.m_diffContext = *context;
  wrapper.m_status = *status;
  wrapper.m_xpcObject = *deltas;
  if (const auto failure = object.dictionaryValue(QByteArrayLiteral("failure"))) {
    wrapper.m_failure = DiffFailure::decode(*failure);
    // An unreadable failure rejects the whole answer. Without it, the empty list and full status
    // that failed() writes would pass for a complete diff with no changes, and handleDiff would
    // cache it.
    if (!wrapper.m_failure) return std::nullopt;
  }
  return wrapper;
}

}  // namespace vantry
