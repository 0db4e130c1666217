#pragma once

#include "GitCore/diff/GraphemeIndex.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Core/merge/DeconstructedConflict.h"
#include "Keel2Core/merge/TextSlice.h"
#include "platform/AttributedString.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace vantry {

// How far the rows built so far have read one side's input text, and the
// text that a boundary move took past a conflict for the next region.
class MergeSideProgress {
 public:
  explicit MergeSideProgress(const QString& contents);

  // In characters (grapheme clusters) of the input text.
  qsizetype readPosition() const { return m_readPosition; }
  // Moves the read position on by `characters`, stopping at the text's end.
  void advance(qsizetype characters);
  // Whether the input text from the read position on starts with the
  // characters of `text` (canonically equal); an empty text always does.
  bool remainingStartsWith(QStringView text) const;
  // The characters of `text`; a stretch of an input text whose characters
  // are all one code unit is not read for them.
  qsizetype charactersIn(const TextSlice& text) const;

  // Replaces this side's text in the next region; set only when not empty.
  std::optional<TextSlice> carriedText;

 private:
  qsizetype characterCount() const;
  qsizetype utf16Offset(qsizetype characters) const;

  QString m_contents;
  // None when every character is one code unit: offsets are then
  // positions, and the index of a large text would be larger than it.
  std::optional<GraphemeIndex> m_characters;
  qsizetype m_readPosition = 0;
};

// The working state of one merge build: each pane's pieces in row order and
// each side's progress. A boundary move changes it in place.
struct MergeBuildState {
  MergeBuildState(const QString& leftContents, const QString& rightContents)
      : progress{{MergeSideProgress(leftContents), MergeSideProgress(rightContents)}} {}

  MergePaneArray<std::vector<platform::AttributedString>> pieces;
  SideArray<MergeSideProgress> progress;
};

// Before the pieces of a conflict row are made: when the region before it
// ends with a left `removal` run in which that side's conflict text begins,
// the conflict is shown there. The run keeps what stands before the text,
// the side's component becomes a side conflict of its text, and what
// follows is carried into the next region. The side is the left one when
// the run holds text, the right one when it is a placeholder. `nextLeft` and
// `nextRight` are the next row's side components, none at the last row.
// Answers whether a side moved; nothing changes otherwise.
bool moveConflictBoundary(MergeBuildState& state, DeconstructedConflict::Component& left,
                          DeconstructedConflict::Component& right,
                          const DeconstructedConflict::Component* nextLeft,
                          const DeconstructedConflict::Component* nextRight);

}  // namespace vantry
