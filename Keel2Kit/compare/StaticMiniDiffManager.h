#pragma once

#include "Keel2Core/compare/Panes.h"
#include "Keel2Core/compare/SegmentPair.h"
#include "platform/CancellationToken.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace vantry {

class MergeToolTextView;

// Marks, once per loaded comparison, the characters that differ inside each
// changed segment of the two panes. The words are compared off the main
// thread on a snapshot of the texts; the marks are written on the main
// thread, and not at all once the manager is gone (a newer load replaced
// it). Main thread only, apart from the comparison itself.
class StaticMiniDiffManager : public QObject {
  Q_OBJECT

 public:
  StaticMiniDiffManager(SideArray<MergeToolTextView*> textViews, bool highlightsNewlines);
  ~StaticMiniDiffManager() override;

  // Starts the comparison; later calls do nothing.
  void update();

 private:
  void applyHighlights(const SegmentPair& pair, const SegmentPair::ChangedRanges& ranges);

  SideArray<QPointer<MergeToolTextView>> m_textViews;
  bool m_highlightsNewlines;
  bool m_started = false;
  // Cancelled when the manager goes: the comparison stops between segments.
  platform::CancellationToken m_token;
};

}  // namespace vantry
