#include "GitCore/git/OID.h"

#include "Utilities/Coding.h"

namespace vantry {

namespace {

bool isHexadecimal(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

}  // namespace

std::optional<OID> OID::fromUnsafeRawValue(const QString& text) {
  if (text.size() != GIT_OID_HEXSZ) return std::nullopt;
  for (QChar c : text) {
    if (!isHexadecimal(c)) return std::nullopt;
  }
  git_oid oid;
  if (git_oid_fromstr(&oid, text.toLatin1().constData()) != 0) return std::nullopt;
  return OID(oid);
}

const OID& OID::zero() {
  static const OID zero = [] {
    git_oid oid;
    std::memset(&oid, 0, sizeof oid);
    return OID(oid);
  }();
  return zero;
}

QString OID::rawValue() const {
  char text[GIT_OID_HEXSZ + 1];
  git_oid_tostr(text, sizeof text, &m_oid);
  return QString::fromLatin1(text, GIT_OID_HEXSZ);
}

QString OID::shortRawValue() const { return rawValue().left(7); }

QByteArray OID::data() const { return QByteArray(reinterpret_cast<const char*>(m_oid.id), GIT_OID_RAWSZ); }

void OID::encode(Encoder& encoder) const { encoder.singleValueContainer()->encode(rawValue()); }

OID OID::decode(Decoder& decoder) {
  const std::unique_ptr<SingleValueDecodingContainer> container = decoder.singleValueContainer();
  const QString text = container->decode<QString>();
  if (std::optional<OID> oid = fromUnsafeRawValue(text)) return *oid;
  throw DecodingError::dataCorrupted(
      {container->codingPath(), QStringLiteral("Not an object id: %1").arg(text), nullptr});
}

}  // namespace vantry
