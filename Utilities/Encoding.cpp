/*
 * Builds encoding values, renders them as text, and writes them to and reads them from a keyed
 * container. The kind selects the result throughout, and the name is used only for attribute and
 * detected. Both directions of the coding take their keys from keyOf, so they cannot drift apart.
 */
#include "Utilities/Encoding.h"

#include "Utilities/Coding.h"

namespace vantry {

Encoding Encoding::utf8() { return Encoding(Kind::utf8, QString()); }

Encoding Encoding::attribute(QString name) { return Encoding(Kind::attribute, std::move(name)); }

Encoding Encoding::detected(QString name) { return Encoding(Kind::detected, std::move(name)); }

Encoding Encoding::unknown() { return Encoding(Kind::unknown, QString()); }

// Works on a copy, so the encoding it is called on keeps its own mark.
Encoding Encoding::withByteOrderMark(QByteArray mark) const {
  Encoding result = *this;
  result.m_byteOrderMark = std::move(mark);
  return result;
}

Encoding Encoding::withRoundTrips(bool roundTrips) const {
  Encoding result = *this;
  result.m_roundTrips = roundTrips;
  return result;
}

QString Encoding::description() const {
  switch (m_kind) {
    case Kind::attribute:
      return QStringLiteral("Attribute(") + m_name + QLatin1Char(')');
    case Kind::detected:
      return QStringLiteral("Detected(") + m_name + QLatin1Char(')');
    case Kind::unknown:
      return QStringLiteral("Unknown");
    case Kind::utf8:
      break;
  }
  return QStringLiteral("UTF-8");
}

QString Encoding::breadcrumbText() const {
  switch (m_kind) {
    case Kind::attribute:
      return QStringLiteral("attribute(\"") + m_name + QStringLiteral("\")");
    case Kind::detected:
      return QStringLiteral("detected(\"") + m_name + QStringLiteral("\")");
    case Kind::unknown:
      return QStringLiteral("unknown");
    case Kind::utf8:
      break;
  }
  return QStringLiteral("utf8");
}

namespace {

// These strings are the stored form: changing one makes values encoded earlier fail to decode.
const char* keyOf(Encoding::Kind kind) {
  switch (kind) {
    case Encoding::Kind::attribute:
      return "attribute";
    case Encoding::Kind::detected:
      return "detected";
    case Encoding::Kind::unknown:
      return "unknown";
    case Encoding::Kind::utf8:
      break;
  }
  return "utf8";
}

}  // namespace

void Encoding::encode(Encoder& encoder) const {
  auto container = encoder.container();
  // Made for each kind, since the key alone identifies utf8 and unknown. A detected "x" becomes
  // {"detected": {"_0": "x"}}.
  auto payload = container->nestedContainer(keyOf(m_kind));
  if (m_kind == Kind::attribute || m_kind == Kind::detected) payload->encode(m_name, "_0");
}

Encoding Encoding::decode(Decoder& decoder) {
  auto container = decoder.container();
  std::vector<Kind> kinds;
  for (const CodingKey& key : container->allKeys()) {
    for (Kind kind : {Kind::utf8, Kind::attribute, Kind::detected, Kind::unknown})
      if (key.stringValue == QLatin1String(keyOf(kind))) kinds.push_back(kind);
  }
  // Keys that match no kind were not collected, so they do not count: "utf8" beside a foreign key
  // still decodes, while no known key, or "utf8" beside "unknown", throws.
  if (kinds.size() != 1) {
    throw DecodingError::typeMismatch(
        QStringLiteral("Encoding"),
        {container->codingPath(), QStringLiteral("Invalid number of keys found, expected one."), nullptr});
  }
  const Kind kind = kinds.front();
  auto payload = container->nestedContainer(keyOf(kind));
  if (kind == Kind::utf8) return utf8();
  if (kind == Kind::unknown) return unknown();
  // The result has no byte-order mark and counts as round-tripping, whatever the encoded value
  // held.
  return Encoding(kind, payload->decode<QString>("_0"));
}

}  // namespace vantry
