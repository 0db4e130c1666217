#include "GitKit/historyview/references/ReferencesLayout.h"

#include <algorithm>

namespace vantry {

QList<ReferencesLayout::Placement> ReferencesLayout::place(const QStringList& titles,
                                                           const QList<double>& measuredWidths,
                                                           double width) {
  const qsizetype count = std::min(titles.size(), measuredWidths.size());
  QList<Placement> placements;
  double start = 0;
  bool overflowShown = false;
  for (qsizetype i = 0; i < count; ++i) {
    Placement placement;
    placement.minX = start;
    placement.maxX = start + measuredWidths[i];
    start = placement.maxX;
    const bool isLast = i == count - 1;
    const double room = width - placement.minX;
    // Everything after the overflow chip is named by it already.
    if (overflowShown || placement.minX > width - kOverflowLabelWidth) {
      placements.append(placement);
      continue;
    }
    placement.showsFullLabel = isLast || room > kFullLabelRoom;
    // A position with too little room for its own chip folds into the
    // overflow chip even when its measured chip would end short of the
    // trailing room: otherwise it would draw nothing and no tooltip would
    // name it.
    placement.showsOverflowLabel =
        !isLast && (placement.maxX > width - kOverflowLabelWidth || !placement.showsFullLabel);
    if (placement.showsOverflowLabel) {
      overflowShown = true;
      const QStringList named = titles.mid(placement.showsFullLabel ? i + 1 : i, count);
      placement.overflowHelp = named.join(QLatin1Char('\n'));
    }
    placement.visibleWidth = room;
    placements.append(placement);
  }
  return placements;
}

}  // namespace vantry
