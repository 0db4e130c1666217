#pragma once

#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Kit/model/MergedResult.h"
#include "platform/ui/text/TextStorage.h"

#include <QObject>
#include <QUndoStack>

#include <cstdint>
#include <optional>
#include <set>

namespace vantry {

// A choice of the merge windows' menus and toolbar control: the selected
// segment takes a side's text, or both sides' joined with that side first,
// or every segment takes the side's.
struct ChooseAction {
  enum class Scope { segment, both, all };
  Scope scope = Scope::segment;
  Side side = Side::left;

  friend constexpr bool operator==(ChooseAction, ChooseAction) = default;

  // The choices by the names of their commands.
  static const ChooseAction left, bothLeftFirst, allFromLeft, right, bothRightFirst, allFromRight;
};
inline constexpr ChooseAction ChooseAction::left{Scope::segment, Side::left};
inline constexpr ChooseAction ChooseAction::bothLeftFirst{Scope::both, Side::left};
inline constexpr ChooseAction ChooseAction::allFromLeft{Scope::all, Side::left};
inline constexpr ChooseAction ChooseAction::right{Scope::segment, Side::right};
inline constexpr ChooseAction ChooseAction::bothRightFirst{Scope::both, Side::right};
inline constexpr ChooseAction ChooseAction::allFromRight{Scope::all, Side::right};

// A three-way merge as the user resolves it, widget-free: the merged text
// (the middle pane shows and edits this very storage), its undo history,
// the two sides it is chosen from, and the conflicts the user touched. The
// panes observe it and send it the user's choices; a save takes its text.
// Main thread only.
class MergeModel : public QObject {
  Q_OBJECT

 public:
  explicit MergeModel(QObject* parent = nullptr);
  ~MergeModel() override;

  // A new merge: the middle text becomes the merged text, with no undo
  // history and no conflict touched.
  void load(SharedAttributedString left, const platform::AttributedString& middle,
            SharedAttributedString right);

  platform::ui::TextStorage* middle() { return &m_middle; }
  const platform::AttributedString& middleText() const { return m_middle.attributedString(); }
  const platform::AttributedString& side(Side side) const { return *m_sides[side]; }
  QUndoStack* undoStack() { return &m_undoStack; }

  bool isChangeSegment(std::int64_t index) const;
  bool isConflictSegment(std::int64_t index) const;

  // A choice for the segment `index` of the merged text (ignored by the
  // choose-all actions), as one undo step. The single and both choices need
  // a change segment. Answers whether the merged text changed.
  bool choose(ChooseAction action, std::int64_t index);

  // Puts `contents` into segment `index` as one undo step: `contents` is
  // what the segment holds afterwards, final LF included (a lone LF is a
  // blank line), and empty makes the segment a placeholder. A segment that
  // ended its line still does, unless the contents are `exact` (a side's run
  // taken whole, whose line the next run goes on). A replaced conflict is
  // no longer untouched, until an undo puts its old text back; `chosenFrom`
  // records the side the text came from. Answers false, changing nothing,
  // when no run carries the index.
  bool replaceSegmentContents(std::int64_t index, const QString& contents,
                              std::optional<Side> chosenFrom = std::nullopt, bool exact = false);

  // The conflicts the user has resolved, by segment index; a change of the
  // set is announced.
  const std::set<std::int64_t>& touchedConflictedEntryIndexes() const { return m_touched; }
  void setTouchedConflictedEntryIndexes(std::set<std::int64_t> indexes);
  void insertTouchedConflictedEntryIndex(std::int64_t index);

  // The conflict after (before) segment `index`, wrapping around; none
  // without a conflict.
  std::optional<std::int64_t> nextConflict(std::int64_t index) const;
  std::optional<std::int64_t> previousConflict(std::int64_t index) const;

  // The merged file as the merged text holds it now.
  MergedText mergedText(const MergeFileFacts& facts) const;

 Q_SIGNALS:
  // A segment was replaced: by a choice, or by the undo or redo of one.
  void segmentReplaced(std::int64_t index);
  void didTouchConflictedEntry();
  // While the model still holds its text: a view showing it lets it go.
  void discarded();

 private:
  class ReplaceCommand;
  // What a segment holds and how it is marked, as a replacement and its
  // undo put it.
  struct SegmentState {
    QString contents;  // as for replaceSegmentContents
    bool untouchedConflict = false;
    std::optional<Side> chosenSide;
    bool exact = false;
  };
  // The replacement itself, as undo and redo run it again; answers the
  // state it replaced, none when no run carries the index.
  std::optional<SegmentState> replaceSegmentText(std::int64_t index, const SegmentState& state);
  bool chooseAll(Side side);

  platform::ui::TextStorage m_middle;
  QUndoStack m_undoStack;
  SideArray<SharedAttributedString> m_sides;
  std::set<std::int64_t> m_touched;
};

}  // namespace vantry
