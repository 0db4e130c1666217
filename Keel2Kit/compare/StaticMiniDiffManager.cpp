#include "Keel2Kit/compare/StaticMiniDiffManager.h"

#include "Keel2Core/compare/AttributedStringPair.h"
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

void StaticMiniDiffManager::update() {
  if (m_started || !m_textViews[Side::left] || !m_textViews[Side::right]) return;
  m_started = true;
  AttributedStringPair texts;
  texts.a = std::make_shared<platform::AttributedString>(
      m_textViews[Side::left]->textStorage()->attributedString());
  texts.b = std::make_shared<platform::AttributedString>(
      m_textViews[Side::right]->textStorage()->attributedString());
  texts.highlightsNewlines = m_highlightsNewlines;
  QPointer<StaticMiniDiffManager> self(this);
  // Each segment's marks go to the main thread as they come, so this is no
  // one-result load.
  platform::runOnPool(m_token, [texts, self] {
    for (const SegmentPair& pair : texts.segmentPairs()) {
      if (platform::CancellationToken::isCurrentCancelled()) return;
      const SegmentType type = pair.type();
      if (type != SegmentType::conflict && type != SegmentType::modification &&
          type != SegmentType::unmatched) {
        continue;
      }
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
