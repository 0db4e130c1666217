/*
 * Converts statuses to an XPC array once, at construction, and back to values on each call of
 * statuses(), so the array can be passed on without being decoded.
 */
#include "GitCore/diff/FileStatusWrapper.h"

#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"

namespace vantry {

FileStatusWrapper::FileStatusWrapper(const std::vector<FileStatus>& statuses)
    : m_xpcObject(XPCEncoder::encode(statuses)) {}

std::vector<FileStatus> FileStatusWrapper::statuses() const {
  return XPCDecoder::decode<std::vector<FileStatus>>(m_xpcObject);
}

xpc::Object FileStatusWrapper::encode() const {
  xpc::Object object = xpc::Object::createDictionary();
  object.dictionarySetValue(xpcKey(), m_xpcObject);
  return object;
}

// Checks the outer shape alone; the elements are first decoded in statuses(), which may still
// throw.
std::optional<FileStatusWrapper> FileStatusWrapper::decode(const xpc::Object& object) {
  if (!object.isDictionary()) return std::nullopt;
  const auto array = object.dictionaryValue(xpcKey());
  if (!array || !array->isArray()) return std::nullopt;
  FileStatusWrapper wrapper;
  wrapper.m_xpcObject = *array;
  return wrapper;
}

}  // namespace vantry
