#include "Keel2Core/merge/ConflictSegments.h"

#include "GitCore/diff/GraphemeIndex.h"
#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/Restitch.h"
#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

using SegmentPointer = std::shared_ptr<const Keel2Segment>;

// A grapheme cluster id is the code point for a lone LF; a CR LF pair has an
// id of its own, so it never counts as a line feed here.
constexpr char32_t kLineFeed = U'\n';

// Whether the last cluster is a lone LF, read from the last code units: a
// line feed is a cluster of its own unless a carriage return comes before
// it, so no clusters need finding in the whole text.
bool endsWithLineFeed(QStringView text) { return text.endsWith(u'\n') && !text.endsWith(u"\r\n"); }

// `text` as its characters, with a line feed appended when its last
// character is not one.
GraphemeText lineCharacters(const QString& text) {
  if (endsWithLineFeed(text)) return GraphemeText(text);
  return GraphemeText(text + u'\n');
}

// Half-open, in characters (grapheme clusters) of the middle text.
struct CharacterRange {
  qsizetype start = 0;
  qsizetype end = 0;

  bool isEmpty() const { return end == start; }
};

struct Piece {
  SegmentType type;
  std::optional<CharacterRange> range;  // none: the pair's middle text was not found
};

struct InsertionPoint {
  qsizetype leftLocation;   // UTF-16, in the left copy
  qsizetype rightLocation;  // UTF-16, in the right copy
};

struct EmptyMiddleLine {
  SegmentPointer segment;
  qsizetype position;  // in characters of the middle text
};

std::vector<SegmentAndRange> runsOf(const AttributedString& text) {
  return segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{});
}

// The text of a run; a run that splits a surrogate pair is read as its code
// units, which then match nothing in the middle.
QString runText(const AttributedString& text, TextRange range) {
  if (std::optional<QString> whole = text.substring(range)) return *whole;
  return text.string().mid(range.location, range.length);
}

// Places the middle text against the paired runs of the two sides.
class MiddleFitting {
 public:
  MiddleFitting(const QString& middle, AttributedString& left, AttributedString& right)
      : m_middleText(middle),
        m_middle(middle),
        m_offsets(multiUnitCharacterIndex(middle)),
        m_left(left),
        m_right(right),
        m_leftRuns(runsOf(left)),
        m_rightRuns(runsOf(right)) {}

  bool hasRuns() const { return !m_leftRuns.empty() || !m_rightRuns.empty(); }

  // Every run should have its partner; a side with fewer runs gets
  // placeholder lines at its end so that the pairs, and with them the
  // pieces and the runs of the copies, stay one to one.
  void padShorterSide() {
    pad(m_left, m_leftRuns, m_rightRuns.size());
    pad(m_right, m_rightRuns, m_leftRuns.size());
    m_pairCount = m_leftRuns.size();
  }

  void fitPairs() {
    for (size_t i = 0; i < m_pairCount; ++i) fitPair(i);
  }

  void insertGapLines() {
    for (auto point = m_insertionPoints.rbegin(); point != m_insertionPoints.rend(); ++point) {
      const AttributedString gap =
          makePlaceholderLine(Keel2Segment::make(std::int64_t(m_pairCount), SegmentType::unmatched),
                              QStringLiteral("new empty unmatched segment"));
      m_left.insert(gap, point->leftLocation);
      m_right.insert(gap, point->rightLocation);
    }
    if (!m_insertionPoints.empty()) rereadRuns();
  }

  void addTrailingText() {
    if (m_pieces.empty() || !m_pieces.back().range) return;
    const qsizetype lastEnd = m_pieces.back().range->end;
    // A lone line feed left over is trailing text as well: left without a
    // piece it would belong to no run and vanish from the merged text.
    if (lastEnd >= m_middle.size()) return;
    const AttributedString trailing =
        makePlaceholderLine(Keel2Segment::make(std::int64_t(m_leftRuns.size()), SegmentType::unmatched),
                            QStringLiteral("trailing empty unmatched segment"));
    m_left.append(trailing);
    m_right.append(trailing);
    rereadRuns();
    m_pieces.push_back({SegmentType::unmatched, CharacterRange{lastEnd, m_middle.size()}});
  }

  void completeRanges();
  AttributedString segmentedMiddle();

 private:
  static void pad(AttributedString& side, std::vector<SegmentAndRange>& runs, size_t count) {
    if (runs.size() >= count) return;
    for (size_t i = runs.size(); i < count; ++i) {
      side.append(makePlaceholderLine(Keel2Segment::make(std::int64_t(i), SegmentType::unmatched),
                                      QStringLiteral("missing partner segment")));
    }
    runs = runsOf(side);
  }

  void rereadRuns() {
    m_leftRuns = runsOf(m_left);
    m_rightRuns = runsOf(m_right);
  }

  void fitPair(size_t i);
  void fitContext(size_t i, const GraphemeText& leftText);
  void fitChange(size_t i, const GraphemeText& leftText);

  bool middleStartsWith(const GraphemeText& text) const {
    const auto& middle = m_middle.ids();
    const auto& wanted = text.ids();
    if (m_cursor + text.size() > m_middle.size()) return false;
    return std::equal(wanted.begin(), wanted.end(), middle.begin() + m_cursor);
  }

  // A piece over `length` characters from the cursor, which moves to its end.
  void addPieceAtCursor(SegmentType type, qsizetype length) {
    m_pieces.push_back({type, CharacterRange{m_cursor, m_cursor + length}});
    m_cursor += length;
  }

  void setSideSegments(size_t j, const SegmentPointer& segment);
  // Without an index every character is one code unit.
  qsizetype utf16Offset(qsizetype position) const {
    return m_offsets ? m_offsets->utf16Offset(position)
                     : std::clamp<qsizetype>(position, 0, m_middleText.size());
  }
  TextRange utf16Range(CharacterRange range) const {
    return {utf16Offset(range.start), utf16Offset(range.end) - utf16Offset(range.start)};
  }

  const QString& m_middleText;
  GraphemeText m_middle;
  // None when character and code unit counts agree: the index would hold
  // an offset for every code unit of a text that needs none.
  std::optional<GraphemeIndex> m_offsets;
  AttributedString& m_left;
  AttributedString& m_right;
  std::vector<SegmentAndRange> m_leftRuns;
  std::vector<SegmentAndRange> m_rightRuns;
  size_t m_pairCount = 0;

  qsizetype m_cursor = 0;  // characters of the middle text; only moves forward
  std::vector<Piece> m_pieces;
  std::vector<InsertionPoint> m_insertionPoints;
  std::vector<EmptyMiddleLine> m_emptyMiddleLines;
};

void MiddleFitting::fitPair(size_t i) {
  const SegmentPointer& leftSegment = m_leftRuns[i].first;
  const SegmentPointer& rightSegment = m_rightRuns[i].first;
  // A conflict pair's middle is sought nowhere: it becomes part of the
  // unmatched stretch around it, so that its runs still get a piece.
  if (leftSegment->isConflict()) {
    m_pieces.push_back({SegmentType::unmatched, std::nullopt});
    return;
  }
  const GraphemeText leftText = lineCharacters(runText(m_left, m_leftRuns[i].second));
  if (leftSegment->type() == SegmentType::context) {
    fitContext(i, leftText);
  } else if (rightSegment->isConflict()) {
    m_pieces.push_back({SegmentType::unmatched, std::nullopt});
  } else {
    fitChange(i, leftText);
  }
}

void MiddleFitting::fitContext(size_t i, const GraphemeText& leftText) {
  const auto& middle = m_middle.ids();
  const auto found =
      std::search(middle.begin() + m_cursor, middle.end(), leftText.ids().begin(), leftText.ids().end());
  if (found == middle.end()) {
    m_pieces.push_back({SegmentType::unmatched, std::nullopt});
    return;
  }
  const qsizetype start = qsizetype(found - middle.begin());
  if (start > m_cursor) {
    // Context found inside a line is no context of this pair.
    if (m_middle.id(start - 1) != kLineFeed) {
      m_pieces.push_back({SegmentType::unmatched, std::nullopt});
      return;
    }
    if (m_pieces.empty() || m_pieces.back().type != SegmentType::unmatched) {
      m_insertionPoints.push_back({m_leftRuns[i].second.location, m_rightRuns[i].second.location});
      addPieceAtCursor(SegmentType::unmatched, start - m_cursor);
    } else {
      m_cursor = start;
    }
  }
  addPieceAtCursor(SegmentType::context, leftText.size());
}

void MiddleFitting::fitChange(size_t i, const GraphemeText& leftText) {
  const bool leftEmpty = isEmptySegmentAt(m_left, m_leftRuns[i].second.location);
  const bool rightEmpty = isEmptySegmentAt(m_right, m_rightRuns[i].second.location);
  if (!leftEmpty && middleStartsWith(leftText)) {
    addPieceAtCursor(rightEmpty ? SegmentType::insertion : SegmentType::modification, leftText.size());
    return;
  }
  if (rightEmpty) {
    m_pieces.push_back({SegmentType::removal, CharacterRange{m_cursor, m_cursor}});
    return;
  }
  const GraphemeText rightText = lineCharacters(runText(m_right, m_rightRuns[i].second));
  if (middleStartsWith(rightText)) {
    addPieceAtCursor(leftEmpty ? SegmentType::insertion : SegmentType::modification, rightText.size());
  } else if (leftEmpty) {
    m_pieces.push_back({SegmentType::removal, CharacterRange{m_cursor, m_cursor}});
  } else {
    m_pieces.push_back({SegmentType::unmatched, std::nullopt});
  }
}

// Gives every piece a range, so that the pieces cover the middle text from
// its start without holes: a piece whose text was not found takes the text
// between its neighbours, and the neighbours that border such text, or text
// skipped before a context, become unmatched.
void MiddleFitting::completeRanges() {
  for (size_t j = 0; j < m_pieces.size(); ++j) {
    if (!m_pieces[j].range) {
      const qsizetype previousEnd = j > 0 ? m_pieces[j - 1].range->end : 0;
      size_t next = j + 1;
      while (next < m_pieces.size() && !m_pieces[next].range) ++next;
      qsizetype nextStart = m_middle.size();
      if (next == m_pieces.size()) {
        next = m_pieces.size() - 1;
      } else {
        nextStart = m_pieces[next].range->start;
      }
      if (j > 0) m_pieces[j - 1].type = SegmentType::unmatched;
      m_pieces[next].type = SegmentType::unmatched;
      m_pieces[j].range =
          next <= j + 1 ? CharacterRange{previousEnd, nextStart} : CharacterRange{previousEnd, previousEnd};
      continue;
    }
    for (size_t i = j; i-- > 0;) {
      Piece& earlier = m_pieces[i];
      const Piece& later = m_pieces[i + 1];
      if (!earlier.range || !later.range || earlier.range->end == later.range->start) break;
      earlier.range->end = later.range->start;
      earlier.type = SegmentType::unmatched;
    }
  }
}

void MiddleFitting::setSideSegments(size_t j, const SegmentPointer& segment) {
  m_left.addAttribute(keel2SegmentKey(), segment, m_leftRuns[j].second);
  m_right.addAttribute(keel2SegmentKey(), segment, m_rightRuns[j].second);
}

AttributedString MiddleFitting::segmentedMiddle() {
  AttributedString middle(m_middleText);
  // Consecutive unmatched pieces share one segment, so that each such
  // stretch is one run in every text.
  SegmentPointer pending = Keel2Segment::make(-1, SegmentType::unmatched);
  for (size_t j = 0; j < m_pieces.size(); ++j) {
    const Piece& piece = m_pieces[j];
    const bool unmatched = piece.type == SegmentType::unmatched;
    if (unmatched) {
      setSideSegments(j, pending);
    } else {
      pending = Keel2Segment::make(pending->index() - 1, SegmentType::unmatched);
    }
    if (!piece.range) continue;
    if (piece.range->isEmpty()) {
      m_emptyMiddleLines.push_back(
          {unmatched ? pending : Keel2Segment::make(-1, piece.type), piece.range->start});
    } else {
      middle.addAttribute(keel2SegmentKey(),
                          unmatched ? pending : Keel2Segment::make(std::int64_t(j), piece.type),
                          utf16Range(*piece.range));
    }
  }
  // From the back, so that the offsets still to come stay valid and lines at
  // one position keep their order.
  for (auto line = m_emptyMiddleLines.rbegin(); line != m_emptyMiddleLines.rend(); ++line) {
    middle.insert(makePlaceholderLine(line->segment, QStringLiteral("empty middle segment")),
                  utf16Offset(line->position));
  }
  return middle;
}

// Every run of the middle ends with a line feed afterwards.
void endRunsWithLineFeeds(AttributedString& middle) {
  const std::vector<SegmentAndRange> runs = runsOf(middle);
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const std::optional<QString> text = middle.substring(run->second);
    if (!text) continue;
    if (endsWithLineFeed(*text)) continue;
    middle.insert(AttributedString(QStringLiteral("\n")), run->second.end());
    middle.addAttribute(keel2SegmentKey(), run->first, {run->second.location, run->second.length + 1});
  }
}

std::shared_ptr<AttributedString> shared(AttributedString text) {
  return std::make_shared<AttributedString>(std::move(text));
}

}  // namespace

AttributedStringTriple buildConflictSegments(const QString& middleText, const AttributedString& left,
                                             const AttributedString& right) {
  QString text = middleText;
  if (!text.isEmpty() && !endsWithLineFeed(text)) text += u'\n';
  AttributedString leftCopy(left);
  AttributedString rightCopy(right);
  MiddleFitting fitting(text, leftCopy, rightCopy);
  if (!fitting.hasRuns()) {
    return {shared(std::move(leftCopy)), shared(AttributedString(text)), shared(std::move(rightCopy))};
  }
  fitting.padShorterSide();
  fitting.fitPairs();
  fitting.insertGapLines();
  fitting.addTrailingText();
  fitting.completeRanges();
  AttributedString middle = fitting.segmentedMiddle();
  // An unmatched stretch joins placeholder lines with real text; only real
  // text is kept where a run holds both.
  restitchSegments(middle, SegmentType::unmatched);
  restitchSegments(leftCopy, SegmentType::unmatched);
  restitchSegments(rightCopy, SegmentType::unmatched);
  endRunsWithLineFeeds(middle);
  return {shared(std::move(leftCopy)), shared(std::move(middle)), shared(std::move(rightCopy))};
}

}  // namespace vantry
