#pragma once

#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/compare/AttributedStringTriple.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/TextSlice.h"
#include "platform/AttributedString.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// The three texts of one merged region while they are brought into line:
// the k-th segment run of each text carries index k and one type shared by
// the three. Works on its own copies; lives for one alignment.
class ThreeAttributedStrings {
 public:
  ThreeAttributedStrings(const platform::AttributedString& lhs, const platform::AttributedString& middle,
                         const platform::AttributedString& rhs,
                         std::optional<ConflictMarkers> conflictMarkers, std::optional<QString> relativePath,
                         bool alignmentOption);

  // The repeated lines found next to an unmatched triple, with the three
  // ranges widened over the lines the search walked.
  struct RepeatedTextSearchResult {
    platform::TextRange leftRange;
    platform::TextRange middleRange;
    platform::TextRange rightRange;
    QString repeatedText;
    TextSlice gapText;  // of the joined middle text
  };

  const platform::AttributedString& text(MergePane pane) const { return m_texts[pane]; }
  const platform::AttributedString& lhs() const { return text(MergePane::left); }
  const platform::AttributedString& middle() const { return text(MergePane::middle); }
  const platform::AttributedString& rhs() const { return text(MergePane::right); }
  const ConflictMarkers& conflictMarkers() const { return m_conflictMarkers; }
  const std::optional<QString>& relativePath() const { return m_relativePath; }

  // Each text's segment runs in order, cached until a pass writes the text;
  // empty when a run holds something other than a segment.
  const std::vector<SegmentAndRange>& segmentsAndRanges(MergePane pane);
  const std::vector<SegmentAndRange>& lhsSegmentsAndRanges() { return segmentsAndRanges(MergePane::left); }
  const std::vector<SegmentAndRange>& middleSegmentsAndRanges() {
    return segmentsAndRanges(MergePane::middle);
  }
  const std::vector<SegmentAndRange>& rhsSegmentsAndRanges() { return segmentsAndRanges(MergePane::right); }

  // Gives every triple the type that says how the middle relates to the sides.
  void classifySegments();
  // Types one triple from the texts of its ranges; false when it stays
  // unmatched or the middle has no segment there.
  bool reclassify(platform::TextRange leftRange, platform::TextRange middleRange,
                  platform::TextRange rightRange);
  // Segment indexes equal to run positions in all three texts.
  void renumberSegments();

  // Refinement of the unmatched triples (ThreeAttributedStringsRefinement.cpp).
  // Resolves the unmatched triples, last first: doubled-insertion split, else
  // span marking with gap split and reclassification, else a nested merge.
  void refineUnmatchedSegments();
  // Renumbers, then tries the doubled-insertion split with widening on every
  // triple still unmatched.
  void finishUnmatchedSegments();

  // Gap split (ThreeAttributedStringsGapSplit.cpp).
  // Cuts an unmatched triple into the lines the middle shares with one side,
  // the gap, and the lines it shares with the other side; the ranges come
  // back as the gap's. Refuses a gap above a third of the middle.
  void splitGap(platform::TextRange& leftRange, platform::TextRange& middleRange,
                platform::TextRange& rightRange);
  // The common suffix of `a` and `b` (code unit by code unit), from the start
  // of a line of `b` on.
  static QString wholeLineCommonSuffix(const TextSlice& a, const TextSlice& b);

  // Doubled insertions (ThreeAttributedStringsDoubledInsertion.cpp).
  // Splits a triple whose middle holds the same lines twice (with a gap
  // between) into one insertion per side. False when it did not split; when
  // the shape was found but the sides fit no split, the widened ranges are
  // marked unmatched and written back into the three ranges.
  bool splitRepeatedInsertion(platform::TextRange& leftRange, platform::TextRange& middleRange,
                              platform::TextRange& rightRange, bool widen);
  // Takes in the runs just before and just after the three ranges when the
  // middle's run there is not context.
  void widenOverNeighbouringRuns(platform::TextRange& leftRange, platform::TextRange& middleRange,
                                 platform::TextRange& rightRange);

  // Repeated text (ThreeAttributedStringsRepeatedText.cpp).
  // Lines next to a triple that reappear inside its middle: the context lines
  // just above that end it, or just below that start it; the longer wins, and
  // below wins a tie. Only reads the texts; nothing for a range outside its text.
  std::optional<RepeatedTextSearchResult> findRepeatedText(platform::TextRange leftRange,
                                                           platform::TextRange middleRange,
                                                           platform::TextRange rightRange);
  std::optional<RepeatedTextSearchResult> findRepeatedTextAbove(platform::TextRange leftRange,
                                                                platform::TextRange middleRange,
                                                                platform::TextRange rightRange);
  std::optional<RepeatedTextSearchResult> findRepeatedTextBelow(platform::TextRange leftRange,
                                                                platform::TextRange middleRange,
                                                                platform::TextRange rightRange);

  // Unmatched spans (ThreeAttributedStringsUnmatchedSpan.cpp).
  // Widens an unmatched triple over the neighbouring segments that a side's
  // copy of the middle text runs into, makes them one unmatched triple and
  // hands it to the gap split.
  void markUnmatchedSpan(std::int64_t middleIndex, platform::TextRange& leftRange,
                         platform::TextRange& middleRange, platform::TextRange& rightRange);
  // The whole lines of `side` from the start of `sideRange` on (placeholder
  // runs passed over) that spell the start of `middleText`.
  static std::optional<platform::TextRange> lineRunMatchingPrefix(const TextSlice& middleText,
                                                                  const platform::AttributedString& side,
                                                                  platform::TextRange sideRange);
  // The same backwards from the end of `sideRange`, spelling the end of `middleText`.
  static std::optional<platform::TextRange> lineRunMatchingSuffix(const TextSlice& middleText,
                                                                  const platform::AttributedString& side,
                                                                  platform::TextRange sideRange);

 private:
  // Replaces one triple by the aligned build of a merge of its three texts,
  // when that build keeps the texts and their alignment.
  void mergeNested(platform::TextRange leftRange, platform::TextRange middleRange,
                   platform::TextRange rightRange);
  // The real text of `range` (which must lie in `text`): its runs without
  // the placeholder runs, joined.
  static QString joinedText(const platform::AttributedString& text, platform::TextRange range);
  // The smallest range that holds both.
  static platform::TextRange united(platform::TextRange a, platform::TextRange b);

  void dropCaches();

  MergePaneArray<platform::AttributedString> m_texts;
  ConflictMarkers m_conflictMarkers;
  std::optional<QString> m_relativePath;
  // Each text's segment runs, none until asked for after the text changed.
  MergePaneArray<std::optional<std::vector<SegmentAndRange>>> m_segments;
};

// Renumbers and classifies the three texts of a region, refines the triples
// left unmatched when `alignmentOption` is set, and hands back new copies;
// the given texts are not changed. No markers means the default ones.
AttributedStringTriple alignThreeTexts(const platform::AttributedString& left,
                                       const platform::AttributedString& middle,
                                       const platform::AttributedString& right,
                                       const std::optional<ConflictMarkers>& conflictMarkers,
                                       const std::optional<QString>& relativePath, bool alignmentOption);

// The UTF-16 lengths, in `a` and in `b`, of the longest prefix (suffix) the
// two texts share, whole grapheme clusters compared up to canonical
// equivalence.
std::pair<qsizetype, qsizetype> commonPrefixLengths(QStringView a, QStringView b);
std::pair<qsizetype, qsizetype> commonSuffixLengths(QStringView a, QStringView b);

}  // namespace vantry
