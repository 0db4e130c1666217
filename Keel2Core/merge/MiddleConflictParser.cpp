#include "Keel2Core/merge/MiddleConflictParser.h"

#include <algorithm>
#include <optional>

namespace vantry {

using Component = DeconstructedConflict::Component;

namespace {

// A marker is only one of exactly the markers' length: a longer run of the
// same character is text, so markers of another size are never taken for
// this file's.
bool endsMarker(const QString& text, qsizetype markerEnd, QChar markerCharacter) {
  return markerEnd >= text.size() || text.at(markerEnd) != markerCharacter;
}

// The first `marker` at a line start from `from`, of exactly its length,
// starting before `limit` (the end of the text when none).
std::optional<qsizetype> findMarkerLine(const QString& text, const QString& marker, qsizetype from,
                                        qsizetype limit = -1) {
  const QChar character = marker.at(0);
  // Searching a bounded view keeps a block's look-up from scanning the rest
  // of the file.
  const QStringView window = limit < 0
                                 ? QStringView(text)
                                 : QStringView(text).first(std::min(limit + marker.size() - 1, text.size()));
  for (qsizetype at = window.indexOf(marker, from); at >= 0; at = window.indexOf(marker, at + 1)) {
    if ((at == 0 || text.at(at - 1) == QLatin1Char('\n')) &&
        endsMarker(text, at + marker.size(), character)) {
      return at;
    }
  }
  return std::nullopt;
}

struct Block {
  TextSlice left;
  TextSlice right;
  qsizetype next = 0;  // after the end-marker line
};

std::optional<Block> readBlock(const QString& text, qsizetype markerEnd, const ConflictMarkers& markers) {
  const QChar lf = QLatin1Char('\n');
  const qsizetype startLineEnd = text.indexOf(lf, markerEnd);
  if (startLineEnd < 0) return std::nullopt;
  const qsizetype leftStart = startLineEnd + 1;
  // The divider line holds the divider alone.
  const QString dividerLine = markers.divider + lf;
  std::optional<qsizetype> divider;
  for (qsizetype at = text.indexOf(dividerLine, leftStart); at >= 0; at = text.indexOf(dividerLine, at + 1)) {
    if (at == 0 || text.at(at - 1) == lf) {
      divider = at;
      break;
    }
  }
  if (!divider) return std::nullopt;
  // The base section, when there is one, lies before the divider.
  const qsizetype leftEnd = findMarkerLine(text, markers.original, leftStart, *divider).value_or(*divider);
  const qsizetype rightStart = *divider + dividerLine.size();
  const std::optional<qsizetype> end = findMarkerLine(text, markers.end, rightStart);
  if (!end) return std::nullopt;
  const qsizetype endLineEnd = text.indexOf(lf, *end + markers.end.size());
  if (endLineEnd < 0) return std::nullopt;
  return Block{TextSlice(text, leftStart, leftEnd), TextSlice(text, rightStart, *end), endLineEnd + 1};
}

}  // namespace

void appendNonConflict(const TextSlice& slice, std::vector<Component>& components) {
  if (components.empty() || components.back().kind() != Component::Kind::nonConflict) {
    components.push_back(Component::nonConflict(slice));
    return;
  }
  QString joined = components.back().text().text();
  joined.append(slice.view());
  components.back() = Component::nonConflict(TextSlice(joined));
}

std::vector<Component> middleComponents(const QString& text, const ConflictMarkers& conflictMarkers) {
  std::vector<Component> components;
  const QString& start = conflictMarkers.start;
  if (start.isEmpty()) {
    if (!text.isEmpty()) components.push_back(Component::nonConflict(TextSlice(text)));
    return components;
  }
  qsizetype cursor = 0;
  while (cursor < text.size()) {
    const qsizetype found = text.indexOf(start, cursor);
    if (found < 0) {
      appendNonConflict(TextSlice(text, cursor, text.size()), components);
      break;
    }
    const qsizetype markerEnd = found + start.size();
    const bool atLineStart = found == 0 || text.at(found - 1) == QLatin1Char('\n');
    std::optional<Block> block;
    if (atLineStart && endsMarker(text, markerEnd, start.at(0)))
      block = readBlock(text, markerEnd, conflictMarkers);
    if (!block) {
      appendNonConflict(TextSlice(text, cursor, markerEnd), components);
      cursor = markerEnd;
      continue;
    }
    if (cursor < found) appendNonConflict(TextSlice(text, cursor, found), components);
    components.push_back(Component::middleConflict(block->left, block->right));
    cursor = block->next;
  }
  return components;
}

}  // namespace vantry
