#pragma once

#include "Utilities/Coding.h"

#include <QString>

#include <optional>

namespace vantry {

// The kind of one diff line; the raw value is libgit2's one-character line
// origin. The other origins libgit2 uses (file header, hunk header, binary)
// have no case.
enum class LineOrigin {
  context,              // " "
  addition,             // "+"
  deletion,             // "-"
  noEOFNewlineContext,  // "="
  addEOFNewLine,        // ">"
  deleteEOFNewLine,     // "<"
};

std::optional<LineOrigin> lineOriginFromRawValue(const QString& rawValue);
std::optional<LineOrigin> lineOriginFromCharacter(char origin);
QString rawValue(LineOrigin origin);
char originCharacter(LineOrigin origin);

// Every origin but the two context kinds.
inline bool isChange(LineOrigin origin) {
  return origin != LineOrigin::context && origin != LineOrigin::noEOFNewlineContext;
}
inline bool isAddition(LineOrigin origin) {
  return origin == LineOrigin::addition || origin == LineOrigin::addEOFNewLine;
}
inline bool isDeletion(LineOrigin origin) {
  return origin == LineOrigin::deletion || origin == LineOrigin::deleteEOFNewLine;
}
inline bool isEndOfFileMarker(LineOrigin origin) {
  return origin == LineOrigin::noEOFNewlineContext || origin == LineOrigin::addEOFNewLine ||
         origin == LineOrigin::deleteEOFNewLine;
}

// Serialised as its raw text; other texts fail to decode.
void encodeLineOrigin(LineOrigin origin, Encoder& encoder);
LineOrigin decodeLineOrigin(Decoder& decoder);

template <>
struct Coding<LineOrigin> {
  static void encode(const LineOrigin& origin, Encoder& encoder) { encodeLineOrigin(origin, encoder); }
  static LineOrigin decode(Decoder& decoder) { return decodeLineOrigin(decoder); }
};

}  // namespace vantry
