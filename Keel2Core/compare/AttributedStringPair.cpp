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
  const SideArray<const AttributedString*> texts{{a.get(), b.get()}};
  SideArray<std::vector<SegmentAndRange>> runs;
  for (const Side side : kSides)
    runs[side] = segmentsAndRanges(*texts[side]).value_or(std::vector<SegmentAndRange>{});
  const auto textOf = [this](const AttributedString& text, TextRange range) {
    if (!highlightsNewlines) return text.substring(range).value_or(QString());
    return plainTextRestoringNewlines(text.attributedSubstring(range));
  };
  const size_t count = std::min(runs[Side::left].size(), runs[Side::right].size());
  pairs.reserve(count);
  for (size_t index = 0; index < count; ++index) {
    SideArray<SegmentRun> pair;
    for (const Side side : kSides) {
      const auto& [segment, range] = runs[side][index];
      pair[side] = {segment, range, textOf(*texts[side], range),
                    isEmptySegmentAt(*texts[side], range.location)};
    }
    pairs.emplace_back(std::move(pair), highlightsNewlines);
  }
  return pairs;
}

}  // namespace vantry
