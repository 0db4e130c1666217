#pragma once

#include <QByteArray>
#include <QString>

namespace vantry::app {

// A description of every comparison window for the application's
// end-to-end tests: its title, change count, and per side the heading and
// the segment types in order, as JSON; and of every difftool window: its
// title, listed files, the file shown and loaded, and the segment types of
// each side. Written whole (temporary name, then rename) to the file named
// by kComparisonStateEnvironment after each comparison or difftool load
// ends and each change of a difftool window's file list; nothing is
// written while that variable is unset.
inline constexpr char kComparisonStateEnvironment[] = "VANTRY_COMPARISON_STATE";

QByteArray comparisonStateJson();
void writeComparisonStateDump();
// Has every difftool window write the description after its loads and
// file-list changes, from its first showing on; nothing while the variable
// is unset. Called once, at launch.
void watchDiffToolWindowsForStateDump();

}  // namespace vantry::app
