#pragma once

#include "Utilities/Encoding.h"

#include <memory>
#include <utility>

namespace vantry {

// Anything whose bytes have an encoding (a blob, a buffer read elsewhere),
// asked when a working-tree file's encoding is looked for.
class EncodingDetectable {
 public:
  virtual ~EncodingDetectable() = default;
  virtual Encoding encoding() const = 0;
};

// Adapts a value with an `encoding()` member, such as a Blob.
template <class T>
class EncodingDetectableValue final : public EncodingDetectable {
 public:
  explicit EncodingDetectableValue(T value) : m_value(std::move(value)) {}
  Encoding encoding() const override { return m_value.encoding(); }

 private:
  T m_value;
};

template <class T>
std::shared_ptr<const EncodingDetectable> makeEncodingDetectable(T value) {
  return std::make_shared<EncodingDetectableValue<T>>(std::move(value));
}

}  // namespace vantry
