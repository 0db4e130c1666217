/*
 * Converts git object ids between their binary form and 40-digit text. Text from a QString, a byte
 * view or a decoder ends up in fromHex, which checks length and digits before libgit2 parses it.
 * In the other direction, shortRawValue and encode both build on rawValue.
 */
#include "GitCore/git/OID.h"

#include "Utilities/Coding.h"

namespace vantry {

namespace {

bool isHexadecimal(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<OID> OID::fromUnsafeRawValue(const QString& text) {
  if (text.size() != GIT_OID_HEXSZ) return std::nullopt;
  // A character outside Latin 1 becomes '?', which is no digit.
  const QByteArray latin1 = text.toLatin1();
  return fromHex(std::string_view(latin1.constData(), size_t(latin1.size())));
}

std::optional<OID> OID::fromHex(std::string_view text) {
  if (text.size() != GIT_OID_HEXSZ) return std::nullopt;
  for (const char c : text) {
    if (!isHexadecimal(c)) return std::nullopt;
  }
  git_oid oid;
  if (git_oid_fromstrn(&oid, text.data(), text.size()) != 0) return std::nullopt;
  return OID(oid);
}

const OID& OID::zero() {
  // Built on the first call, which C++ makes thread-safe, and kept, so the returned reference
  // stays valid.
  static const OID zero = [] {
    git_oid oid;
    std::memset(&oid, 0, sizeof oid);
    return OID(oid);
  }();
  return zero;
}

QString OID::rawValue() const {
  // One byte more than the digits, for the NUL that git_oid_tostr writes.
  char text[GIT_OID_HEXSZ + 1];
  git_oid_tostr(text, sizeof text, &m_oid);
  return QString::fromLatin1(text, GIT_OID_HEXSZ);
}

QString OID::shortRawValue() const { return rawValue().left(7); }

// Copies the 20 raw bytes, so the result may outlive this id.
QByteArray OID::data() const { return QByteArray(reinterpret_cast<const char*>(m_oid.id), GIT_OID_RAWSZ); }

void OID::encode(Encoder& encoder) const { encoder.singleValueContainer()->encode(rawValue()); }

OID OID::decode(Decoder& decoder) {
  const std::unique_ptr<SingleValueDecodingContainer> container = decoder.singleValueContainer();
  const QString text = container->decode<QString>();
  // Upper-case digits are accepted too, but encode writes them back in lower case.
  if (std::optional<OID> oid = fromUnsafeRawValue(text)) return *oid;
  throw DecodingError::dataCorrupted(
      {container->codingPath(), QStringLiteral("Not an object id: %1").arg(text), nullptr});
}

}  // namespace vantry
