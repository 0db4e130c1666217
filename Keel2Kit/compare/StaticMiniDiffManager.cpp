#include "Keel2Kit/compare/StaticMiniDiffManager.h"

#include "Keel2Core/compare/AttributedStringPair.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/model/PaneAttributes.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "platform/BackgroundLoad.h"
#include "platform/DispatchQueue.h"

#include <QCoreApplication>

#include <algorithm>

namespace vantry {

StaticMiniDiffManager::StaticMiniDiffManager(SideArray<MergeToolTextView*> textViews, bool highlightsNewlines)
    : m_highlightsNewlines(highlightsNewlines) {
  for (const Side side : kSides) m_textViews[side] = textViews[side];
}

StaticMiniDiffManager::~StaticMiniDiffManager() { m_token.cancel(); }

namespace {

bool marksWords(SegmentType type) {
  return type == SegmentType::conflict || type == SegmentType::modification || type == SegmentType::unmatched;
}

// One side's run of a segment, with its text as the word comparison reads
// it: with `highlightsNewlines` the line endings of the source.
SegmentRun segmentRun(const platform::AttributedString& text, const SegmentAndRange& run,
                      bool highlightsNewlines) {
  QString contents = highlightsNewlines ? plainTextRestoringNewlines(text.attributedSubstring(run.second))
                                        : text.substring(run.second).value_or(QString());
  return {run.first, run.second, std::move(contents), isEmptySegmentAt(text, run.second.location)};
}

}  // namespace

void StaticMiniDiffManager::update() {
  if (m_started || !m_textViews[Side::left] || !m_textViews[Side::right]) return;
  m_started = true;
  SideArray<std::shared_ptr<const platform::AttributedString>> texts;
  for (const Side side : kSides)
    texts[side] = std::make_shared<const platform::AttributedString>(
        m_textViews[side]->textStorage()->attributedString());
  const bool highlightsNewlines = m_highlightsNewlines;
  QPointer<StaticMiniDiffManager> self(this);
  // Each segment's marks go to the main thread as they come, so this is no
  // one-result load.
  platform::runOnPool(m_token, [texts, highlightsNewlines, self] {
    // The pairs are made one at a time and only for the segments whose words
    // are compared: the texts of every segment at once were a second copy of
    // both sides for as long as the comparison ran.
    SideArray<std::vector<SegmentAndRange>> runs;
    for (const Side side : kSides) {
      std::optional<std::vector<SegmentAndRange>> segments = segmentsAndRanges(*texts[side]);
      // A side holding something that is not a segment has no pairs.
      if (!segments) return;
      runs[side] = std::move(*segments);
    }
    const size_t count = std::min(runs[Side::left].size(), runs[Side::right].size());
    for (size_t index = 0; index < count; ++index) {
      if (platform::CancellationToken::isCurrentCancelled()) return;
      if (!marksWords(runs[Side::left][index].first->type())) continue;
      const SegmentPair pair(
          SideArray<SegmentRun>{
              {segmentRun(*texts[Side::left], runs[Side::left][index], highlightsNewlines),
               segmentRun(*texts[Side::right], runs[Side::right][index], highlightsNewlines)}},
          highlightsNewlines);
      std::optional<SegmentPair::ChangedRanges> ranges = pair.computeMiniDiffs(false);
      if (!ranges) continue;
      platform::DispatchQueue::main().async([self, pair, ranges = std::move(*ranges)] {
        if (self) self->applyHighlights(pair, ranges);
      });
    }
  });
}

void StaticMiniDiffManager::applyHighlights(const SegmentPair& pair,
                                            const SegmentPair::ChangedRanges& ranges) {
  const platform::AttributeValue value = platform::AttributeValue::make(pair.type());
  const auto mark = [&](MergeToolTextView* view, const std::vector<platform::TextRange>& changed,
                        platform::TextRange segment) {
    if (!view) return;
    platform::ui::TextStorage& storage = *view->textStorage();
    const qsizetype length = storage.attributedString().length();
    storage.beginEditing();
    for (const platform::TextRange& range : changed) {
      // An empty change marks the one character beside it, within the segment.
      const platform::TextRange target =
          range.length > 0
              ? range
              : platform::TextRange{std::min(range.location, segment.location + segment.length - 1), 1};
      if (target.location < 0 || target.end() > length) continue;
      storage.addAttribute(range.length > 0 ? keel2HighlightKey() : keel2EmptyHighlightKey(), value, target);
    }
    storage.endEditing();
  };
  mark(m_textViews[Side::left], ranges.first, pair.rangeA());
  mark(m_textViews[Side::right], ranges.second, pair.rangeB());
}

}  // namespace vantry
