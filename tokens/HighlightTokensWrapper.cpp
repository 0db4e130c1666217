/*
 * Turns a result and its requester's id into the dictionary sent over the connection, and back.
 * The result stays coded throughout: archive() inserts it as it is, and fromArchive() checks only
 * the outer shape, so a malformed result shows up later, when reply() or unwrap() reads it.
 */
#include "tokens/HighlightTokensWrapper.h"

#include "tokens/HighlightResultCoding.h"

namespace vantry {

namespace {
const QByteArray kRequesterIdKey = QByteArrayLiteral("requesterId");
const QByteArray kXPCObjectKey = QByteArrayLiteral("xpcObject");
}  // namespace

HighlightTokensWrapper::HighlightTokensWrapper(QString requesterId, const HighlightResultWithID& result)
    : m_requesterId(std::move(requesterId)), m_xpcObject(HighlightResultCoding::encode(result)) {}

xpc::Object HighlightTokensWrapper::archive() const {
  xpc::Object archive = xpc::Object::createDictionary();
  archive.dictionarySetValue(kRequesterIdKey, xpc::Object::createString(m_requesterId));
  archive.dictionarySetValue(kXPCObjectKey, m_xpcObject);
  return archive;
}

std::optional<HighlightTokensWrapper> HighlightTokensWrapper::fromArchive(const xpc::Object& archive) {
  if (!archive.isDictionary()) return std::nullopt;
  std::optional<QString> requesterId = archive.dictionaryString(kRequesterIdKey);
  std::optional<xpc::Object> xpcObject = archive.dictionaryValue(kXPCObjectKey);
  // Testing for a dictionary here upholds the rule on m_xpcObject, as the private constructor
  // checks nothing.
  if (!requesterId || !xpcObject || !xpcObject->isDictionary()) return std::nullopt;
  return HighlightTokensWrapper(std::move(*requesterId), std::move(*xpcObject));
}

}  // namespace vantry
