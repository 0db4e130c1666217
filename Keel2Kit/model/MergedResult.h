#pragma once

#include "Keel2Core/compare/Panes.h"
#include "Keel2Core/merge/ConflictMarkerScan.h"
#include "Keel2Core/merge/MergeSideFiles.h"
#include "platform/AttributedString.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantry {

// What a merge knows of its files besides the pane texts: whether each file
// ended its last line (the panes end every line), and how git wrote a
// conflict, so that an unresolved one is written back as git wrote it.
struct MergeFileFacts {
  MergePaneArray<bool> endsWithNewline{{true, true, true}};
  ConflictMarkers conflictMarkers = ConflictMarkers::defaultMarkers();
  ConflictLabels conflictLabels;
  // The stages of the conflicted path: how each side's file is written.
  MergeSideFiles sideFiles;
};

// The merged file as the middle pane holds it: its pieces in text order
// (LF line ends) and whether its last line ends with a line end.
struct MergedText {
  std::vector<QString> pieces;
  bool endsWithNewline = true;
  // Whether a conflict is written as git wrote it.
  bool hasUntouchedConflict = false;
  // The lines each side alone gives the text: a segment that holds one
  // side's text (or was chosen from it) and not the other's; an untouched
  // conflict gives each side its own lines.
  SideArray<qsizetype> keptLines{};
  // The lines of the segments last chosen from each side, whatever else
  // holds them: what tells the sides apart where their texts agree.
  SideArray<qsizetype> chosenLines{};
};

// The side a middle segment's text was last chosen from, on the segment's
// run: a `Side`. Only the end of the file depends on it, where both sides
// end in the same line but only one of them ends that line.
platform::AttributeKey chosenSideKey();
std::optional<Side> chosenSideAt(const platform::AttributedString& text, qsizetype position);

// What segment `index` of a pane holds: its run, final line feed included;
// nothing for a placeholder or a segment the pane lacks. A run of one line
// feed that is no placeholder is a blank line.
QString segmentContents(const platform::AttributedString& text, std::int64_t index);
// The same for the run of a segment already looked up (none: no such run).
QString segmentContents(const platform::AttributedString& text, std::optional<platform::TextRange> run);
// What segment `index` of a side pane gives its own file: its contents,
// but nothing for a conflict's part shown out of place, whose text the side
// holds in its own place too.
QString fileContents(const platform::AttributedString& text, std::optional<platform::TextRange> run);

// The index of the last segment of a side pane that gives its file
// something (fileContents); none when no segment does.
std::optional<std::int64_t> lastSegmentWithContents(const platform::AttributedString& text);

// The merged file of the three pane texts, widget-free: each middle segment
// gives its contents, except that a conflict the user has not resolved is
// written as git wrote it (its markers around both sides' texts), so that
// saving never drops a side the user did not choose against. The last
// line ends as the file it came from ended it.
MergedText mergedText(const MergePaneArray<const platform::AttributedString*>& panes,
                      const MergeFileFacts& facts);

}  // namespace vantry
