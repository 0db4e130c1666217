#pragma once

#include "Keel2Core/compare/AttributedStringTriple.h"
#include "Keel2Core/compare/Panes.h"
#include "platform/CancellationToken.h"
#include "platform/Published.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vantry {

class MergeToolTextView;

// Marks, inside the merged segment that holds the middle pane's selection,
// the characters that differ from the side the segment was taken from. The
// side of each segment is decided from its texts the first time it is
// asked for, switched after an edit when the other side has become closer,
// and set for all segments by a choose-all action. Highlights follow the
// middle text 0.05 s after its last change; each update cancels the one
// before. The words and the similarity are compared off the main thread on
// copies of the segment texts; everything else runs on the main thread.
class DynamicMiniDiffManager : public QObject {
  Q_OBJECT

 public:
  // The similarity of two texts is scored on at most this many UTF-16
  // units of each: the score's time grows with the product of the lengths
  // (its memory only with the shorter), and a segment of tens of thousands
  // of characters must not keep a core busy for seconds after a keystroke.
  static constexpr qsizetype kScoredLength = 2000;
  static constexpr int kDebounceMilliseconds = 50;

  explicit DynamicMiniDiffManager(MergePaneArray<MergeToolTextView*> textViews);
  ~DynamicMiniDiffManager() override;

  // The index of the last segment whose side was set; -1 before any.
  const platform::Published<std::int64_t>& segmentInvalidated() const { return m_segmentInvalidated; }

  // The side of a segment, decided the first time; none when its texts name
  // none (an untouched conflict, a modification equal to neither side). A
  // side decided after none was given is published: what was drawn without
  // it is drawn again. A first decision is not: whatever is drawn by the
  // side asks for it, so nothing drawn before it depended on it.
  std::optional<Side> side(std::int64_t segmentIndex);
  void assignSideToAllSegments(Side side);

  // Starts a new highlight update for the selected segment, cancelling the
  // running one; `afterTextChange` also re-evaluates the segment's side.
  void updateHighlights(bool afterTextChange);
  // Writes the changed ranges of the middle segment (pair side A).
  void applyHighlights(const SegmentPair& pair, const std::vector<platform::TextRange>& ranges);

  // The side a segment starts with; `untouchedConflict` when the middle
  // still holds the conflict as the merge left it.
  static std::optional<Side> initialSide(const SegmentTriple& triple, bool untouchedConflict);
  // The side whose text is closer to the middle text; a tie keeps `current`.
  static Side closestSide(const SegmentTriple& triple, Side current);
  // The similarity score over the first kScoredLength units of each text.
  static double cappedSimilarity(QStringView a, QStringView b);

 Q_SIGNALS:
  // An update wrote its highlights; for tests.
  void highlightsApplied();

 private:
  AttributedStringTriple liveTriple() const;
  void reevaluateSide();
  void publish(std::int64_t segmentIndex) { m_segmentInvalidated.send(segmentIndex); }

  MergeToolTextView* middle() const { return m_textViews[MergePane::middle]; }

  MergePaneArray<QPointer<MergeToolTextView>> m_textViews;
  QTimer m_debounce;
  platform::CancellationToken m_updateToken;
  std::map<std::int64_t, platform::CancellationToken> m_sideUpdateTokens;
  std::map<std::int64_t, Side> m_sides;
  std::set<std::int64_t> m_undecided;  // asked for, without a side then
  platform::Published<std::int64_t> m_segmentInvalidated{-1};
};

}  // namespace vantry
