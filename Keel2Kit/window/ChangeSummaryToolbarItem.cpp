/*
 * Counts the changes and conflicts in two compared texts and shows the total, or the place of the
 * selected one, in a small label. Selection changes, edits in either pane, a new controller and a
 * new conflict total all end in refresh(), which computes the summary anew from the panes' texts,
 * so no count can go stale between them. The label hides itself when there is nothing to count.
 */
#include "Keel2Kit/window/ChangeSummaryToolbarItem.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

#include <map>

namespace vantry {

ChangeSummary ChangeSummary::of(const platform::AttributedString& left,
                                const platform::AttributedString& right,
                                std::optional<std::int64_t> selectedSegment) {
  // Keyed by segment index, so a segment found in both texts counts once, with the left text's
  // type, and the walk below goes in index order. With change 1 and conflict 3 on the left, and
  // conflicts 3 and 5 on the right, there are 3 changes and 2 conflicts; selecting 5 gives change
  // 3 and conflict 2.
  std::map<std::int64_t, SegmentType> changes;
  for (const platform::AttributedString* text : {&left, &right})
    for (const NonContextSegment& segment : nonContextSegments(*text, {0, text->length()}))
      changes.emplace(segment.index, segment.type);
  ChangeSummary summary;
  summary.changeCount = std::int64_t(changes.size());
  std::int64_t number = 0;
  for (const auto& [index, type] : changes) {
    ++number;
    if (type == SegmentType::conflict) ++summary.conflictCount;
    // An empty selection equals no index, and a context segment is not in the map; both leave the
    // selected numbers unset.
    if (index != selectedSegment) continue;
    summary.selectedChange = number;
    if (type == SegmentType::conflict) summary.selectedConflict = summary.conflictCount;
  }
  return summary;
}

std::optional<QString> ChangeSummary::text(std::optional<std::int64_t> conflictTotal) const {
  using platform::ui::L;
  if (changeCount == 0) return std::nullopt;
  // Tested before the plain change, because a selected conflict has a change number too. A given
  // total replaces only the second number; the first is still counted from the texts.
  if (selectedConflict)
    return L("conflict.n.of.total", "Conflict %1 of %2")
        .arg(*selectedConflict)
        .arg(conflictTotal.value_or(conflictCount));
  if (selectedChange) return L("change.n.of.total", "Change %1 of %2").arg(*selectedChange).arg(changeCount);
  return L("changes.count", "%1 changes").arg(changeCount);
}

ChangeSummaryToolbarItem::ChangeSummaryToolbarItem(QWidget* parent) : QLabel(parent) {
  setObjectName(kIdentifier);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText,
                   platform::ui::SystemColors::color(platform::ui::SystemColor::tertiaryLabel));
  setPalette(colours);
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.9);
  setFont(small);
  refresh();
}

void ChangeSummaryToolbarItem::setKeel2ViewController(Keel2ViewController* controller) {
  // Without this the previous controller's panes would go on refreshing the label.
  for (const QMetaObject::Connection& connection : m_connections) disconnect(connection);
  m_connections.clear();
  m_keel2 = controller;
  if (controller) {
    m_connections.push_back(connect(controller->mergeSplitViewController(),
                                    &MergeSplitViewController::selectedEntryIndexDidChange, this,
                                    &ChangeSummaryToolbarItem::refresh));
    for (MergeToolTextViewController* pane : {controller->leftPane(), controller->rightPane()}) {
      m_connections.push_back(connect(pane->textView(), &platform::ui::TextView::selectionChanged, this,
                                      &ChangeSummaryToolbarItem::refresh));
      m_connections.push_back(connect(pane->textView()->textStorage(), &platform::ui::TextStorage::edited,
                                      this, &ChangeSummaryToolbarItem::refresh));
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
  const MergeToolTextView* right = m_keel2->rightPane()->textView();
  const platform::AttributedString& rightText = right->textStorage()->attributedString();
  const platform::AttributedString& leftText =
      m_keel2->leftPane()->textView()->textStorage()->attributedString();
  std::optional<std::int64_t> selected = right->selectedEntryIndex();
  // In an editable pane the segment under the start of the selection counts, not the selected
  // entry. An empty text has no character to look up.
  if (right->isEditable() && rightText.length() > 0)
    selected = segmentIndexAt(rightText, right->selectedRange().location);
  return ChangeSummary::of(leftText, rightText, selected);
}

void ChangeSummaryToolbarItem::refresh() {
  const std::optional<QString> shown = summary().text(m_conflictTotal);
  setText(shown.value_or(QString()));
  // The wording is updated on every refresh, but visibility and the signal only follow a real
  // switch between shown and hidden. The flag is set before the signal goes out, so a refresh
  // started by a receiver does not announce the same switch twice.
  if (m_isShown == shown.has_value()) return;
  m_isShown = shown.has_value();
  setVisible(m_isShown);
  Q_EMIT shownChanged(m_isShown);
}

}  // namespace vantry
