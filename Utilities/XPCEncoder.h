#pragma once

#include "Utilities/Coding.h"
#include "platform/xpc/Object.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// The coding path of one top-level encode or decode, shared by the nested
// encoders or decoders and containers it makes. The steps are the callers'
// keys (referred to, not copied) and positions, turned into keys only when
// someone asks for the path, which is mostly never.
class XPCCodingPath {
 public:
  explicit XPCCodingPath(CodingPath base) : m_base(std::move(base)) {}

  // `key` must stay alive until the matching `pop`.
  void push(const CodingKey& key) { m_steps.push_back({&key, 0}); }
  void pushPosition(qint64 index) { m_steps.push_back({nullptr, index}); }
  void pop() { m_steps.pop_back(); }
  CodingPath path() const;

 private:
  struct Step {
    const CodingKey* key;  // none for a position
    qint64 index;
  };
  CodingPath m_base;
  std::vector<Step> m_steps;
};

// Lists of values that are not primitives, which encoding may split into
// runs.
template <class T>
inline constexpr bool isXPCParallelList = false;
template <class E>
inline constexpr bool isXPCParallelList<std::vector<E>> = !isCodingPrimitive<E>;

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
// `encode` writes a value that fills its containers in nesting order (as
// values do) straight into the wire form, and answers an object whose
// containers stay in that form until read; a value that does otherwise is
// encoded again by an encoder of this class, which builds the object.
//
// Encoders are shared by their containers and must be made with
// std::make_shared; `encode` does that.
class XPCEncoder : public Encoder, public std::enable_shared_from_this<XPCEncoder> {
 public:
  enum class ContainerKind { keyed, unkeyed, singleValue, noContainer };

  // The object `value` produces when encoded at `codingPath`. Throws what
  // the value's encoding throws, and an invalid-value EncodingError when it
  // produced no object.
  //
  // A long list of values is encoded a run of elements at a time on the
  // parallel pool and joined, which gives the same bytes: an element's
  // encoding must therefore read only its own value, as encoding does.
  template <class T>
  static xpc::Object encode(const T& value, const CodingPath& codingPath = {}) {
    if constexpr (isXPCParallelList<T>) {
      if (value.size() >= 2 * kRunLength) {
        if (std::optional<xpc::Object> joined = encodeRuns(value)) return *std::move(joined);
      }
    }
    return encode(EncodableRef(value), codingPath);
  }
  static xpc::Object encode(const EncodableRef& value, CodingPath codingPath);
  // Encodes at the current end of `path`, which the new encoder shares.
  static xpc::Object encodeContinuing(const EncodableRef& value, std::shared_ptr<XPCCodingPath> path);

  explicit XPCEncoder(CodingPath codingPath);
  // Continues `path` as it is now.
  explicit XPCEncoder(std::shared_ptr<XPCCodingPath> path);

  CodingPath codingPath() const override { return m_codingPath->path(); }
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
  XPCCodingPath& sharedPath() { return *m_codingPath; }
  const std::shared_ptr<XPCCodingPath>& sharedPathHandle() const { return m_codingPath; }

 private:
  // Elements of a list encoded together, as one array.
  static constexpr std::size_t kRunLength = 256;

  template <class E>
  struct Run {
    const E* first;
    std::size_t count;
    void encode(Encoder& encoder) const {
      const auto container = encoder.unkeyedContainer();
      for (std::size_t i = 0; i < count; ++i) container->encode(first[i]);
    }
  };

  // The list as one array joined from runs encoded in parallel; none when
  // any run fails or is not in wire form, for the caller to encode the
  // list whole, which reports a failure with its full coding path.
  template <class E>
  static std::optional<xpc::Object> encodeRuns(const std::vector<E>& list) {
    std::vector<Run<E>> runs;
    for (std::size_t begin = 0; begin < list.size(); begin += kRunLength)
      runs.push_back({list.data() + begin, std::min(kRunLength, list.size() - begin)});
    std::vector<std::optional<xpc::Object>> encoded(runs.size());
    forEachRunInParallel(runs.size(), [&](std::size_t index) {
      try {
        encoded[index] = encode(EncodableRef(runs[index]), CodingPath());
      } catch (const std::exception&) {
        encoded[index].reset();
      }
    });
    return joinRuns(std::move(encoded));
  }
  static void forEachRunInParallel(std::size_t count, const std::function<void(std::size_t)>& body);
  static std::optional<xpc::Object> joinRuns(std::vector<std::optional<xpc::Object>> runs);

  std::shared_ptr<XPCCodingPath> m_codingPath;
  CodingUserInfo m_userInfo;
  std::optional<xpc::Object> m_topLevelContainer;
  ContainerKind m_containerKind = ContainerKind::noContainer;
};

}  // namespace vantry
