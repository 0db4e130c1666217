/*
 * Counts the changes and conflicts in the texts of a compare view's panes and shows the
 * selection's place among them in a label. Selection signals lead straight to a refresh, which
 * builds a summary, words it, and shows or hides the label. The list of changes is kept between
 * refreshes, so moving the selection walks no text again. An edit drops that list and starts a
 * timer instead, and the next refresh counts afresh.
 */
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

#include <map>

namespace vantry {

std::vector<ChangeSummary::Change> ChangeSummary::changes(const platform::AttributedString& left,
                                                          const platform::AttributedString& right) {
  // The map merges a segment found in both texts into one entry and sorts by index: 2 and 5 on the
  // left with 2 and 7 on the right give 2, 5, 7. As emplace keeps the first entry, the left text
  // decides whether a shared segment is a conflict.
  std::map<std::int64_t, bool> found;
  for (const platform::AttributedString* text : {&left, &right})
    for (const NonContextSegment& segment : nonContextSegments(*text, {0, text->length()}))
      found.emplace(segment.index, segment.type == SegmentType::conflict);
  std::vector<Change> changes;
  changes.reserve(found.size());
  for (const auto& [segment, isConflict] : found) changes.push_back({segment, isConflict});
  return changes;
}

ChangeSummary ChangeSummary::of(const std::vector<Change>& changes,
                                std::optional<std::int64_t> selectedSegment) {
  ChangeSummary summary;
  summary.changeCount = std::int64_t(changes.size());
  for (const Change& change : changes) {
    // Counted before the selection is looked at, so the running count is also the 1-based number
    // of a selected conflict. With segments 3, 5 (conflict) and 8 (conflict) and 8 selected, the
    // result is change 3 of 3 and conflict 2 of 2.
    if (change.isConflict) ++summary.conflictCount;
    // An empty selection equals no segment, so both selected numbers then stay unset.
    if (change.segment != selectedSegment) continue;
    // The address difference gives the index, which needs the loop variable to be a reference into
    // the vector and not a copy.
    summary.selectedChange = std::int64_t(&change - changes.data()) + 1;
    if (change.isConflict) summary.selectedConflict = summary.conflictCount;
  }
  return summary;
}

std::optional<QString> ChangeSummary::text(std::optional<std::int64_t> conflictTotal) const {
  using platform::ui::L;
  if (changeCount == 0) return std::nullopt;
  // Tested before the plain change, because a selected conflict has a change number too.
  if (selectedConflict)
    return L("conflict.n.of.total", "Conflict %1 of %2")
        .arg(*selectedConflict)
        .arg(conflictTotal.value_or(conflictCount));
  if (selectedChange) return L("change.n.of.total", "Change %1 of %2").arg(*selectedChange).arg(changeCount);
  // English counts one change in the singular.
  if (changeCount == 1) return L("changes.count.one", "1 change");
  return L("changes.count", "%1 changes").arg(changeCount);
}

ChangeSummaryToolbarItem::ChangeSummaryToolbarItem(QWidget* parent) : QLabel(parent) {
  setObjectName(kIdentifier);
  m_pendingRefresh.setSingleShot(true);
  // A zero interval fires once control is back in the event loop, and restarting a pending timer
  // still gives a single recount.
  m_pendingRefresh.setInterval(0);
  connect(&m_pendingRefresh, &QTimer::timeout, this, &ChangeSummaryToolbarItem::refresh);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText,
                   platform::ui::SystemColors::color(platform::ui::SystemColor::tertiaryLabel));
  setPalette(colours);
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.9);
  setFont(small);
  // The shown flag starts true, so this first refresh, with no view and thus no changes, hides the
  // label.
  refresh();
}

void ChangeSummaryToolbarItem::setKeel2ViewController(Keel2ViewController* controller) {
  // Without this, the former view's panes would go on refreshing the label and dropping the list
  // counted for the new view.
  for (const QMetaObject::Connection& connection : m_connections) disconnect(connection);
  m_connections.clear();
  m_keel2 = controller;
  m_changes.reset();
  if (controller) {
    m_connections.push_back(connect(controller->mergeSplitViewController(),
                                    &MergeSplitViewController::selectedEntryIndexDidChange, this,
                                    &ChangeSummaryToolbarItem::refresh));
    for (const Side side : kSides) {
      MergeToolTextViewController* pane = controller->pane(mergePane(side));
      m_connections.push_back(connect(pane->textView(), &platform::ui::TextView::selectionChanged, this,
                                      &ChangeSummaryToolbarItem::refresh));
      // A load or a highlighting pass edits in many batches: one recount
      // after them, never one per batch over the whole text.
      m_connections.push_back(
          connect(pane->textView()->textStorage(), &platform::ui::TextStorage::edited, this, [this] {
            m_changes.reset();
            m_pendingRefresh.start();
          }));
    }
  }
  refresh();
}

void ChangeSummaryToolbarItem::setConflictTotal(std::optional<std::int64_t> total) {
  m_conflictTotal = total;
  refresh();
}

ChangeSummary ChangeSummaryToolbarItem::summary() const {
  if (!m_keel2) return {};
  const MergeToolTextView* right = m_keel2->pane(MergePane::right)->textView();
  const platform::AttributedString& rightText = right->textStorage()->attributedString();
  const platform::AttributedString& leftText =
      m_keel2->pane(MergePane::left)->textView()->textStorage()->attributedString();
  // An editable right pane goes by its caret instead of the selected entry; an empty text has no
  // position to look up and keeps the entry.
  std::optional<std::int64_t> selected = right->selectedEntryIndex();
  if (right->isEditable() && rightText.length() > 0)
    selected = segmentIndexAt(rightText, right->selectedRange().location);
  // Filled on demand in a const method, which is why the member is mutable.
  if (!m_changes) m_changes = ChangeSummary::changes(leftText, rightText);
  return ChangeSummary::of(*m_changes, selected);
}

void ChangeSummaryToolbarItem::refresh() {
  // This refresh already reads the current texts, so a recount still waiting would be wasted; a
  // later edit starts the timer again.
  m_pendingRefresh.stop();
  const std::optional<QString> shown = summary().text(m_conflictTotal);
  setText(shown.value_or(QString()));
  // Visibility and the signal change only on a real switch between something and nothing to say;
  // the text above is set every time.
  if (m_isShown == shown.has_value()) return;
  m_isShown = shown.has_value();
  setVisible(m_isShown);
  Q_EMIT shownChanged(m_isShown);
}

}  // namespace vantry
