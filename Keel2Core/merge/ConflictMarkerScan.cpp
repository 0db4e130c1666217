#include "Keel2Core/merge/ConflictMarkerScan.h"

#include "GitCore/diff/GraphemeIndex.h"

#include <cstdio>

namespace vantry {

namespace {

// A match counts only when it ends between two characters, so a marker
// character fused with a following combining mark is no marker.
bool containsWhole(const QString& text, const QString& needle, bool atStartOnly) {
  if (needle.isEmpty() || text.size() < needle.size()) return false;
  qsizetype from = 0;
  while (true) {
    const qsizetype found = atStartOnly ? (text.startsWith(needle) ? 0 : -1) : text.indexOf(needle, from);
    if (found < 0) return false;
    const qsizetype end = found + needle.size();
    if (isGraphemeBoundary(text, end)) return true;
    if (atStartOnly) return false;
    from = found + 1;
  }
}

}  // namespace

bool scanForConflictMarkers(const QString& left, const QString& right,
                            const ConflictMarkers& conflictMarkers) {
  const QChar lf = QLatin1Char('\n');
  const auto lineTests = [&](const QString& text) {
    return containsWhole(text, lf + conflictMarkers.start, false) ||
           containsWhole(text, lf + conflictMarkers.original, false) ||
           containsWhole(text, lf + conflictMarkers.divider + lf, false) ||
           containsWhole(text, lf + conflictMarkers.end, false);
  };
  const bool found = containsWhole(left, conflictMarkers.start, true) ||
                     containsWhole(right, conflictMarkers.start, true) || lineTests(left) || lineTests(right);
  if (found) {
    std::fputs("WARN: found conflict marker in pre-merged content\n", stdout);
    std::fflush(stdout);
  }
  return found;
}

}  // namespace vantry
