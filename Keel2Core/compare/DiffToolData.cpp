/*
 * Converts line ending kinds to their text and back, and supplies one shared attribute key.
 */
#include "Keel2Core/compare/DiffToolData.h"

namespace vantry {

QString rawValue(DiffToolData::Newline newline) {
  switch (newline) {
    case DiffToolData::Newline::lf:
      return QStringLiteral("\n");
    case DiffToolData::Newline::cr:
      return QStringLiteral("\r");
    case DiffToolData::Newline::crlf:
      return QStringLiteral("\r\n");
  }
  return {};
}

// Compares the whole string: "\r\n" gives crlf, while "\n\r" or an empty string gives none.
std::optional<DiffToolData::Newline> newlineFromRawValue(const QString& rawValue) {
  if (rawValue == u"\n") return DiffToolData::Newline::lf;
  if (rawValue == u"\r") return DiffToolData::Newline::cr;
  if (rawValue == u"\r\n") return DiffToolData::Newline::crlf;
  return std::nullopt;
}

platform::AttributeKey newlineTypeKey() {
  // Built on the first call, which C++ makes thread-safe, then copied out.
  static const platform::AttributeKey key(QStringLiteral("NewlineType"));
  return key;
}

}  // namespace vantry
