#pragma once

#include "Keel2Core/compare/SegmentType.h"
#include "platform/AttributedString.h"

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace vantry {

// Thresholds of the fuzzy line matching.
inline constexpr double kBlockAlignmentThreshold = 0.5;
inline constexpr double kNeighbourPairingThreshold = 0.25;
inline constexpr double kRestitchThreshold = 0.1;

// The lines of `text`, cut at LF only, each ending in "\n"; text after the
// last LF is left out, and a text without LF has no lines.
std::vector<QString> splitIntoLines(QStringView text);
std::pair<std::vector<QString>, std::vector<QString>> splitBothIntoLines(QStringView left, QStringView right);

// `text` without leading and trailing white space (line breaks included).
QStringView trimmingWhitespace(QStringView text);

// The longest run of consecutive characters (grapheme clusters) common to
// `a` and `b` relative to their mean length; a result at or above
// `threshold` is exactly `threshold`.
double lineSimilarity(QStringView a, QStringView b, double threshold);
bool linesMatch(QStringView a, QStringView b, double threshold);

std::vector<QString> longestCommonSubsequence(const std::vector<QString>& a, const std::vector<QString>& b,
                                              double threshold);
// Ascending line indexes of `a` and of `b` outside their common subsequence.
std::pair<std::vector<qsizetype>, std::vector<qsizetype>> unmatchedLineIndices(const std::vector<QString>& a,
                                                                               const std::vector<QString>& b,
                                                                               double threshold);

struct LineDifferences {
  std::vector<qsizetype> removed;                       // indexes of a
  std::vector<qsizetype> inserted;                      // indexes of b
  std::vector<std::pair<qsizetype, qsizetype>> paired;  // (a index, b index)
};
LineDifferences classifyLineDifferences(const std::vector<QString>& a, const std::vector<QString>& b);

// One line of a split block.
struct AlignedLine {
  SegmentType type = SegmentType::context;
  QString substring;  // the line, or "\n" for a placeholder
  bool isEmpty = false;
};

// The two sides of one block aligned line by line: context and modification
// lines face each other, removed and inserted lines face one placeholder
// line. Segment numbers are -1, -2, ... per run of one type, the same on both
// sides; insertion and removal runs are restitch candidates.
std::pair<platform::AttributedString, platform::AttributedString> lcsSplit(
    const std::vector<QString>& leftLines, const std::vector<QString>& rightLines);
platform::AttributedString makeLCSSplitAttributedString(const std::vector<AlignedLine>& lines);

}  // namespace vantry
