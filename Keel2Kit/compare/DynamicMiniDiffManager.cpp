/*
 * Keeps the changed characters of the middle pane's selected segment highlighted. An edit restarts
 * a timer whose timeout calls updateHighlights; that picks the segment's side, compares the two
 * texts on a pool thread and posts the ranges back to the main thread, where applyHighlights
 * writes them as attributes. After an edit reevaluateSide then scores both sides in the background
 * and, if the other one wins, stores it, publishes the segment and starts another update.
 * Cancellation tokens drop superseded results, and the map of sides is touched on the main thread
 * only.
 */
#include "Keel2Kit/compare/DynamicMiniDiffManager.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/model/PaneAttributes.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "platform/DispatchQueue.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

// The plain comparison is cheap and settles most equal texts; the decomposed one also matches a
// precomposed letter with its base letter plus combining mark, such as U+00E9 with e and U+0301.
bool sameText(const QString& a, const QString& b) {
  return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

// At most `length` units from the start, never half a surrogate pair.
QStringView head(QStringView text, qsizetype length) {
  if (text.size() <= length) return text;
  // With a surrogate pair at indexes 1999 and 2000, a limit of 2000 would cut it in two, so the
  // head ends after 1999 units.
  if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  return text.first(length);
}

// A text of the storage shared without copying, for the main thread only.
std::shared_ptr<AttributedString> borrowed(MergeToolTextView* view) {
  if (!view) return nullptr;
  // The aliasing constructor with an empty owner makes a pointer that never deletes its target. It
  // is valid only while the view's storage lives, so it must not be kept beyond the call that
  // asked for it.
  return std::shared_ptr<AttributedString>(
      std::shared_ptr<void>(), const_cast<AttributedString*>(&view->textStorage()->attributedString()));
}

}  // namespace

DynamicMiniDiffManager::DynamicMiniDiffManager(MergePaneArray<MergeToolTextView*> textViews) {
  for (const MergePane pane : kMergePanes) m_textViews[pane] = textViews[pane];
  m_debounce.setSingleShot(true);
  m_debounce.setInterval(kDebounceMilliseconds);
  connect(&m_debounce, &QTimer::timeout, this, [this] { updateHighlights(true); });
  connect(middle(), &MergeToolTextView::textDidChange, &m_debounce, qOverload<>(&QTimer::start));
}

DynamicMiniDiffManager::~DynamicMiniDiffManager() {
  // Work on the pool can outlive this object. Cancelling makes it drop its result at the next
  // check, and the QPointer in each task covers a result that is already queued.
  m_updateToken.cancel();
  for (auto& [index, token] : m_sideUpdateTokens) token.cancel();
}

AttributedStringTriple DynamicMiniDiffManager::liveTriple() const {
  return {borrowed(m_textViews[MergePane::left]), borrowed(middle()),
          borrowed(m_textViews[MergePane::right])};
}

std::optional<Side> DynamicMiniDiffManager::initialSide(const SegmentTriple& triple, bool untouchedConflict) {
  const auto asModification = [&]() -> std::optional<Side> {
    // An empty middle goes to an empty side, left first when both are empty; with text on both
    // sides the comparisons below decide.
    if (triple.isMiddleEmpty()) {
      if (triple.isLeftEmpty()) return Side::left;
      if (triple.isRightEmpty()) return Side::right;
    }
    // Left is tried before right, so a middle equal to both sides is given to left.
    if (triple.isMiddleEmpty() == triple.isLeftEmpty() && sameText(triple.middleText(), triple.leftText())) {
      return Side::left;
    }
    if (triple.isMiddleEmpty() == triple.isRightEmpty() &&
        sameText(triple.middleText(), triple.rightText())) {
      return Side::right;
    }
    return std::nullopt;
  };
  switch (triple.type()) {
    case SegmentType::context:
      return Side::left;
    case SegmentType::insertion:
    case SegmentType::removal:
      // Emptiness alone decides here: with an empty left and text in the middle and right, the
      // middle differs from left and the answer is right.
      return triple.isMiddleEmpty() == triple.isLeftEmpty() ? Side::left : Side::right;
    case SegmentType::conflict:
      if (untouchedConflict) return std::nullopt;
      return asModification();
    case SegmentType::modification:
      return asModification();
    case SegmentType::unmatched:
      // Equal sides leave nothing to choose between. After that a lone side with text wins even
      // over an empty middle, which asModification would have given to the empty side.
      if (sameText(triple.leftText(), triple.rightText())) return std::nullopt;
      if (triple.isLeftEmpty() && !triple.isRightEmpty()) return Side::right;
      if (triple.isRightEmpty() && !triple.isLeftEmpty()) return Side::left;
      return asModification();
  }
  return std::nullopt;
}

double DynamicMiniDiffManager::cappedSimilarity(QStringView a, QStringView b) {
  return longestCommonRunSimilarity(head(a, kScoredLength), head(b, kScoredLength));
}

Side DynamicMiniDiffManager::closestSide(const SegmentTriple& triple, Side current) {
  const double left = cappedSimilarity(triple.leftText(), triple.middleText());
  const double right = cappedSimilarity(triple.rightText(), triple.middleText());
  if (left == right) return current;
  return left > right ? Side::left : Side::right;
}

std::optional<Side> DynamicMiniDiffManager::side(std::int64_t segmentIndex) {
  // A stored side is returned without looking at the texts again; only assignSideToAllSegments and
  // reevaluateSide replace it.
  if (const auto known = m_sides.find(segmentIndex); known != m_sides.end()) return known->second;
  if (!middle()) return std::nullopt;
  const std::optional<SegmentTriple> triple = liveTriple().segmentTriple(segmentIndex);
  if (!triple) return std::nullopt;
  const bool untouched = isUntouchedConflictSegmentAt(middle()->textStorage()->attributedString(),
                                                      triple->middleRange().location);
  const std::optional<Side> decided = initialSide(*triple, untouched);
  if (!decided) {
    // Nothing is stored in m_sides, so the next call decides afresh from the texts of that moment.
    m_undecided.insert(segmentIndex);
    return std::nullopt;
  }
  m_sides[segmentIndex] = *decided;
  // Asked for by a paint, a first decision would only ask for the same
  // paint again.
  if (m_undecided.erase(segmentIndex)) publish(segmentIndex);
  return decided;
}

void DynamicMiniDiffManager::assignSideToAllSegments(Side side) {
  // Segments are numbered in text order from 0, so the last character's index is the highest. With
  // an empty text or no middle view, segment 0 is still set.
  std::int64_t last = 0;
  if (middle()) {
    const AttributedString& text = middle()->textStorage()->attributedString();
    if (text.length() > 0) last = segmentIndexAt(text, text.length() - 1);
  }
  for (std::int64_t index = 0; index <= last; ++index) {
    m_sides[index] = side;
    publish(index);
  }
}

void DynamicMiniDiffManager::updateHighlights(bool afterTextChange) {
  // Cancelling comes before every early return, so an older comparison cannot write its ranges
  // after the selection has moved to a segment without a side.
  m_updateToken.cancel();
  m_updateToken = platform::CancellationToken();
  if (!middle()) return;
  const std::optional<Side> segmentSide = side(middle()->selectedEntryIndex());
  if (!segmentSide) return;
  const std::optional<SegmentTriple> triple =
      liveTriple().segmentTripleAtCharacterIndex(middle()->selectedRange().location);
  if (!triple) return;
  const SegmentPair pair = triple->segmentPair(*segmentSide == Side::left);
  const platform::CancellationToken token = m_updateToken;
  QPointer<DynamicMiniDiffManager> self(this);
  // The word comparison may take a while on a long segment; the main
  // thread only writes its result, and not after a newer update started.
  QThreadPool::globalInstance()->start(
      [self, token, pair, afterTextChange] {
        std::optional<SegmentPair::ChangedRanges> ranges;
        {
          const platform::CancellationToken::Scope scope(token);
          ranges = pair.computeMiniDiffs(true);
        }
        // Checked here to spare the trip to the main thread, and once more there, since a newer
        // update may start while the result is queued.
        if (!ranges || token.isCancelled()) return;
        platform::DispatchQueue::main().async(
            [self, token, pair, changed = std::move(ranges->first), afterTextChange] {
              if (!self || token.isCancelled()) return;
              self->applyHighlights(pair, changed);
              if (afterTextChange && pair.type() != SegmentType::context) self->reevaluateSide();
            });
      },
      QThread::HighPriority);
}

void DynamicMiniDiffManager::applyHighlights(const SegmentPair& pair, const std::vector<TextRange>& ranges) {
  if (!middle()) return;
  const std::int64_t index = middle()->selectedEntryIndex();
  platform::ui::TextStorage& storage = *middle()->textStorage();
  const platform::AttributeValue value = platform::AttributeValue::make(pair.type());
  // No return may be added between this call and endEditing, which has to close it.
  storage.beginEditing();
  const qsizetype start = pair.rangeA().location;
  // The text may have become shorter since the comparison began. A start of 90 and a length of 20
  // in a storage of 100 clear 10 characters; a start beyond the end gives a negative length and
  // clears nothing.
  const qsizetype clearLength = std::min(pair.rangeA().length, storage.length() - start);
  if (start >= 0 && clearLength > 0) {
    storage.removeAttribute(keel2EmptyHighlightKey(), {start, clearLength});
    storage.removeAttribute(keel2HighlightKey(), {start, clearLength});
  }
  const std::optional<TextRange> segment = rangeOfSegmentIndex(storage.attributedString(), index);
  const auto inSegment = [&](qsizetype position) {
    return segment && position >= segment->location && position < segment->end();
  };
  for (const TextRange& range : ranges) {
    const qsizetype length = storage.length();
    // Nothing is shown at the very start or end of the text.
    if (length == 0 || range.location <= 0 || range.end() >= length) continue;
    // For an empty range the second test looks at the character before it, so one at the very
    // start of the segment is skipped.
    if (!inSegment(range.location) || !inSegment(range.end() - 1)) continue;
    if (range.length > 0) {
      storage.addAttribute(keel2HighlightKey(), value, range);
    } else {
      // An empty range has no character of its own to carry the attribute, so the one at its place
      // is marked: a range at 15 marks 15 to 16.
      const qsizetype at = std::min(range.location, pair.rangeA().end() - 1);
      storage.addAttribute(keel2EmptyHighlightKey(), value, {at, 1});
    }
  }
  storage.endEditing();
  // Sent even when there was no range to write, as the old highlights were cleared all the same.
  Q_EMIT highlightsApplied();
}

void DynamicMiniDiffManager::reevaluateSide() {
  if (!middle()) return;
  const std::int64_t index = middle()->selectedEntryIndex();
  if (auto pending = m_sideUpdateTokens.find(index); pending != m_sideUpdateTokens.end()) {
    // Only this segment's pending score is dropped; one running for another segment may still
    // finish and switch that segment.
    pending->second.cancel();
  }
  const std::optional<Side> current = side(index);
  if (!current) return;
  const std::optional<SegmentTriple> triple =
      liveTriple().segmentTripleAtCharacterIndex(middle()->selectedRange().location);
  if (!triple) return;
  // An untouched conflict is not scored, so a side it got from assignSideToAllSegments stays until
  // the text is edited.
  if (isUntouchedConflictSegmentAt(middle()->textStorage()->attributedString(),
                                   triple->middleRange().location)) {
    return;
  }
  const platform::CancellationToken token;
  m_sideUpdateTokens[index] = token;
  QPointer<DynamicMiniDiffManager> self(this);
  QThreadPool::globalInstance()->start(
      [self, token, triple = *triple, current = *current, index] {
        Side closest;
        {
          const platform::CancellationToken::Scope scope(token);
          closest = closestSide(triple, current);
        }
        if (token.isCancelled() || closest == current) return;
        platform::DispatchQueue::main().async([self, token, closest, index] {
          if (!self || token.isCancelled()) return;
          self->m_sides[index] = closest;
          self->publish(index);
          // The highlights on screen were made against the former side, so they are redone. That
          // run scores the same texts again, finds the closest side already current and stops
          // there, which ends the cycle.
          self->updateHighlights(true);
        });
      },
      QThread::LowPriority);
}

}  // namespace vantry
