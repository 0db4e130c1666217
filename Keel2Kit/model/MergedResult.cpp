/*
 * Builds the merged file's text from the three panes and works out whether its last line ends with
 * a line break. mergedText walks the middle pane's runs once: an untouched conflict becomes a
 * marker block made from the side panes, a placeholder gives nothing, and other runs are copied.
 * Along the way it counts lines per side and remembers the last run that gave a piece, which
 * lastLineEnds judges afterwards. The small readers above it decide what a run really contributes,
 * and all of them look segments up by the index the panes share.
 */
#include "Keel2Kit/model/MergedResult.h"

#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"

namespace vantry {

using platform::AttributedString;

platform::AttributeKey chosenSideKey() {
  static const platform::AttributeKey key(QStringLiteral("com.quendar.vantry.mergeChosenSide"));
  return key;
}

std::optional<Side> chosenSideAt(const AttributedString& text, qsizetype position) {
  // Positions outside the text answer none, so callers need no check of their own for an empty
  // text.
  if (position < 0 || position >= text.length()) return std::nullopt;
  const std::shared_ptr<const Side> side = text.attribute(chosenSideKey(), position).as<Side>();
  return side ? std::optional<Side>(*side) : std::nullopt;
}

QString segmentContents(const AttributedString& text, std::int64_t index) {
  return segmentContents(text, rangeOfSegmentIndex(text, index));
}

QString segmentContents(const AttributedString& text, std::optional<platform::TextRange> run) {
  // A placeholder's run does hold a character, its line break, but that belongs to the display;
  // returning it would add a blank line to the file.
  if (!run || run->isEmpty() || isEmptySegmentAt(text, run->location)) return {};
  return text.substring(*run).value_or(QString());
}

QString fileContents(const AttributedString& text, std::optional<platform::TextRange> run) {
  if (run && !run->isEmpty() && isOutOfPlaceSegmentAt(text, run->location)) return {};
  return segmentContents(text, run);
}

std::optional<std::int64_t> lastSegmentWithContents(const AttributedString& text) {
  // The walk back from the end passes only the runs that end the text
  // without giving the file anything.
  for (qsizetype end = text.length(); end > 0;) {
    // The run found holds the character at end - 1, so moving end to its start always shortens the
    // walk. With segment 0 at 0 to 5 and a placeholder at 5 to 6, end goes from 6 to 5 and the
    // answer is 0.
    const std::optional<platform::TextRange> range = segmentRangeAt(text, end - 1);
    if (!range || range->isEmpty()) return std::nullopt;
    if (!isEmptySegmentAt(text, range->location) && !isOutOfPlaceSegmentAt(text, range->location)) {
      return segmentIndexAt(text, range->location);
    }
    end = range->location;
  }
  return std::nullopt;
}

namespace {

QString conflictBlock(std::int64_t index, const MergePaneArray<const AttributedString*>& panes,
                      const MergeFileFacts& facts) {
  const ConflictMarkers& markers = facts.conflictMarkers;
  const QChar lf = QLatin1Char('\n');
  const QString left = segmentContents(*panes[MergePane::left], index);
  const QString right = segmentContents(*panes[MergePane::right], index);
  QString block;
  block.reserve(left.size() + right.size() + 4 * (markers.start.size() + 8));
  block += markers.start + facts.conflictLabels.ours + lf;
  block += left;
  // The marker that follows must start its own line, so a side without a final LF gets one. An
  // empty side gets none, as that would put a blank line between the markers.
  if (!left.isEmpty() && !left.endsWith(lf)) block += lf;
  block += markers.divider + lf;
  block += right;
  if (!right.isEmpty() && !right.endsWith(lf)) block += lf;
  block += markers.end + facts.conflictLabels.theirs + lf;
  return block;
}

// A side ends the merged file's last line when that line is the side's own
// last line: the segment holds the same text there, and nothing follows it.
bool endsWithSidesLastLine(const AttributedString& side, std::int64_t index, const QString& piece) {
  // Both tests are needed: the index alone would also match a segment edited since, and the text
  // alone would match an equal line further up in the side.
  return lastSegmentWithContents(side) == index &&
         fileContents(side, rangeOfSegmentIndex(side, index)) == piece;
}

bool lastLineEnds(std::int64_t index, const QString& piece, std::optional<Side> chosen, bool lastRow,
                  const MergePaneArray<const AttributedString*>& panes, const MergeFileFacts& facts) {
  const bool fromLeft = endsWithSidesLastLine(*panes[MergePane::left], index, piece);
  const bool fromRight = endsWithSidesLastLine(*panes[MergePane::right], index, piece);
  const bool leftEnds = facts.endsWithNewline[MergePane::left];
  const bool rightEnds = facts.endsWithNewline[MergePane::right];
  // Both sides hold this text as their last line but disagree on the ending, so the text cannot
  // decide; the recorded choice does. If the left file ends with a newline, the right one does not
  // and right was chosen, the answer is false. Without a recorded choice the rule at the end
  // applies.
  if (fromLeft && fromRight && leftEnds != rightEnds) {
    if (chosen) return chosen == Side::left ? leftEnds : rightEnds;
  } else if (fromLeft) {
    return leftEnds;
  } else if (fromRight) {
    return rightEnds;
  }
  // Text of git's own merge, or typed: git's last line where it is git's.
  return lastRow ? facts.endsWithNewline[MergePane::middle] : true;
}

// Counts a last line without LF as a line: "a\nb" gives 2, "a\n" gives 1 and an empty text 0.
qsizetype lineCount(const QString& text) {
  if (text.isEmpty()) return 0;
  return text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
}

// The side a resolved segment's text belongs to alone; none for text both
// sides hold, and for text of git's merge or typed.
std::optional<Side> ownerOf(std::int64_t index, const QString& piece, std::optional<Side> chosen,
                            const MergePaneArray<const AttributedString*>& panes) {
  const bool left =
      fileContents(*panes[MergePane::left], rangeOfSegmentIndex(*panes[MergePane::left], index)) == piece;
  const bool right =
      fileContents(*panes[MergePane::right], rangeOfSegmentIndex(*panes[MergePane::right], index)) == piece;
  // The text found decides before the recorded choice does: a segment chosen from the left and
  // then matching just the right side belongs to the right.
  if (left != right) return left ? Side::left : Side::right;
  if (left) return std::nullopt;
  // Neither side holds the text, as when both sides were joined, so the recorded side counts, if
  // there is one.
  return chosen;
}

}  // namespace

// The three pane pointers must not be null, since they are dereferenced without a check. A middle
// text whose runs cannot be listed gives an empty result.
MergedText mergedText(const MergePaneArray<const AttributedString*>& panes, const MergeFileFacts& facts) {
  MergedText result;
  const AttributedString& middle = *panes[MergePane::middle];
  const std::optional<std::vector<SegmentAndRange>> runs = segmentsAndRanges(middle);
  if (!runs) return result;
  result.pieces.reserve(runs->size());
  struct Last {
    std::int64_t index;
    qsizetype position;
    bool isConflictBlock;
  };
  std::optional<Last> last;
  for (const auto& [segment, range] : *runs) {
    if (range.isEmpty()) continue;
    // Tested before the placeholder case, so an unresolved conflict is written as a block even
    // when its run in the middle pane is a placeholder.
    if (isUntouchedConflictSegmentAt(middle, range.location)) {
      result.pieces.push_back(conflictBlock(segment->index(), panes, facts));
      last = Last{segment->index(), range.location, true};
      result.hasUntouchedConflict = true;
      // An open conflict keeps the lines of both sides, since the block holds both. They do not
      // count as chosen.
      result.keptLines[Side::left] += lineCount(segmentContents(*panes[MergePane::left], segment->index()));
      result.keptLines[Side::right] += lineCount(segmentContents(*panes[MergePane::right], segment->index()));
    } else if (!isEmptySegmentAt(middle, range.location)) {
      result.pieces.push_back(middle.substring(range).value_or(QString()));
      last = Last{segment->index(), range.location, false};
      const QString& piece = result.pieces.back();
      const std::optional<Side> chosen = chosenSideAt(middle, range.location);
      // The two counts answer different questions. Three lines chosen from the left that the right
      // side holds as well add 3 to the left's chosenLines and nothing to keptLines.
      if (chosen) result.chosenLines[*chosen] += lineCount(piece);
      if (const std::optional<Side> owner = ownerOf(segment->index(), piece, chosen, panes))
        result.keptLines[*owner] += lineCount(piece);
    }
  }
  // A conflict block ends with its end-marker line, always ended.
  if (last && !last->isConflictBlock) {
    // False when placeholders of other segments follow the last piece: it is then not the last row
    // of the middle pane, and the middle file's own ending says nothing about it.
    const bool lastRow = segmentIndexAt(middle, middle.length() - 1) == last->index;
    // The last piece in the list belongs to the run in `last`, because both are set together in
    // each branch of the loop.
    result.endsWithNewline = lastLineEnds(last->index, result.pieces.back(),
                                          chosenSideAt(middle, last->position), lastRow, panes, facts);
  }
  return result;
}

}  // namespace vantry
