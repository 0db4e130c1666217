/*
 * Aligns two blocks of lines and turns each side into attributed text made of numbered segments.
 * Lines are prepared for exact or fuzzy comparison, then a longest common subsequence tells which
 * lines belong to one side only. lcsSplit builds two columns from that, pairs near matches in
 * neighbouring rows, groups the rest by kind and finally shrinks the placeholders. Until that last
 * step both columns have equal length and the same type in each row, and the passes index them
 * together. Nothing is kept between calls.
 */
#include "Keel2Core/compare/LineAlignment.h"

#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Core/compare/SegmentAttributes.h"

#include <QUuid>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vantry {

using platform::AttributedString;
using platform::AttributeValue;
using platform::TextRange;

namespace {

// Used when trimming: a space directly before such a character is its base and must not be cut
// off.
bool isMark(QChar c) {
  const auto category = c.category();
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
         category == QChar::Mark_Enclosing;
}

// The similarity over cluster ids, keeping two rows of the table.
double similarity(const std::vector<char32_t>& a, const std::vector<char32_t>& b, double threshold) {
  const qsizetype m = qsizetype(a.size());
  const qsizetype n = qsizetype(b.size());
  if (m + n == 0) return 0;
  // A run longer than this already exceeds the threshold, so the search can stop early. With 10
  // and 10 clusters and 0.5 the limit is 5: a run of 6 returns 0.5 at once, a run of exactly 5
  // reaches 0.5 through the final division.
  const qsizetype limit = qsizetype((double(m + n) * threshold * 0.5));
  std::vector<int> previous(size_t(n), 0);
  std::vector<int> current(size_t(n), 0);
  int best = 0;
  for (qsizetype i = 0; i < m; ++i) {
    for (qsizetype j = 0; j < n; ++j) {
      if (a[size_t(i)] == b[size_t(j)]) {
        // Extends the run that ended one cluster earlier in both lines; the first row and column
        // have no such predecessor.
        const int cell = (i == 0 || j == 0) ? 1 : previous[size_t(j - 1)] + 1;
        current[size_t(j)] = cell;
        if (cell > best) {
          best = cell;
          if (best > limit) return threshold;
        }
      } else {
        // Must be written, as after the swap this row still holds values from two rows back.
        current[size_t(j)] = 0;
      }
    }
    std::swap(previous, current);
  }
  return 2.0 * best / double(m + n);
}

// One line made ready for repeated matching.
struct PreparedLine {
  // Only one of the two fields is filled, chosen by the threshold given to the constructor.
  QString canonical;  // decomposed, for exact matching
  GraphemeText trimmed;

  // Exact matching needs the decomposed line only, the others its clusters.
  PreparedLine(QStringView line, double threshold)
      : canonical(threshold == 1.0 ? canonicalForm(line) : QString()),
        trimmed(threshold == 1.0 ? QStringView() : trimmingWhitespace(line)) {}
  // An ASCII line is its own decomposition, shared rather than copied.
  PreparedLine(const QString& line, double threshold)
      : canonical(threshold != 1.0 ? QString()
                  : isAscii(line)  ? line
                                   : canonicalForm(line)),
        trimmed(threshold == 1.0 ? QStringView() : trimmingWhitespace(line)) {}
};

// Both lines must have been prepared with this same threshold, since the field the other mode
// reads is empty. Exact matching compares whole lines, white space included; fuzzy matching
// ignores it at both ends, so two blank lines match but a blank and a non-blank one do not.
bool preparedMatch(const PreparedLine& a, const PreparedLine& b, double threshold) {
  if (threshold == 1.0) return a.canonical == b.canonical;
  if (a.trimmed.ids() == b.trimmed.ids()) return true;
  if (a.trimmed.isEmpty() != b.trimmed.isEmpty()) return false;
  return similarity(a.trimmed.ids(), b.trimmed.ids(), threshold) >= threshold;
}

// The line subsequence of two arrays; every pair of lines is matched at most
// once.
class LineMatcher {
 public:
  LineMatcher(const std::vector<QString>& a, const std::vector<QString>& b, double threshold)
      : m_threshold(threshold), m_match(a.size() * b.size(), -1) {
    m_a.reserve(a.size());
    for (const QString& line : a) m_a.emplace_back(line, threshold);
    m_b.reserve(b.size());
    for (const QString& line : b) m_b.emplace_back(line, threshold);
  }

  // Compares on first use and remembers the answer, so the table fill and the walk back in
  // subsequence() share one comparison per pair.
  bool match(size_t i, size_t j) {
    int8_t& cell = m_match[i * m_b.size() + j];
    if (cell < 0) cell = preparedMatch(m_a[i], m_b[j], m_threshold) ? 1 : 0;
    return cell == 1;
  }

  // The indexes of `a` of the common subsequence, in order.
  std::vector<size_t> subsequence() {
    const size_t rows = m_a.size() + 1;
    const size_t columns = m_b.size() + 1;
    // Row 0 and column 0 stand for an empty prefix and stay 0, hence the shift by one between
    // table and line indexes.
    std::vector<int> table(rows * columns, 0);
    const auto at = [&](size_t i, size_t j) -> int& { return table[i * columns + j]; };
    for (size_t i = 1; i < rows; ++i) {
      for (size_t j = 1; j < columns; ++j) {
        at(i, j) = match(i - 1, j - 1) ? at(i - 1, j - 1) + 1 : std::max(at(i, j - 1), at(i - 1, j));
      }
    }
    std::vector<size_t> taken;
    size_t i = m_a.size();
    size_t j = m_b.size();
    // Walks back from the full length, collecting indexes last to first. On a tie the line of `a`
    // is dropped first: for a = [x, y] and b = [y, x], y goes and x, index 0, is taken.
    while (i > 0 && j > 0) {
      if (match(i - 1, j - 1)) {
        taken.push_back(i - 1);
        --i;
        --j;
      } else if (at(i, j - 1) <= at(i - 1, j)) {
        --i;
      } else {
        --j;
      }
    }
    std::reverse(taken.begin(), taken.end());
    return taken;
  }

  // Both lists come out ascending, which contains() relies on. As many lines are left matched in
  // `a` as in `b`, one for each common line.
  std::pair<std::vector<qsizetype>, std::vector<qsizetype>> unmatched() {
    const std::vector<size_t> common = subsequence();
    std::pair<std::vector<qsizetype>, std::vector<qsizetype>> result;
    size_t k = 0;
    for (size_t i = 0; i < m_a.size(); ++i) {
      if (k < common.size() && preparedMatch(m_a[i], m_a[common[k]], m_threshold)) {
        ++k;
      } else {
        result.first.push_back(qsizetype(i));
      }
    }
    k = 0;
    for (size_t j = 0; j < m_b.size(); ++j) {
      if (k < common.size() && match(common[k], j)) {
        ++k;
      } else {
        result.second.push_back(qsizetype(j));
      }
    }
    return result;
  }

 private:
  double m_threshold;
  std::vector<PreparedLine> m_a;
  std::vector<PreparedLine> m_b;
  std::vector<int8_t> m_match;  // -1 not yet compared
};

bool contains(const std::vector<qsizetype>& sorted, qsizetype value) {
  return std::binary_search(sorted.begin(), sorted.end(), value);
}

AlignedLine placeholder(SegmentType type) { return {type, QStringLiteral("\n"), true}; }

// A second chance for lines the block alignment left apart, at a lower threshold: with 8 clusters
// on each side a common run of 2 is enough.
bool neighboursMatch(QStringView removed, QStringView inserted) {
  const QStringView a = trimmingWhitespace(removed);
  const QStringView b = trimmingWhitespace(inserted);
  if (canonicallyEqual(a, b)) return true;
  if (a.isEmpty() || b.isEmpty()) return false;
  return lineSimilarity(a, b, kNeighbourPairingThreshold) >= kNeighbourPairingThreshold;
}

bool isInsertionOrRemoval(SegmentType type) {
  return type == SegmentType::insertion || type == SegmentType::removal;
}

// Leaves one placeholder for each unbroken row of them, so three inserted lines face a single one.
// The columns may differ in length afterwards and can no longer be indexed together.
void collapsePlaceholders(std::vector<AlignedLine>& lines) {
  std::vector<AlignedLine> kept;
  kept.reserve(lines.size());
  for (AlignedLine& line : lines) {
    if (!kept.empty() && kept.back().isEmpty && line.isEmpty) kept.pop_back();
    kept.push_back(std::move(line));
  }
  lines = std::move(kept);
}

}  // namespace

// A CR before the LF stays in the line, so lines that differ only in their line ending are not
// equal in exact matching.
std::vector<QString> splitIntoLines(QStringView text) {
  std::vector<QString> lines;
  qsizetype start = 0;
  for (qsizetype found = text.indexOf(u'\n'); found >= 0; found = text.indexOf(u'\n', start)) {
    lines.push_back(text.mid(start, found + 1 - start).toString());
    start = found + 1;
  }
  return lines;
}

std::pair<std::vector<QString>, std::vector<QString>> splitBothIntoLines(QStringView left,
                                                                         QStringView right) {
  return {splitIntoLines(left), splitIntoLines(right)};
}

// The result is a view into the same storage as `text`, and is empty when there is only white
// space. A leading space that carries a combining mark is kept, because the mark would otherwise
// lose its base.
QStringView trimmingWhitespace(QStringView text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text[start].isSpace() && !(start + 1 < end && isMark(text[start + 1]))) ++start;
  while (end > start && text[end - 1].isSpace()) --end;
  return text.mid(start, end - start);
}

double lineSimilarity(QStringView a, QStringView b, double threshold) {
  return similarity(GraphemeText(a).ids(), GraphemeText(b).ids(), threshold);
}

bool linesMatch(QStringView a, QStringView b, double threshold) {
  return preparedMatch(PreparedLine(a, threshold), PreparedLine(b, threshold), threshold);
}

// The returned lines are those of `a`; under fuzzy matching their counterparts in `b` may read
// differently.
std::vector<QString> longestCommonSubsequence(const std::vector<QString>& a, const std::vector<QString>& b,
                                              double threshold) {
  std::vector<QString> result;
  for (size_t index : LineMatcher(a, b, threshold).subsequence()) result.push_back(a[index]);
  return result;
}

std::pair<std::vector<qsizetype>, std::vector<qsizetype>> unmatchedLineIndices(const std::vector<QString>& a,
                                                                               const std::vector<QString>& b,
                                                                               double threshold) {
  return LineMatcher(a, b, threshold).unmatched();
}

LineDifferences classifyLineDifferences(const std::vector<QString>& a, const std::vector<QString>& b) {
  LineDifferences result;
  if (a.empty() || b.empty()) return result;
  const auto [onlyA, onlyB] = unmatchedLineIndices(a, b, 1.0);
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < qsizetype(a.size()) && j < qsizetype(b.size())) {
    const bool inA = contains(onlyA, i);
    const bool inB = contains(onlyB, j);
    // Unmatched lines met at the same point count as one changed line: [k, p] against [k, q] gives
    // the pair (1, 1).
    if (inA && inB) {
      result.paired.emplace_back(i++, j++);
    } else if (inA) {
      result.removed.push_back(i++);
    } else if (inB) {
      result.inserted.push_back(j++);
    } else {
      ++i;
      ++j;
    }
  }
  return result;
}

namespace {

// The lines of both sides one row each, a placeholder where a side has none.
using AlignedColumns = SideArray<std::vector<AlignedLine>>;

// Lines that match in order go side by side (context when equal, else a
// modification); a line only one side has is a removal or an insertion.
AlignedColumns alignLines(const std::vector<QString>& leftLines, const std::vector<QString>& rightLines) {
  AlignedColumns columns;
  std::vector<AlignedLine>& left = columns[Side::left];
  std::vector<AlignedLine>& right = columns[Side::right];
  const qsizetype leftCount = qsizetype(leftLines.size());
  const qsizetype rightCount = qsizetype(rightLines.size());
  const auto [onlyLeft, onlyRight] = unmatchedLineIndices(leftLines, rightLines, kBlockAlignmentThreshold);
  const auto appendRemoval = [&](qsizetype i) {
    left.push_back({SegmentType::removal, leftLines[size_t(i)], false});
    right.push_back(placeholder(SegmentType::removal));
  };
  const auto appendInsertion = [&](qsizetype j) {
    left.push_back(placeholder(SegmentType::insertion));
    right.push_back({SegmentType::insertion, rightLines[size_t(j)], false});
  };
  // Each turn consumes at least one line. A matched line waits while the other side still has
  // unmatched lines before its partner.
  for (qsizetype i = 0, j = 0; i < leftCount || j < rightCount;) {
    const bool leftOnly = i < leftCount && contains(onlyLeft, i);
    const bool rightOnly = j < rightCount && contains(onlyRight, j);
    if (i < leftCount && j < rightCount && !leftOnly && !rightOnly) {
      // Matching was fuzzy but this test covers the whole line, so a change of indentation alone
      // makes a modification.
      const SegmentType type = canonicallyEqual(leftLines[size_t(i)], rightLines[size_t(j)])
                                   ? SegmentType::context
                                   : SegmentType::modification;
      left.push_back({type, leftLines[size_t(i)], false});
      right.push_back({type, rightLines[size_t(j)], false});
      ++i;
      ++j;
    } else if (leftOnly || (i < leftCount && j >= rightCount)) {
      // When both sides have an unmatched line here, removal and insertion alternate: [a, b]
      // against [c, d] gives the rows a, c, b, d. That puts candidates next to each other for
      // pairNeighbours.
      appendRemoval(i++);
      if (rightOnly) appendInsertion(j++);
    } else {
      appendInsertion(j++);
    }
  }
  return columns;
}

// A removal and an insertion in neighbouring rows that match become one row.
void pairNeighbours(AlignedColumns& columns) {
  std::vector<AlignedLine>& left = columns[Side::left];
  std::vector<AlignedLine>& right = columns[Side::right];
  // A merged row is not merged again, as the walk moves on to the row after it. Writing the bound
  // as k + 1 keeps it right for empty columns.
  for (size_t k = 0; k + 1 < left.size(); ++k) {
    const QString* removed = nullptr;
    const QString* inserted = nullptr;
    // The left type speaks for both columns. Removed text stands on the left and inserted text on
    // the right, whichever row comes first.
    if (left[k].type == SegmentType::insertion && left[k + 1].type == SegmentType::removal) {
      inserted = &right[k].substring;
      removed = &left[k + 1].substring;
    } else if (left[k].type == SegmentType::removal && left[k + 1].type == SegmentType::insertion) {
      removed = &left[k].substring;
      inserted = &right[k + 1].substring;
    }
    if (!removed || !neighboursMatch(*removed, *inserted)) continue;
    const SegmentType type =
        canonicallyEqual(*removed, *inserted) ? SegmentType::context : SegmentType::modification;
    // Both new rows are copied out before either is stored, because the pointers lead into the
    // very rows being overwritten and erased.
    AlignedLine newLeft{type, *removed, false};
    AlignedLine newRight{type, *inserted, false};
    left[k] = std::move(newLeft);
    right[k] = std::move(newRight);
    left.erase(left.begin() + qsizetype(k) + 1);
    right.erase(right.begin() + qsizetype(k) + 1);
  }
}

// Within a stretch of insertions and removals, the removals come together
// on the left and the insertions on the right.
void regroupInsertionsAndRemovals(AlignedColumns& columns) {
  std::vector<AlignedLine>& left = columns[Side::left];
  std::vector<AlignedLine>& right = columns[Side::right];
  for (size_t k0 = 0; k0 < left.size();) {
    if (!isInsertionOrRemoval(left[k0].type)) {
      ++k0;
      continue;
    }
    size_t k1 = k0;
    while (k1 < left.size() && isInsertionOrRemoval(left[k1].type)) ++k1;
    std::vector<AlignedLine> removals;
    std::vector<AlignedLine> insertions;
    for (size_t k = k0; k < k1; ++k) {
      if (left[k].type == SegmentType::removal) removals.push_back(left[k]);
      if (left[k].type == SegmentType::insertion) insertions.push_back(right[k]);
    }
    // The kind that opens the stretch stays first. Removal a, insertion c, removal b become a, b,
    // placeholder on the left and placeholder, placeholder, c on the right.
    const bool startsWithInsertion = left[k0].type == SegmentType::insertion;
    std::vector<AlignedLine> newLeft;
    std::vector<AlignedLine> newRight;
    if (startsWithInsertion) {
      newLeft.assign(insertions.size(), placeholder(SegmentType::insertion));
      newLeft.insert(newLeft.end(), removals.begin(), removals.end());
      newRight = insertions;
      newRight.insert(newRight.end(), removals.size(), placeholder(SegmentType::removal));
    } else {
      newLeft = removals;
      newLeft.insert(newLeft.end(), insertions.size(), placeholder(SegmentType::insertion));
      newRight.assign(removals.size(), placeholder(SegmentType::removal));
      newRight.insert(newRight.end(), insertions.begin(), insertions.end());
    }
    // Each new column has one row per removal and per insertion, exactly k1 - k0, so it fits over
    // the old stretch.
    std::copy(newLeft.begin(), newLeft.end(), left.begin() + qsizetype(k0));
    std::copy(newRight.begin(), newRight.end(), right.begin() + qsizetype(k0));
    k0 = k1;
  }
}

}  // namespace

// The order of the passes matters: pairing needs the alternating rows that regrouping pulls apart,
// and collapsing must come last because it ends the row correspondence. Collapsing never removes a
// whole run, so both sides still get the same segment numbers.
std::pair<AttributedString, AttributedString> lcsSplit(const std::vector<QString>& leftLines,
                                                       const std::vector<QString>& rightLines) {
  AlignedColumns columns = alignLines(leftLines, rightLines);
  pairNeighbours(columns);
  regroupInsertionsAndRemovals(columns);
  for (std::vector<AlignedLine>& column : columns) collapsePlaceholders(column);
  return {makeLCSSplitAttributedString(columns[Side::left]),
          makeLCSSplitAttributedString(columns[Side::right])};
}

AttributedString makeLCSSplitAttributedString(const std::vector<AlignedLine>& lines) {
  AttributedString result;
  std::int64_t index = 0;
  // The inner loop takes at least the line at `first`, so the walk advances and lines[last - 1]
  // exists. Context, two removals and an insertion become segments -1, -2 and -3.
  for (size_t first = 0; first < lines.size();) {
    size_t last = first;
    QString text;
    while (last < lines.size() && lines[last].type == lines[first].type) text += lines[last++].substring;
    const SegmentType type = lines[first].type;
    --index;
    // One segment object covers the whole run. The other side makes its own, so facing segments
    // share a number but not identity.
    platform::Attributes attributes{{keel2SegmentKey(), Keel2Segment::make(index, type)}};
    if (isInsertionOrRemoval(type)) {
      // A fresh UUID keeps candidates distinct, even the two facing each other across the sides.
      attributes.set(keel2RestitchCandidateKey(),
                     AttributeValue::make(QStringLiteral("LCS Split ") +
                                          QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }
    // A run holds only placeholders or only real lines.
    if (lines[last - 1].isEmpty) {
      attributes.set(emptySegmentKey(), AttributeValue::make(QStringLiteral("Empty LCS Split Segment")));
    }
    result.append(AttributedString(text, attributes));
    first = last;
  }
  return result;
}

}  // namespace vantry
