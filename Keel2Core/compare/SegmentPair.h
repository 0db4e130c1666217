#pragma once

#include "GitCore/diff/WordRanges.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/Panes.h"
#include "platform/TextRange.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// The longest line, in characters, whose changed words are marked: the
// word comparison's own limit, since its token comparison costs up to the
// square of a line's tokens (a line of megabytes would take hours). A changed
// line pair with a longer line is marked as one changed run on each side,
// its whole compared line, found without indexing its characters.
inline constexpr qsizetype kMaximumRefinedLineCharacters = kMaxWordRangeCharacters;

// One side's run of a segment number: the side's segment, its run in that
// side's text (UTF-16), the run's text and whether the run is a placeholder.
struct SegmentRun {
  std::shared_ptr<const Keel2Segment> segment;
  platform::TextRange range;
  QString text;
  bool isEmpty = false;
};

// One segment number on two sides, side A (`Side::left`) and side B
// (`Side::right`). With `highlightsNewlines` the texts carry their line
// endings as they were in the source (CR LF, CR or LF) instead of the shown LF.
struct SegmentPair {
  SegmentPair() = default;
  SegmentPair(SideArray<SegmentRun> sideRuns, bool highlights)
      : runs(std::move(sideRuns)), highlightsNewlines(highlights) {}
  SegmentPair(std::shared_ptr<const Keel2Segment> segmentA, platform::TextRange rangeA, QString textA,
              bool isTextAEmpty, std::shared_ptr<const Keel2Segment> segmentB, platform::TextRange rangeB,
              QString textB, bool isTextBEmpty, bool highlights)
      : runs{{SegmentRun{std::move(segmentA), rangeA, std::move(textA), isTextAEmpty},
              SegmentRun{std::move(segmentB), rangeB, std::move(textB), isTextBEmpty}}},
        highlightsNewlines(highlights) {}

  SideArray<SegmentRun> runs;
  bool highlightsNewlines = false;

  const platform::TextRange& rangeA() const { return runs[Side::left].range; }
  const QString& textA() const { return runs[Side::left].text; }
  bool isTextAEmpty() const { return runs[Side::left].isEmpty; }
  const platform::TextRange& rangeB() const { return runs[Side::right].range; }
  const QString& textB() const { return runs[Side::right].text; }
  bool isTextBEmpty() const { return runs[Side::right].isEmpty; }
  std::shared_ptr<const Segment> segmentA() const { return runs[Side::left].segment; }
  std::shared_ptr<const Segment> segmentB() const { return runs[Side::right].segment; }
  SegmentType type() const { return runs[Side::left].segment->type(); }
  double similarity() const;

  using ChangedRanges = std::pair<std::vector<platform::TextRange>, std::vector<platform::TextRange>>;
  // The changed words of the pair as UTF-16 ranges of the two shown texts;
  // none when the calling task was cancelled. With `marksWholeLines`, lines
  // of one side only are marked whole, and a changed line whose word
  // comparison finds nothing on side A is marked whole (without its end) there.
  // A line pair beyond kMaximumRefinedLineCharacters is one changed run a side.
  std::optional<ChangedRanges> computeMiniDiffs(bool marksWholeLines) const;
};

// The share of both texts covered by their longest common stretch of
// consecutive characters (grapheme clusters): 1 for equal texts, 0 for none
// in common or an empty text, and 0 when the calling task is cancelled.
double longestCommonRunSimilarity(QStringView a, QStringView b);

// The lines of `text`, each with its terminator (CR LF, LF or CR); text
// after the last terminator is the last line.
std::vector<QStringView> splitIntoLinesKeepingTerminators(QStringView text);

}  // namespace vantry
