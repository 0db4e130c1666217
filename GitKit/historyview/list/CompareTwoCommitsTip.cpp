/*
 * Decides after a selection change whether the tip appears, going from stored defaults to window
 * layout to the selection itself. Each test that fails returns null, and the popover is built only
 * once all have passed. Two defaults carry the state between calls: a flag that ends the tip for
 * good and the time it was last shown.
 */
#include "GitKit/historyview/list/CompareTwoCommitsTip.h"

#include "GitKit/historyview/list/CompareTwoCommitsTipView.h"
#include "UtilityKit/ViewLookup.h"
#include "platform/UserDefaults.h"
#include "platform/ui/controls/Popover.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QTimeZone>

namespace vantry {

QDateTime CompareTwoCommitsTip::referenceDate() { return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC); }

double CompareTwoCommitsTip::secondsSinceReferenceDate(const QDateTime& date) {
  return double(referenceDate().msecsTo(date)) / 1000.0;
}

platform::ui::Popover* CompareTwoCommitsTip::showIfNeeded(QAbstractItemView* table, const QDateTime& now) {
  if (!table || !table->selectionModel()) return nullptr;
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const qsizetype selected = table->selectionModel()->selectedRows().size();
  // Runs before the other checks, so comparing two rows counts even if the tip was never shown.
  if (selected == 2) {
    defaults.setValue(kHaveComparedTwoCommitsKey, true);
    return nullptr;
  }
  if (defaults.boolValue(kHaveComparedTwoCommitsKey)) return nullptr;

  const double lastShown = defaults.doubleValue(kLastShownDateKey);
  if (lastShown > 0) {
    const double elapsed = secondsSinceReferenceDate(now) - lastShown;
    // Exactly 43200 seconds still refuses. A clock set back makes the elapsed time negative, which
    // refuses too.
    if (elapsed <= double(kMinimumInterval.count())) return nullptr;
  }

  // Only beside a history whose side of the window is open.
  QSplitter* split = table->window() ? enclosingSuperview<QSplitter>(table) : nullptr;
  if (!split || split->count() < 1) return nullptr;
  const QList<int> sizes = split->sizes();
  // A collapsed pane has size 0 in a splitter.
  if (sizes.isEmpty() || sizes.first() <= 0 || split->widget(0)->isHidden()) return nullptr;

  if (table->rect().isEmpty() || !table->model() || table->model()->rowCount() < 2 || selected != 1)
    return nullptr;

  // A tip: the keys and clicks that follow the selection are the list's.
  auto* popover =
      new platform::ui::Popover(new CompareTwoCommitsTipView, table, platform::ui::Popover::Behaviour::tip);
  // Closing deletes the popover, so the returned pointer is valid only until then.
  popover->setAttribute(Qt::WA_DeleteOnClose);
  const QRect bounds = table->rect();
  const QRect anchor(bounds.topLeft(),
                     QSize(bounds.width(), std::min(kMaximumAnchorHeight, bounds.height())));
  popover->showRelativeTo(anchor, table, platform::ui::Popover::Edge::right);
  // Stored only after showing, so refused calls don't restart the interval.
  defaults.setValue(kLastShownDateKey, secondsSinceReferenceDate(now));
  return popover;
}

}  // namespace vantry
