#include "Keel2Core/compare/SegmentPair.h"

#include "GitCore/diff/GraphemeIndex.h"
#include "GitCore/diff/WordRanges.h"
#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/LineAlignment.h"
#include "Keel2Core/compare/Resplit.h"
#include "platform/CancellationToken.h"

#include <algorithm>

namespace vantry {

using platform::CancellationToken;
using platform::TextRange;

namespace {

// The lines of one side and their UTF-16 places in the shown text.
class SideText {
 public:
  SideText(const QString& text, bool restoredNewlines, qsizetype runLocation) : m_runLocation(runLocation) {
    // A restored CR LF is one LF in the shown text; both are one character,
    // so only the UTF-16 places after it move.
    if (restoredNewlines) {
      for (qsizetype found = text.indexOf(QStringLiteral("\r\n")); found >= 0;
           found = text.indexOf(QStringLiteral("\r\n"), found + 2)) {
        m_pairs.push_back(found);
      }
    }
    // The lines share the side's text, which outlives them, rather than
    // copying it.
    for (QStringView line : splitIntoLinesKeepingTerminators(text)) {
      m_lineStarts.push_back(qsizetype(line.data() - text.constData()));
      m_lines.push_back(QString::fromRawData(line.data(), line.size()));
    }
  }

  const std::vector<QString>& lines() const { return m_lines; }

  // The shown UTF-16 range of the UTF-16 units [from, to) of line `line`.
  TextRange shownRange(qsizetype line, qsizetype from, qsizetype to) const {
    const qsizetype start = shownOffset(m_lineStarts[size_t(line)] + from);
    return {m_runLocation + start, shownOffset(m_lineStarts[size_t(line)] + to) - start};
  }

 private:
  qsizetype shownOffset(qsizetype offset) const {
    const auto before = std::lower_bound(m_pairs.begin(), m_pairs.end(), offset) - m_pairs.begin();
    return offset - qsizetype(before);
  }

  qsizetype m_runLocation;
  std::vector<qsizetype> m_pairs;  // UTF-16 places of restored CR LF pairs
  std::vector<QString> m_lines;
  std::vector<qsizetype> m_lineStarts;  // UTF-16
};

QStringView withoutTerminator(QStringView line) {
  if (line.endsWith(u"\r\n")) return line.chopped(2);
  if (line.endsWith(u'\n') || line.endsWith(u'\r')) return line.chopped(1);
  return line;
}

}  // namespace

std::vector<QStringView> splitIntoLinesKeepingTerminators(QStringView text) {
  std::vector<QStringView> lines;
  qsizetype start = 0;
  for (qsizetype index = 0; index < text.size(); ++index) {
    const QChar c = text[index];
    if (c == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n') ++index;
    if (c == u'\r' || c == u'\n') {
      lines.push_back(text.mid(start, index + 1 - start));
      start = index + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.mid(start));
  return lines;
}

double longestCommonRunSimilarity(QStringView a, QStringView b) {
  const GraphemeText left(a);
  const GraphemeText right(b);
  const qsizetype m = left.size();
  const qsizetype n = right.size();
  if (m == 0 || n == 0) return 0;
  std::vector<int> previous(size_t(n), 0);
  std::vector<int> current(size_t(n), 0);
  int longest = 0;
  for (qsizetype i = 0; i < m; ++i) {
    for (qsizetype j = 0; j < n; ++j) {
      current[size_t(j)] =
          left.id(i) == right.id(j) ? (i == 0 || j == 0 ? 1 : previous[size_t(j - 1)] + 1) : 0;
      longest = std::max(longest, current[size_t(j)]);
    }
    if (CancellationToken::isCurrentCancelled()) return 0;
    std::swap(previous, current);
  }
  return 2.0 * longest / double(m + n);
}

double SegmentPair::similarity() const { return longestCommonRunSimilarity(textA(), textB()); }

std::optional<SegmentPair::ChangedRanges> SegmentPair::computeMiniDiffs(bool marksWholeLines) const {
  ChangedRanges result;
  if (textA() == textB() || isTextAEmpty() != isTextBEmpty()) return result;
  const SideText a(textA(), highlightsNewlines, rangeA().location);
  const SideText b(textB(), highlightsNewlines, rangeB().location);
  if (CancellationToken::isCurrentCancelled()) return std::nullopt;
  // Blocks too large for the quadratic line pairing get no marks.
  if (qint64(a.lines().size()) * qint64(b.lines().size()) > kMaximumAlignedLinePairs) return result;
  const LineDifferences differences = classifyLineDifferences(a.lines(), b.lines());
  if (CancellationToken::isCurrentCancelled()) return std::nullopt;

  for (const auto& [lineA, lineB] : differences.paired) {
    // Without highlighted newlines a line's terminator takes no part; a last
    // line without one keeps all its characters.
    const QString& textOfA = a.lines()[size_t(lineA)];
    const QString& textOfB = b.lines()[size_t(lineB)];
    const QStringView comparedA = highlightsNewlines ? QStringView(textOfA) : withoutTerminator(textOfA);
    const QStringView comparedB = highlightsNewlines ? QStringView(textOfB) : withoutTerminator(textOfB);
    if (exceedsCharacters(comparedA, kMaximumRefinedLineCharacters) ||
        exceedsCharacters(comparedB, kMaximumRefinedLineCharacters)) {
      result.first.push_back(a.shownRange(lineA, 0, comparedA.size()));
      result.second.push_back(b.shownRange(lineB, 0, comparedB.size()));
      continue;
    }
    auto [wordsA, wordsB] = changedWordRanges(comparedA, comparedB, false);
    // Characters never reach across a line's end, so each line counts its own.
    const GraphemeIndex charactersA(textOfA);
    const GraphemeIndex charactersB(textOfB);
    if (marksWholeLines && wordsA.empty())
      wordsA.push_back(
          {0, charactersA.count() - (withoutTerminator(textOfA).size() < textOfA.size() ? 1 : 0)});
    for (const CharacterRange& range : wordsA) {
      result.first.push_back(
          a.shownRange(lineA, charactersA.utf16Offset(range.location), charactersA.utf16Offset(range.end())));
    }
    for (const CharacterRange& range : wordsB) {
      result.second.push_back(
          b.shownRange(lineB, charactersB.utf16Offset(range.location), charactersB.utf16Offset(range.end())));
    }
  }
  if (marksWholeLines) {
    for (qsizetype line : differences.removed)
      result.first.push_back(a.shownRange(line, 0, a.lines()[size_t(line)].size()));
    for (qsizetype line : differences.inserted)
      result.second.push_back(b.shownRange(line, 0, b.lines()[size_t(line)].size()));
  }
  return result;
}

}  // namespace vantry
