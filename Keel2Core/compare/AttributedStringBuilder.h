#pragma once

#include "Keel2Core/compare/SimpleSegment.h"
#include "platform/AttributedString.h"

#include <QString>

#include <utility>
#include <vector>

namespace vantry {

// The UTF-16 ranges of the lines of `text`, each with its LF, followed by one
// empty range at the text's length, and that length. Lines are cut at LF
// only, as the line delta counts them.
std::pair<std::vector<platform::TextRange>, qsizetype> lineRanges(const QString& text);

// Turns one side of a comparison and its simple segments into the text that
// a pane shows: every character carries a Keel2Segment numbered 0, 1, 2, ...
// along the text; lines only the other side has are placeholder lines marked
// `emptySegment` "empty segment"; a removal next to the other side's
// insertion becomes one modification. Used once: construction does the work.
//
// The passes keep their records in a side table of pieces rather than in
// attributes, so the finished text carries only its final attributes.
class AttributedStringBuilder {
 public:
  // `segmentLists` must fit `contents`: every location at least 1 and every
  // line it names inside the text, as the segments of the same text's line
  // delta are. Segments that do not fit are cut to the text.
  AttributedStringBuilder(QString contents, const std::vector<std::vector<SimpleSegment>>& segmentLists);

  const platform::AttributedString& result() const { return m_result; }

  // A record that the passes share between the stretches of one segment.
  struct Record {
    SegmentType type = SegmentType::context;
    bool isEmpty = false;
  };

 private:
  // A stretch of the working text: characters of the side's text or one
  // placeholder line feed, and the record (by number) that it belongs to.
  struct Piece {
    platform::TextRange range;  // in m_contents; a placeholder's is its anchor's line feed
    int record = -1;            // -1: no record
    bool hasEmptyMark = false;
  };
  // The stretches that one record covers after consolidation.
  struct Block {
    std::vector<Piece> pieces;
    std::optional<Record> record;
    bool hasEmptyMark = false;
  };

  // `lineCount` counts the lines as lineRanges() cuts them.
  void addSimpleSegments(const std::vector<SimpleSegment>& segments, size_t lineCount);
  void insertEmptySegmentPlaceholders(size_t lineCount);
  void consolidateSimpleSegments();
  void mergeRemovalInsertionPairs();
  void markUnsegmentedTextAsContext();
  void consolidateContextSegments();
  void assignSegmentIndexes();

  QString m_contents;
  std::vector<Record> m_records;
  std::vector<int> m_recordOfLine;  // per line of m_contents
  // Placeholder types with the line they go before, in the order they
  // came; few lines have any, so they are not kept per line.
  std::vector<std::pair<size_t, SegmentType>> m_anchors;
  std::vector<Piece> m_pieces;
  std::vector<Block> m_blocks;
  platform::AttributedString m_result;
};

}  // namespace vantry
