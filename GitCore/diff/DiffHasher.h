#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vantry {

// The hash behind the diff records' hashing and behind the digest text of
// patches assembled from callbacks. It is FNV-1a over 64 bits: fixed, so
// that a digest made in one process matches the same digest made in
// another (the services and the application compare them).
class DiffHasher {
 public:
  void feedBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      m_state ^= bytes[i];
      m_state *= kPrime;
    }
  }
  void feed(std::int64_t value) { feedBytes(&value, sizeof value); }
  void feed(std::uint8_t value) { feedBytes(&value, sizeof value); }
  void feed(bool value) { feed(std::uint8_t(value ? 1 : 0)); }
  void feed(double value) {
    // Equal doubles hash alike: 0.0 and -0.0 compare equal.
    if (value == 0.0) value = 0.0;
    feedBytes(&value, sizeof value);
  }
  // The UTF-16 units with their count, so that "ab"+"c" and "a"+"bc" differ.
  void feed(const QString& text) {
    feed(std::int64_t(text.size()));
    feedBytes(text.constData(), std::size_t(text.size()) * sizeof(QChar));
  }

  std::int64_t finalize() const { return static_cast<std::int64_t>(m_state); }

 private:
  static constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
  static constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t m_state = kOffsetBasis;
};

}  // namespace vantry
