#pragma once

#include "Utilities/Coding.h"
#include "platform/xpc/Object.h"

#include <memory>
#include <optional>

namespace vantry {

// The coding keys the XPC coder makes itself: positions of unkeyed
// containers and the key of super encoders and decoders.
struct XPCCodingKey {
  static CodingKey withStringValue(QString text) { return CodingKey(std::move(text)); }
  static CodingKey withIntValue(qint64 integer) { return CodingKey::fromInt(integer); }
  static CodingKey withIntValue(qint64 integer, QString text) { return CodingKey(integer, std::move(text)); }
  // Text "super", integer 0.
  static const CodingKey& super();
};

struct XPCEncodingHelpers {
  // The XPC string of the text's UTF-8 bytes, up to a NUL character.
  static xpc::Object encodeString(const QString& text);
};

// Turns a serialisable value into one raw XPC object. Keyed containers
// become dictionaries (entries under the key texts), unkeyed containers
// arrays, and a single value the object of that value; integers are int64
// or uint64 by signedness, floats are widened to double. Nested containers
// are linked into their parent when they are requested.
//
// Encoders are shared by their containers and must be made with
// std::make_shared; `encode` does that.
class XPCEncoder : public Encoder, public std::enable_shared_from_this<XPCEncoder> {
 public:
  enum class ContainerKind { keyed, unkeyed, singleValue, noContainer };

  // The object `value` produces when encoded at `codingPath`. Throws what
  // the value's encoding throws, and an invalid-value EncodingError when it
  // produced no object.
  template <class T>
  static xpc::Object encode(const T& value, const CodingPath& codingPath = {}) {
    return encode(EncodableRef(value), codingPath);
  }
  static xpc::Object encode(const EncodableRef& value, CodingPath codingPath);

  explicit XPCEncoder(CodingPath codingPath);

  CodingPath codingPath() const override { return m_codingPath; }
  const CodingUserInfo& userInfo() const override { return m_userInfo; }
  const std::optional<xpc::Object>& topLevelContainer() const { return m_topLevelContainer; }
  ContainerKind containerKind() const { return m_containerKind; }

  // Asking against the container kind already chosen (another kind, or a
  // second single-value container) is a programming error that stops the
  // program.
  std::unique_ptr<KeyedEncodingContainer> container() override;
  std::unique_ptr<UnkeyedEncodingContainer> unkeyedContainer() override;
  std::unique_ptr<SingleValueEncodingContainer> singleValueContainer() override;

  // The coding path the encoder's containers share; they add a key for the
  // length of each write.
  void pushKey(const CodingKey& key) { m_codingPath.push_back(key); }
  void popKey() { m_codingPath.pop_back(); }

 private:
  CodingPath m_codingPath;
  CodingUserInfo m_userInfo;
  std::optional<xpc::Object> m_topLevelContainer;
  ContainerKind m_containerKind = ContainerKind::noContainer;
};

}  // namespace vantry
