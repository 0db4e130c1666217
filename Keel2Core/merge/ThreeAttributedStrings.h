#pragma once

#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/compare/AttributedStringTriple.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "platform/AttributedString.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// The three texts of one merged region while they are brought into line:
// the k-th segment run of each text carries index k and one type shared by
// the three. Works on its own copies; lives for one alignment.
class ThreeAttributedStrings {
 public:
  ThreeAttributedStrings(const platform::AttributedString& lhs, const platform::AttributedString& middle,
                         const platform::AttributedString& rhs,
                         std::optional<ConflictMarkers> conflictMarkers, std::optional<QString> relativePath);

  const platform::AttributedString& lhs() const { return m_lhs; }
  const platform::AttributedString& middle() const { return m_middle; }
  const platform::AttributedString& rhs() const { return m_rhs; }
  const ConflictMarkers& conflictMarkers() const { return m_conflictMarkers; }
  const std::optional<QString>& relativePath() const { return m_relativePath; }

  // Each text's segment runs in order, cached until a pass writes the text;
  // empty when a run holds something other than a segment.
  const std::vector<SegmentAndRange>& lhsSegmentsAndRanges();
  const std::vector<SegmentAndRange>& middleSegmentsAndRanges();
  const std::vector<SegmentAndRange>& rhsSegmentsAndRanges();

  // Gives every triple the type that says how the middle relates to the sides.
  void classifySegments();
  // Types one triple from the texts of its ranges; false when it stays
  // unmatched or the middle has no segment there.
  bool reclassify(platform::TextRange leftRange, platform::TextRange middleRange,
                  platform::TextRange rightRange);
  // Segment indexes equal to run positions in all three texts.
  void renumberSegments();

 private:
  struct Cache {
    std::optional<std::vector<SegmentAndRange>> list;
  };
  static const std::vector<SegmentAndRange>& segments(const platform::AttributedString& text, Cache& cache);
  void dropCaches();

  platform::AttributedString m_lhs;
  platform::AttributedString m_middle;
  platform::AttributedString m_rhs;
  ConflictMarkers m_conflictMarkers;
  std::optional<QString> m_relativePath;
  Cache m_lhsCache;
  Cache m_middleCache;
  Cache m_rhsCache;
};

// Renumbers and classifies the three texts of a region and hands back new
// copies; the given texts are not changed. No markers means the default ones.
AttributedStringTriple alignThreeTexts(const platform::AttributedString& left,
                                       const platform::AttributedString& middle,
                                       const platform::AttributedString& right,
                                       const std::optional<ConflictMarkers>& conflictMarkers,
                                       const std::optional<QString>& relativePath);

// Equality of texts up to canonical equivalence.
bool textsEqual(const QString& a, const QString& b);

}  // namespace vantry
