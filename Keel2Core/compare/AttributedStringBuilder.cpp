#include "Keel2Core/compare/AttributedStringBuilder.h"

#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/LineFeeds.h"
#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>
#include <cstring>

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
  // The lines as lineRanges cuts them: one per LF (that line feed included)
  // and the empty one at the end.
  const size_t lineCount = size_t(countLineFeeds(m_contents)) + (endsWithLoneLineFeed ? 1 : 2);
  m_recordOfLine.assign(lineCount, -1);
  for (const auto& segments : segmentLists) addSimpleSegments(segments, lineCount);
  // Room for every line feed the text can gain (its last, one for each
  // placeholder, one after placeholders at its end), made once and exactly:
  // growing a large text moves it into room for up to twice its size, and
  // the pane would hold that room as long as it shows the text.
  const bool placeholdersAtEnd =
      std::any_of(m_anchors.cbegin(), m_anchors.cend(),
                  [lineCount](const auto& anchor) { return anchor.first == lineCount - 1; });
  const qsizetype added =
      (endsWithLoneLineFeed ? 0 : 1) + (placeholdersAtEnd ? 1 : 0) + qsizetype(m_anchors.size());
  m_contents.reserve(m_contents.size() + added);
  if (!endsWithLoneLineFeed) m_contents.append(u'\n');
  insertEmptySegmentPlaceholders(lineCount);
  consolidateSimpleSegments();
  mergeRemovalInsertionPairs();
  markUnsegmentedTextAsContext();
  consolidateContextSegments();
  assignSegmentIndexes();
}

void AttributedStringBuilder::addSimpleSegments(const std::vector<SimpleSegment>& segments,
                                                size_t lineCount) {
  const qsizetype n = qsizetype(lineCount);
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
    std::fill(m_recordOfLine.begin() + first, m_recordOfLine.begin() + std::max(first, end), record);
  }
  for (const SimpleSegment* segment : empties) {
    m_anchors.emplace_back(size_t(clamp(segment->lineNumberRange.location - 1)), segment->type);
  }
}

void AttributedStringBuilder::insertEmptySegmentPlaceholders(size_t lineCount) {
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
  // Pieces of text are first runs of lines (first line, line count), made
  // UTF-16 ranges by one walk through the text once all are known.
  for (size_t line = 0; line + 1 < lineCount; ++line) {
    addPlaceholders(line);
    const int record = m_recordOfLine[line];
    if (!m_pieces.empty() && !m_pieces.back().hasEmptyMark && m_pieces.back().record == record) {
      ++m_pieces.back().range.length;
    } else {
      m_pieces.push_back({{qsizetype(line), 1}, record, false});
    }
  }
  LineStartCursor lineStarts(m_contents);
  for (Piece& piece : m_pieces) {
    if (piece.hasEmptyMark) continue;
    const qsizetype start = lineStarts.start(piece.range.location);
    piece.range = {start, lineStarts.start(piece.range.end()) - start};
  }
  // Placeholders at the end of the text go before a line feed of their own.
  if (anchor != m_anchors.cend()) {
    addPlaceholders(lineCount - 1);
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
  // Where every piece goes in the finished text, and each block's run there.
  std::vector<qsizetype> destinations;
  std::vector<std::pair<qsizetype, platform::Attributes>> runs;  // starts
  runs.reserve(m_blocks.size());
  std::int64_t counter = 0;
  qsizetype length = 0;
  for (const Block& block : m_blocks) {
    const qsizetype start = length;
    for (const Piece& piece : block.pieces) {
      destinations.push_back(length);
      if (isPlaceholder(piece)) {
        length += placeholderText().size();
        continue;
      }
      Q_ASSERT(length >= piece.range.location);
      length += piece.range.length;
    }
    platform::Attributes attributes{{keel2SegmentKey(), Keel2Segment::make(counter++, block.record->type)}};
    if (block.hasEmptyMark) attributes.set(emptySegmentKey(), emptyReason);
    if (length > start) runs.emplace_back(start, std::move(attributes));
  }
  // The finished text is the working text with placeholder line feeds
  // between its pieces, so it grows where it is, last piece first, instead
  // of being copied: only placeholders are ever left out of blocks, so the
  // real pieces keep their order and each moves towards the end, if at all.
  if (length > m_contents.size()) m_contents.resize(length);
  QChar* units = m_contents.data();
  size_t index = destinations.size();
  for (auto block = m_blocks.crbegin(); block != m_blocks.crend(); ++block) {
    for (auto piece = block->pieces.crbegin(); piece != block->pieces.crend(); ++piece) {
      const qsizetype destination = destinations[--index];
      if (isPlaceholder(*piece)) {
        units[destination] = placeholderText().front();
      } else if (destination != piece->range.location) {
        std::memmove(static_cast<void*>(units + destination), units + piece->range.location,
                     size_t(piece->range.length) * sizeof(QChar));
      }
    }
  }
  m_contents.resize(length);
  m_result = AttributedString(m_contents, runs);
  m_blocks.clear();
  m_records.clear();
  m_contents.clear();
}

}  // namespace vantry
