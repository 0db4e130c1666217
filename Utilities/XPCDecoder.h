#pragma once

#include "Utilities/Coding.h"
#include "Utilities/XPCEncoder.h"
#include "platform/xpc/Object.h"

#include <memory>
#include <optional>

namespace vantry {

// Reads a serialisable value back from the raw XPC object that XPCEncoder
// made. Every read checks the XPC type and fails with a DecodingError when it
// does not match; there are no conversions between XPC types. An integer
// that does not fit the requested width is a type mismatch.
//
// Decoders are shared by their containers and must be made with
// std::make_shared; `decode` does that. The objects are read in place.
class XPCDecoder : public Decoder, public std::enable_shared_from_this<XPCDecoder> {
 public:
  template <class T>
  static T decode(const xpc::Object& message) {
    const std::shared_ptr<Decoder> decoder = makeDecoder(message);
    return decodeValue<T>(*decoder);
  }
  // The decoder of `message`. A message received and not yet read is read
  // in place from the bytes it came in, not built into objects first.
  static std::shared_ptr<Decoder> makeDecoder(const xpc::Object& message);

  XPCDecoder(xpc::Object underlyingMessage, CodingPath codingPath);
  // Continues `path` as it is now.
  XPCDecoder(xpc::Object underlyingMessage, std::shared_ptr<XPCCodingPath> path);

  const xpc::Object& underlyingMessage() const { return m_underlyingMessage; }
  CodingPath codingPath() const override { return m_codingPath->path(); }
  const CodingUserInfo& userInfo() const override { return m_userInfo; }

  // Any number of containers, of any kinds, over the same object.
  std::unique_ptr<KeyedDecodingContainer> container() override;
  std::unique_ptr<UnkeyedDecodingContainer> unkeyedContainer() override;
  std::unique_ptr<SingleValueDecodingContainer> singleValueContainer() override;

  // The coding path the containers share; they add a key for the length of
  // each read.
  XPCCodingPath& sharedPath() { return *m_codingPath; }
  const std::shared_ptr<XPCCodingPath>& sharedPathHandle() const { return m_codingPath; }

 private:
  xpc::Object m_underlyingMessage;
  std::shared_ptr<XPCCodingPath> m_codingPath;
  CodingUserInfo m_userInfo;
};

}  // namespace vantry
