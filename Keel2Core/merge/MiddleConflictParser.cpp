#include "Keel2Core/merge/MiddleConflictParser.h"

#include <functional>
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

bool atLineStart(const QString& text, qsizetype at) {
  return at == 0 || text.at(at - 1) == QLatin1Char('\n');
}

// The first match at or after a position, remembered. Every block read
// searches forward from a later position than the one before, and the first
// match from p is also the first from any later position up to that match
// (no match from p: none from any later position). So each stretch of the
// text is searched once for each kind of line, and a text of incomplete
// blocks costs linear time, not the number of blocks times its length.
class ForwardSearch {
 public:
  using Find = std::function<qsizetype(qsizetype)>;  // -1: no match
  explicit ForwardSearch(Find find) : m_find(std::move(find)) {}

  std::optional<qsizetype> from(qsizetype position) {
    if (!m_searched || position < m_from || (m_match >= 0 && position > m_match)) {
      m_from = position;
      m_match = m_find(position);
      m_searched = true;
    }
    return m_match >= 0 ? std::optional<qsizetype>(m_match) : std::nullopt;
  }

 private:
  Find m_find;
  bool m_searched = false;
  qsizetype m_from = 0;
  qsizetype m_match = -1;
};

// The first line from `from` that begins with `marker` and holds it alone
// (`wholeLine`: nothing but a line feed after it) or followed by a label.
ForwardSearch markerLineSearch(const QString& text, const QString& marker, bool wholeLine) {
  return ForwardSearch([&text, marker, wholeLine](qsizetype from) -> qsizetype {
    const QString needle = wholeLine ? marker + QLatin1Char('\n') : marker;
    for (qsizetype at = text.indexOf(needle, from); at >= 0; at = text.indexOf(needle, at + 1)) {
      if (atLineStart(text, at) && (wholeLine || endsMarker(text, at + marker.size(), marker.at(0))))
        return at;
    }
    return -1;
  });
}

ForwardSearch lineFeedSearch(const QString& text) {
  return ForwardSearch([&text](qsizetype from) { return text.indexOf(QLatin1Char('\n'), from); });
}

struct Block {
  TextSlice left;
  TextSlice right;
  qsizetype next = 0;  // after the end-marker line
};

// Reads the blocks of one text; its searches keep their answers from block
// to block.
class BlockReader {
 public:
  BlockReader(const QString& text, const ConflictMarkers& markers)
      : m_text(text),
        m_dividerLineSize(markers.divider.size() + 1),
        m_endSize(markers.end.size()),
        m_startLineEnd(lineFeedSearch(text)),
        m_endLineEnd(lineFeedSearch(text)),
        m_original(markerLineSearch(text, markers.original, false)),
        m_divider(markerLineSearch(text, markers.divider, true)),
        m_end(markerLineSearch(text, markers.end, false)) {}

  // The block whose start marker ends at `markerEnd`; none when incomplete.
  std::optional<Block> read(qsizetype markerEnd) {
    const std::optional<qsizetype> startLineEnd = m_startLineEnd.from(markerEnd);
    if (!startLineEnd) return std::nullopt;
    const qsizetype leftStart = *startLineEnd + 1;
    const std::optional<qsizetype> divider = m_divider.from(leftStart);
    if (!divider) return std::nullopt;
    // The base section, when there is one, lies before the divider.
    const std::optional<qsizetype> original = m_original.from(leftStart);
    const qsizetype leftEnd = original && *original < *divider ? *original : *divider;
    const qsizetype rightStart = *divider + m_dividerLineSize;
    const std::optional<qsizetype> end = m_end.from(rightStart);
    if (!end) return std::nullopt;
    const std::optional<qsizetype> endLineEnd = m_endLineEnd.from(*end + m_endSize);
    if (!endLineEnd) return std::nullopt;
    return Block{TextSlice(m_text, leftStart, leftEnd), TextSlice(m_text, rightStart, *end), *endLineEnd + 1};
  }

 private:
  const QString& m_text;
  qsizetype m_dividerLineSize;
  qsizetype m_endSize;
  // Start-marker lines and end-marker lines each move forward on their own.
  ForwardSearch m_startLineEnd;
  ForwardSearch m_endLineEnd;
  ForwardSearch m_original;
  ForwardSearch m_divider;
  ForwardSearch m_end;
};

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
  BlockReader blocks(text, conflictMarkers);
  // The text between two blocks is one stretch of the middle text, however
  // many marker-like pieces it was read in: it is kept as one slice, never
  // copied piece by piece.
  qsizetype textStart = 0;
  const auto appendText = [&](qsizetype textEnd) {
    if (textStart < textEnd) appendNonConflict(TextSlice(text, textStart, textEnd), components);
  };
  qsizetype cursor = 0;
  while (cursor < text.size()) {
    const qsizetype found = text.indexOf(start, cursor);
    if (found < 0) break;
    const qsizetype markerEnd = found + start.size();
    std::optional<Block> block;
    if (atLineStart(text, found) && endsMarker(text, markerEnd, start.at(0))) block = blocks.read(markerEnd);
    if (!block) {
      cursor = markerEnd;
      continue;
    }
    appendText(found);
    components.push_back(Component::middleConflict(block->left, block->right));
    cursor = textStart = block->next;
  }
  appendText(text.size());
  return components;
}

}  // namespace vantry
