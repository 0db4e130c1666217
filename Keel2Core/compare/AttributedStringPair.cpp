#include "Keel2Core/compare/AttributedStringPair.h"

#include "Keel2Core/compare/DiffToolData.h"
#include "Keel2Core/compare/SegmentAttributes.h"

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

QString plainTextRestoringNewlines(const AttributedString& text) {
  QString result;
  const QString plain = text.string();
  result.reserve(plain.size());
  // Each marked LF gives its own ending, also where neighbouring marks of one
  // kind would form a single run.
  for (qsizetype position = 0; position < plain.size();) {
    TextRange run;
    const auto kind = text.attribute(newlineTypeKey(), position, &run).as<DiffToolData::Newline>();
    if (kind) {
      for (qsizetype index = run.location; index < run.end(); ++index) {
        result += plain[index] == u'\n' ? rawValue(*kind) : QString(plain[index]);
      }
    } else {
      result += QStringView(plain).mid(run.location, run.length);
    }
    position = std::max(run.end(), position + 1);
  }
  return result;
}

std::vector<SegmentPair> AttributedStringPair::segmentPairs() const {
  std::vector<SegmentPair> pairs;
  if (!a || !b) return pairs;
  const auto runsA = segmentsAndRanges(*a).value_or(std::vector<SegmentAndRange>{});
  const auto runsB = segmentsAndRanges(*b).value_or(std::vector<SegmentAndRange>{});
  const auto textOf = [this](const AttributedString& text, TextRange range) {
    if (!highlightsNewlines) return text.substring(range).value_or(QString());
    return plainTextRestoringNewlines(text.attributedSubstring(range));
  };
  const size_t count = std::min(runsA.size(), runsB.size());
  pairs.reserve(count);
  for (size_t index = 0; index < count; ++index) {
    const auto& [segmentA, rangeA] = runsA[index];
    const auto& [segmentB, rangeB] = runsB[index];
    pairs.push_back({segmentA, rangeA, textOf(*a, rangeA), isEmptySegmentAt(*a, rangeA.location), segmentB,
                     rangeB, textOf(*b, rangeB), isEmptySegmentAt(*b, rangeB.location), highlightsNewlines});
  }
  return pairs;
}

}  // namespace vantry
