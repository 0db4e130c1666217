/*
 * Cuts both texts of a comparison into segment runs and pairs them by position, first with first
 * and so on. Where line endings take part, each run's text goes through the newline restoration,
 * so runs that differ only in their endings give different strings. Long texts may have their two
 * sides read at the same time, each filling its own list; pairs are made once both lists are
 * complete.
 */
#include "Keel2Core/compare/AttributedStringPair.h"

#include "Keel2Core/compare/BothSides.h"
#include "Keel2Core/compare/DiffToolData.h"
#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

QString plainTextRestoringNewlines(const AttributedString& text) {
  const QString plain = text.string();
  // The marked line feeds and their endings first, so that the result is
  // made at its length, once.
  std::vector<std::pair<qsizetype, QString>> endings;
  // Grows by what each ending adds beyond the LF it replaces: 4 units holding two marked LFs with
  // two-unit endings make 6.
  qsizetype length = plain.size();
  // Each marked LF gives its own ending, also where neighbouring marks of one
  // kind would form a single run.
  for (qsizetype position = 0; position < plain.size();) {
    TextRange run;
    const auto kind = text.attribute(newlineTypeKey(), position, &run).as<DiffToolData::Newline>();
    if (kind) {
      const QString ending = rawValue(*kind);
      for (qsizetype index = run.location; index < run.end(); ++index) {
        // A mark may cover other characters, which stay as they are; an ending that is LF itself
        // needs no rewrite.
        if (plain[index] != u'\n' || ending == QStringLiteral("\n")) continue;
        endings.emplace_back(index, ending);
        length += ending.size() - 1;
      }
    }
    // Moves on by at least one unit, so an empty run cannot stall the loop.
    position = std::max(run.end(), position + 1);
  }
  if (endings.empty()) return plain;
  // Starts with undefined units, so the copies below must fill exactly `length` of them.
  QString result(length, Qt::Uninitialized);
  QChar* out = result.data();
  qsizetype from = 0;
  for (const auto& [index, ending] : endings) {
    out = std::copy(plain.constData() + from, plain.constData() + index, out);
    out = std::copy(ending.constData(), ending.constData() + ending.size(), out);
    // Steps over the LF that the ending replaced.
    from = index + 1;
  }
  std::copy(plain.constData() + from, plain.constData() + plain.size(), out);
  return result;
}

std::vector<SegmentPair> AttributedStringPair::segmentPairs() const {
  std::vector<SegmentPair> pairs;
  if (!a || !b) return pairs;
  const SideArray<const AttributedString*> texts{{a.get(), b.get()}};
  const auto textOf = [this](const AttributedString& text, TextRange range) {
    if (!highlightsNewlines) return text.substring(range).value_or(QString());
    return plainTextRestoringNewlines(text.attributedSubstring(range));
  };
  // Each side's runs are read on their own: the texts only are read.
  SideArray<std::vector<SegmentRun>> runs;
  forBothSides(a->length() + b->length(), [&](Side side) {
    const AttributedString& text = *texts[side];
    // A side without a readable segment list counts as having no runs, which leaves no pairs at
    // all.
    auto segments = segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{});
    runs[side].reserve(segments.size());
    for (auto& [segment, range] : segments)
      runs[side].push_back(
          {std::move(segment), range, textOf(text, range), isEmptySegmentAt(text, range.location)});
  });
  const size_t count = std::min(runs[Side::left].size(), runs[Side::right].size());
  pairs.reserve(count);
  for (size_t index = 0; index < count; ++index) {
    pairs.emplace_back(
        SideArray<SegmentRun>{{std::move(runs[Side::left][index]), std::move(runs[Side::right][index])}},
        highlightsNewlines);
  }
  return pairs;
}

}  // namespace vantry
