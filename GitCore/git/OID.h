#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <git2.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

namespace vantry {

class Encoder;
class Decoder;

// A git object id: 20 bytes, written as 40 lower-case hexadecimal digits.
class OID {
 public:
  explicit OID(const git_oid& oid) : m_oid(oid) {}

  // An id from 40 hexadecimal digits of either case; none for any other text.
  static std::optional<OID> fromUnsafeRawValue(const QString& text);
  static std::optional<OID> fromRawValue(const QString& text) { return fromUnsafeRawValue(text); }
  static std::optional<OID> parseHex(const QString& text) { return fromUnsafeRawValue(text); }
  // The same for the digits as bytes.
  static std::optional<OID> fromHex(std::string_view text);

  // The id of 20 zero bytes.
  static const OID& zero();

  const git_oid& oid() const { return m_oid; }
  // Borrowed pointer for libgit2 calls; lives as long as this value.
  const git_oid* get() const { return &m_oid; }

  QString rawValue() const;
  // The first 7 characters of rawValue().
  QString shortRawValue() const;
  QByteArray data() const;

  // Serialised as one text value, rawValue(); text that is no id fails to
  // decode as corrupted data.
  void encode(Encoder& encoder) const;
  static OID decode(Decoder& decoder);

  // Equal ids have equal texts and equal bytes alike; the bytes are compared.
  friend bool operator==(const OID& a, const OID& b) { return git_oid_equal(&a.m_oid, &b.m_oid) != 0; }
  friend bool operator<(const OID& a, const OID& b) { return git_oid_cmp(&a.m_oid, &b.m_oid) < 0; }

 private:
  git_oid m_oid;
};

inline size_t qHash(const OID& oid, size_t seed = 0) { return qHashBits(oid.oid().id, GIT_OID_RAWSZ, seed); }

}  // namespace vantry

template <>
struct std::hash<vantry::OID> {
  size_t operator()(const vantry::OID& oid) const noexcept {
    size_t value;
    std::memcpy(&value, oid.oid().id, sizeof value);
    return value;
  }
};
