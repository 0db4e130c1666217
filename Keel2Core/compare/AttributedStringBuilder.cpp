#include "Keel2Core/compare/AttributedStringBuilder.h"

#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::AttributeValue;
using platform::TextRange;

namespace {

const QString& placeholderText() {
  static const QString text = QStringLiteral("\n");
  return text;
}

}  // namespace

std::pair<std::vector<TextRange>, qsizetype> lineRanges(const QString& text) {
  std::vector<TextRange> ranges;
  ranges.reserve(size_t(text.count(u'\n')) + 2);
  qsizetype start = 0;
  for (qsizetype found = text.indexOf(u'\n'); found >= 0; found = text.indexOf(u'\n', start)) {
    ranges.push_back({start, found + 1 - start});
    start = found + 1;
  }
  if (start < text.size()) ranges.push_back({start, text.size() - start});
  ranges.push_back({text.size(), 0});
  return {std::move(ranges), text.size()};
}

AttributedStringBuilder::AttributedStringBuilder(QString contents,
                                                 const std::vector<std::vector<SimpleSegment>>& segmentLists)
    : m_contents(std::move(contents)) {
  // A last line feed that is the second half of a CR LF pair ends a line
  // that is a different character, so the text still gets its own.
  const bool endsWithLoneLineFeed =
      m_contents.endsWith(u'\n') && !(m_contents.size() >= 2 && m_contents[m_contents.size() - 2] == u'\r');
  if (!endsWithLoneLineFeed) m_contents.append(u'\n');
  const auto [lines, length] = lineRanges(m_contents);
  Q_UNUSED(length);
  m_recordOfLine.assign(lines.size(), -1);
  for (const auto& segments : segmentLists) addSimpleSegments(segments, lines);
  insertEmptySegmentPlaceholders(lines);
  consolidateSimpleSegments();
  mergeRemovalInsertionPairs();
  markUnsegmentedTextAsContext();
  consolidateContextSegments();
  assignSegmentIndexes();
}

void AttributedStringBuilder::addSimpleSegments(const std::vector<SimpleSegment>& segments,
                                                const std::vector<TextRange>& lines) {
  const qsizetype n = qsizetype(lines.size());
  const auto clamp = [n](qsizetype index) { return std::clamp<qsizetype>(index, 0, n - 1); };
  std::vector<const SimpleSegment*> empties;
  for (const SimpleSegment& segment : segments) {
    if (segment.isEmpty) {
      empties.push_back(&segment);
      continue;
    }
    if (segment.type == SegmentType::context) continue;
    const qsizetype first = clamp(segment.lineNumberRange.location - 1);
    const qsizetype end = clamp(segment.lineNumberRange.location + segment.lineNumberRange.length - 1);
    const int record = int(m_records.size());
    m_records.push_back({segment.type, false});
    for (qsizetype line = first; line < end; ++line) m_recordOfLine[size_t(line)] = record;
  }
  for (const SimpleSegment* segment : empties) {
    m_anchors.emplace_back(size_t(clamp(segment->lineNumberRange.location - 1)), segment->type);
  }
}

void AttributedStringBuilder::insertEmptySegmentPlaceholders(const std::vector<TextRange>& lines) {
  std::stable_sort(m_anchors.begin(), m_anchors.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto anchor = m_anchors.cbegin();
  // The placeholders anchored before `line`, in the order they came.
  const auto addPlaceholders = [this, &anchor](size_t line) {
    for (; anchor != m_anchors.cend() && anchor->first == line; ++anchor) {
      const int record = int(m_records.size());
      m_records.push_back({anchor->second, true});
      m_pieces.push_back({{0, 0}, record, true});
    }
  };
  for (size_t line = 0; line + 1 < lines.size(); ++line) {
    addPlaceholders(line);
    const int record = m_recordOfLine[line];
    if (!m_pieces.empty() && !m_pieces.back().hasEmptyMark && m_pieces.back().record == record &&
        m_pieces.back().range.end() == lines[line].location) {
      m_pieces.back().range.length += lines[line].length;
    } else {
      m_pieces.push_back({lines[line], record, false});
    }
  }
  // Placeholders at the end of the text go before a line feed of their own.
  if (anchor != m_anchors.cend()) {
    addPlaceholders(lines.size() - 1);
    m_pieces.push_back({{m_contents.size(), 1}, -1, false});
    m_contents.append(u'\n');
  }
}

void AttributedStringBuilder::consolidateSimpleSegments() {
  const auto runEnd = [this](size_t start) {
    size_t end = start + 1;
    while (end < m_pieces.size() && m_pieces[end].record == m_pieces[start].record) ++end;
    return end;
  };
  for (size_t start = 0; start < m_pieces.size();) {
    size_t end = runEnd(start);
    const int recordNumber = m_pieces[start].record;
    Block block;
    block.pieces.assign(m_pieces.begin() + qsizetype(start), m_pieces.begin() + qsizetype(end));
    if (recordNumber < 0) {
      m_blocks.push_back(std::move(block));
      start = end;
      continue;
    }
    const Record record = m_records[size_t(recordNumber)];
    bool absorbed = false;
    while (end < m_pieces.size()) {
      const int next = m_pieces[end].record;
      if (next < 0 || m_records[size_t(next)].type != record.type ||
          m_records[size_t(next)].isEmpty != record.isEmpty) {
        break;
      }
      const size_t nextEnd = runEnd(end);
      if (!record.isEmpty)
        block.pieces.insert(block.pieces.end(), m_pieces.begin() + qsizetype(end),
                            m_pieces.begin() + qsizetype(nextEnd));
      absorbed = true;
      end = nextEnd;
    }
    block.record = record;
    if (absorbed) {
      // The pieces are rewritten, keeping no mark; placeholders become one line.
      if (record.isEmpty) block.pieces.resize(1);
      for (Piece& piece : block.pieces) piece.hasEmptyMark = false;
    } else {
      block.hasEmptyMark = block.pieces.front().hasEmptyMark;
    }
    m_blocks.push_back(std::move(block));
    start = end;
  }
  m_pieces.clear();
}

void AttributedStringBuilder::mergeRemovalInsertionPairs() {
  std::vector<Block> merged;
  merged.reserve(m_blocks.size());
  for (size_t index = 0; index < m_blocks.size();) {
    Block& block = m_blocks[index];
    if (!block.record || block.record->type != SegmentType::removal || index + 1 >= m_blocks.size()) {
      merged.push_back(std::move(block));
      ++index;
      continue;
    }
    Block& next = m_blocks[index + 1];
    if (next.record && next.record->type == SegmentType::insertion) {
      const bool removalEmpty = block.record->isEmpty;
      const bool insertionEmpty = next.record->isEmpty;
      if (removalEmpty != insertionEmpty) {
        Block pair;
        pair.pieces = std::move(insertionEmpty ? block.pieces : next.pieces);
        for (Piece& piece : pair.pieces) piece.hasEmptyMark = false;
        pair.record = Record{SegmentType::modification, insertionEmpty};
        merged.push_back(std::move(pair));
        index += 2;
      } else {
        merged.push_back(std::move(block));
        ++index;
      }
    } else {
      merged.push_back(std::move(block));
      merged.push_back(std::move(next));
      index += 2;
    }
  }
  m_blocks = std::move(merged);
}

void AttributedStringBuilder::markUnsegmentedTextAsContext() {
  for (Block& block : m_blocks) {
    if (!block.record) block.record = Record{SegmentType::context, false};
  }
}

void AttributedStringBuilder::consolidateContextSegments() {
  std::vector<Block> consolidated;
  consolidated.reserve(m_blocks.size());
  for (size_t index = 0; index < m_blocks.size();) {
    Block& block = m_blocks[index];
    if (block.record->type != SegmentType::context) {
      consolidated.push_back(std::move(block));
      ++index;
      continue;
    }
    bool isEmpty = block.record->isEmpty;
    Block joined;
    if (isEmpty) {
      joined.pieces.push_back(block.pieces.front());
    } else {
      joined.pieces = std::move(block.pieces);
    }
    size_t next = index + 1;
    for (; next < m_blocks.size() && m_blocks[next].record->type == SegmentType::context; ++next) {
      const Block& following = m_blocks[next];
      if (!following.record->isEmpty) {
        joined.pieces.insert(joined.pieces.end(), following.pieces.begin(), following.pieces.end());
      }
      isEmpty = isEmpty && following.record->isEmpty;
    }
    for (Piece& piece : joined.pieces) piece.hasEmptyMark = false;
    joined.record = Record{SegmentType::context, isEmpty};
    consolidated.push_back(std::move(joined));
    index = next;
  }
  m_blocks = std::move(consolidated);
}

void AttributedStringBuilder::assignSegmentIndexes() {
  const AttributeValue emptyReason = AttributeValue::make(QStringLiteral("empty segment"));
  const auto isPlaceholder = [this](const Piece& piece) {
    return piece.record >= 0 && m_records[size_t(piece.record)].isEmpty && piece.range.isEmpty();
  };
  // Without placeholders the pieces usually cover the working text in order,
  // and the text is then the working text itself rather than a copy of it.
  qsizetype covered = 0;
  for (const Block& block : m_blocks) {
    for (const Piece& piece : block.pieces) {
      if (covered < 0 || isPlaceholder(piece) || piece.range.location != covered) {
        covered = -1;
        break;
      }
      covered = piece.range.end();
    }
  }
  const bool coversInOrder = covered == m_contents.size();
  QString text;
  if (!coversInOrder) text.reserve(m_contents.size() + qsizetype(m_blocks.size()));
  std::vector<std::pair<TextRange, platform::Attributes>> runs;
  runs.reserve(m_blocks.size());
  std::int64_t counter = 0;
  qsizetype length = 0;
  for (const Block& block : m_blocks) {
    const qsizetype start = length;
    for (const Piece& piece : block.pieces) {
      if (coversInOrder) {
        length += piece.range.length;
        continue;
      }
      if (isPlaceholder(piece)) {
        text += placeholderText();
      } else {
        text += QStringView(m_contents).mid(piece.range.location, piece.range.length);
      }
      length = text.size();
    }
    platform::Attributes attributes{{keel2SegmentKey(), Keel2Segment::make(counter++, block.record->type)}};
    if (block.hasEmptyMark) attributes.set(emptySegmentKey(), emptyReason);
    runs.push_back({{start, length - start}, std::move(attributes)});
  }
  m_result = AttributedString(coversInOrder ? m_contents : text);
  for (const auto& [range, attributes] : runs) {
    if (!range.isEmpty()) m_result.setAttributes(attributes, range);
  }
  m_blocks.clear();
  m_records.clear();
  m_contents.clear();
}

}  // namespace vantry
