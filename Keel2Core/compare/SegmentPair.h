#pragma once

#include "Keel2Core/compare/Keel2Segment.h"
#include "platform/TextRange.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// One segment number on two sides: each side's segment, its run in that
// side's text (UTF-16), the run's text and whether the run is a placeholder.
// With `highlightsNewlines` the texts carry their line endings as they were
// in the source (CR LF, CR or LF) instead of the shown LF.
struct SegmentPair {
  std::shared_ptr<const Keel2Segment> _segmentA;
  platform::TextRange rangeA;
  QString textA;
  bool isTextAEmpty = false;
  std::shared_ptr<const Keel2Segment> _segmentB;
  platform::TextRange rangeB;
  QString textB;
  bool isTextBEmpty = false;
  bool highlightsNewlines = false;

  std::shared_ptr<const Segment> segmentA() const { return _segmentA; }
  std::shared_ptr<const Segment> segmentB() const { return _segmentB; }
  SegmentType type() const { return _segmentA->type(); }
  double similarity() const;

  using ChangedRanges = std::pair<std::vector<platform::TextRange>, std::vector<platform::TextRange>>;
  // The changed words of the pair as UTF-16 ranges of the two shown texts;
  // none when the calling task was cancelled. With `marksWholeLines`, lines
  // of one side only are marked whole, and a changed line whose word
  // comparison finds nothing on side A is marked whole (without its end) there.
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
