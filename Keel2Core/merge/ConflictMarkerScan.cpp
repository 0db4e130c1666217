#include "Keel2Core/merge/ConflictMarkerScan.h"

#include "GitCore/diff/GraphemeIndex.h"
#include "Utilities/Logging.h"

namespace vantry {

namespace {

// A match counts only when it ends between two characters, so a marker
// character fused with a following combining mark is no marker.
bool startsWithWhole(const QString& text, const QString& needle) {
  if (needle.isEmpty() || !text.startsWith(needle)) return false;
  return isGraphemeBoundary(text, needle.size());
}

}  // namespace

bool holdsConflictMarkers(const QString& left, const QString& right, const ConflictMarkers& conflictMarkers) {
  const QChar lf = QLatin1Char('\n');
  const QString lineNeedles[] = {lf + conflictMarkers.start, lf + conflictMarkers.original,
                                 lf + conflictMarkers.divider + lf, lf + conflictMarkers.end};
  // Every needle starts with a line feed: one walk over the line feeds
  // tries them all, rather than a search of the whole text for each.
  const auto lineTests = [&](const QString& text) {
    const QStringView view(text);
    for (qsizetype at = view.indexOf(lf); at >= 0; at = view.indexOf(lf, at + 1)) {
      for (const QString& needle : lineNeedles) {
        // Most lines differ from every needle in their first character.
        if (needle.size() > 1 && (at + 1 >= view.size() || view[at + 1] != needle[1])) continue;
        if (view.sliced(at).startsWith(needle) && isGraphemeBoundary(view, at + needle.size())) return true;
      }
    }
    return false;
  };
  return startsWithWhole(left, conflictMarkers.start) || startsWithWhole(right, conflictMarkers.start) ||
         lineTests(left) || lineTests(right);
}

ConflictLabels conflictLabels(const QString& text, const ConflictMarkers& conflictMarkers) {
  const auto labelAfter = [&text](const QString& marker) {
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
      if (at > 0 && text.at(at - 1) != QLatin1Char('\n')) continue;
      const qsizetype from = at + marker.size();
      // A longer run of the marker character is another marker.
      if (from < text.size() && text.at(from) == marker.at(0)) continue;
      const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), from);
      return text.mid(from, (lineEnd < 0 ? text.size() : lineEnd) - from);
    }
    return QString();
  };
  return ConflictLabels{labelAfter(conflictMarkers.start), labelAfter(conflictMarkers.end)};
}

void warnOfConflictMarkers() { OSLog::larkspan().info("Found a conflict marker in pre-merged content"); }

bool scanForConflictMarkers(const QString& left, const QString& right,
                            const ConflictMarkers& conflictMarkers) {
  const bool found = holdsConflictMarkers(left, right, conflictMarkers);
  if (found) warnOfConflictMarkers();
  return found;
}

}  // namespace vantry
