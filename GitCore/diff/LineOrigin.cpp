/*
 * Converts line origins to and from libgit2's origin characters, and stores them as one-character
 * strings. Encoding goes through rawValue and decoding through lineOriginFromRawValue, so the two
 * switches must stay mirror images for a stored origin to read back as itself.
 */
#include "GitCore/diff/LineOrigin.h"

#include "Utilities/Coding.h"

#include <git2.h>

namespace vantry {

// Other characters, such as those for file and hunk headers, give no value, and the caller decides
// what that means.
std::optional<LineOrigin> lineOriginFromCharacter(char origin) {
  switch (origin) {
    case GIT_DIFF_LINE_CONTEXT:
      return LineOrigin::context;
    case GIT_DIFF_LINE_ADDITION:
      return LineOrigin::addition;
    case GIT_DIFF_LINE_DELETION:
      return LineOrigin::deletion;
    case GIT_DIFF_LINE_CONTEXT_EOFNL:
      return LineOrigin::noEOFNewlineContext;
    case GIT_DIFF_LINE_ADD_EOFNL:
      return LineOrigin::addEOFNewLine;
    case GIT_DIFF_LINE_DEL_EOFNL:
      return LineOrigin::deleteEOFNewLine;
    default:
      return std::nullopt;
  }
}

std::optional<LineOrigin> lineOriginFromRawValue(const QString& rawValue) {
  // The range is checked before narrowing to char; otherwise U+0120 would be cut to 0x20, a space,
  // and pass as context.
  if (rawValue.size() != 1 || rawValue.at(0).unicode() > 0x7f) return std::nullopt;
  return lineOriginFromCharacter(char(rawValue.at(0).unicode()));
}

char originCharacter(LineOrigin origin) {
  switch (origin) {
    case LineOrigin::context:
      return GIT_DIFF_LINE_CONTEXT;
    case LineOrigin::addition:
      return GIT_DIFF_LINE_ADDITION;
    case LineOrigin::deletion:
      return GIT_DIFF_LINE_DELETION;
    case LineOrigin::noEOFNewlineContext:
      return GIT_DIFF_LINE_CONTEXT_EOFNL;
    case LineOrigin::addEOFNewLine:
      return GIT_DIFF_LINE_ADD_EOFNL;
    case LineOrigin::deleteEOFNewLine:
      return GIT_DIFF_LINE_DEL_EOFNL;
  }
  // Reached just for a value outside the enumerators.
  return GIT_DIFF_LINE_CONTEXT;
}

QString rawValue(LineOrigin origin) { return QString(QLatin1Char(originCharacter(origin))); }

void encodeLineOrigin(LineOrigin origin, Encoder& encoder) {
  encoder.singleValueContainer()->encode(rawValue(origin));
}

LineOrigin decodeLineOrigin(Decoder& decoder) {
  auto container = decoder.singleValueContainer();
  const QString text = container->decode<QString>();
  if (const auto origin = lineOriginFromRawValue(text)) return *origin;
  // An unknown string is an error here and does not fall back to context.
  throw DecodingError::dataCorrupted(
      {container->codingPath(),
       QStringLiteral("Cannot initialize LineOrigin from invalid String value ") + text,
       {}});
}

}  // namespace vantry
