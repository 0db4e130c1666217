#include "Keel2Kit/model/MergeModel.h"

#include "Keel2Core/compare/DiffToolData.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/model/ChangeNavigation.h"
#include "Keel2Kit/model/PaneAttributes.h"
#include "Keel2Kit/model/PaneIndex.h"

#include <QUndoCommand>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

const QString kReplacementMarkerReason = QStringLiteral("Empty Segment Marker (replacement)");

}  // namespace

// One segment replacement: redo puts the new text in, undo the old one,
// each through the same replacement, so markers and selection follow.
class MergeModel::ReplaceCommand : public QUndoCommand {
 public:
  ReplaceCommand(MergeModel* model, std::int64_t segment, SegmentState state)
      : m_model(model), m_segment(segment), m_new(std::move(state)) {}
  void redo() override {
    if (auto old = m_model->replaceSegmentText(m_segment, m_new)) m_old = std::move(*old);
  }
  void undo() override { m_model->replaceSegmentText(m_segment, m_old); }

 private:
  MergeModel* m_model;
  std::int64_t m_segment;
  SegmentState m_new;
  SegmentState m_old;
};

MergeModel::MergeModel(QObject* parent) : QObject(parent) {
  for (const Side side : kSides) m_sides[side] = std::make_shared<const AttributedString>();
}

MergeModel::~MergeModel() { Q_EMIT discarded(); }

void MergeModel::load(SharedAttributedString left, const AttributedString& middle,
                      SharedAttributedString right) {
  m_undoStack.clear();
  m_sides[Side::left] = left ? std::move(left) : std::make_shared<const AttributedString>();
  m_sides[Side::right] = right ? std::move(right) : std::make_shared<const AttributedString>();
  m_middle.setAttributedString(middle);
  setTouchedConflictedEntryIndexes({});
}

bool MergeModel::isChangeSegment(std::int64_t index) const {
  const std::optional<SegmentType> type = segmentTypeOfSegmentIndex(middleText(), index);
  return type && *type != SegmentType::context;
}

bool MergeModel::isConflictSegment(std::int64_t index) const {
  return segmentTypeOfSegmentIndex(middleText(), index) == SegmentType::conflict;
}

bool MergeModel::choose(ChooseAction action, std::int64_t index) {
  if (action.scope == ChooseAction::Scope::all) return chooseAll(action.side);
  if (!isChangeSegment(index)) return false;
  // A placeholder side holds nothing; a blank line is a line.
  SideArray<QString> texts;
  for (const Side each : kSides) texts[each] = segmentContents(side(each), index);
  QString contents = texts[action.side];
  Side from = action.side;
  if (action.scope == ChooseAction::Scope::both) {
    const Side second = opposite(action.side);
    const QString& first = texts[action.side];
    // The joined text's last line is the second side's.
    from = second;
    if (texts[Side::left].isEmpty()) {
      contents = texts[Side::right], from = Side::right;
    } else if (texts[Side::right].isEmpty()) {
      contents = texts[Side::left], from = Side::left;
    } else if (first.endsWith(QLatin1Char('\n'))) {
      contents = first + texts[second];
    } else {
      contents = first + QLatin1Char('\n') + texts[second];
    }
  }
  const bool conflict = isConflictSegment(index);
  if (!replaceSegmentContents(index, contents, from)) return false;
  if (conflict) insertTouchedConflictedEntryIndex(index);
  return true;
}

bool MergeModel::chooseAll(Side from) {
  const AttributedString& source = side(from);
  if (middleText().length() == 0) return false;
  m_undoStack.beginMacro(QString());
  const std::int64_t last = segmentIndexAt(middleText(), middleText().length() - 1);
  // Where the file ends, the side's own ending is taken too.
  const std::optional<std::int64_t> sourceEnd = lastSegmentWithContents(source);
  std::set<std::int64_t> touched = m_touched;
  for (std::int64_t i = 0; i <= last; ++i) {
    // A part shown out of place is the side's text twice: its own place
    // gives it.
    const QString contents = fileContents(source, rangeOfSegmentIndex(source, i));
    // A segment that already holds the text, with nothing to unmark, stays
    // as it is (the aligned context segments): replacing it would change
    // nothing but cost a redraw of its lines.
    const AttributedString& now = middleText();
    const std::optional<TextRange> current = rangeOfSegmentIndex(now, i);
    if (current && !current->isEmpty() && !isUntouchedConflictSegmentAt(now, current->location) &&
        (i != sourceEnd || chosenSideAt(now, current->location) == from) &&
        segmentContents(now, current) == contents) {
      continue;
    }
    replaceSegmentContents(i, contents, from, true);
    if (isConflictSegment(i)) touched.insert(i);
  }
  m_undoStack.endMacro();
  setTouchedConflictedEntryIndexes(std::move(touched));
  return true;
}

bool MergeModel::replaceSegmentContents(std::int64_t index, const QString& contents,
                                        std::optional<Side> chosenFrom, bool exact) {
  const std::optional<TextRange> range = rangeOfSegmentIndex(middleText(), index);
  if (!range || range->isEmpty()) return false;
  m_undoStack.push(new ReplaceCommand(this, index, SegmentState{contents, false, chosenFrom, exact}));
  return true;
}

std::optional<MergeModel::SegmentState> MergeModel::replaceSegmentText(std::int64_t index,
                                                                       const SegmentState& state) {
  const AttributedString& text = middleText();
  const std::optional<TextRange> run = rangeOfSegmentIndex(text, index);
  if (!run || run->isEmpty()) return std::nullopt;
  SegmentState old{segmentContents(text, run), isUntouchedConflictSegmentAt(text, run->location),
                   chosenSideAt(text, run->location), true};
  // An emptied segment is a placeholder line, which gives a file nothing.
  // A chosen text keeps the line end of a segment that ended its line.
  const QChar lf = QLatin1Char('\n');
  QString runText = state.contents;
  if (runText.isEmpty()) {
    runText = lf;
  } else if (!state.exact && !runText.endsWith(lf) && text.string().at(run->end() - 1) == lf) {
    runText += lf;
  }
  // The new characters are the segment's: they take the attributes of its
  // first character (of the placeholder line when it was one), but none of
  // the marks that described the old characters alone.
  platform::Attributes attributes = text.attributes(run->location);
  for (const platform::AttributeKey& key :
       {newlineTypeKey(), keel2HighlightKey(), keel2EmptyHighlightKey(), emptySegmentKey(),
        keel2UntouchedConflictSegmentKey(), chosenSideKey()}) {
    attributes.remove(key);
  }
  // The run is replaced whole, so its marks are those given here.
  if (state.contents.isEmpty()) {
    attributes.set(emptySegmentKey(), platform::AttributeValue::make(kReplacementMarkerReason));
  }
  // An undo that gives a conflict its own text back leaves it unresolved
  // again: written as git's conflict, not as the empty placeholder.
  if (state.untouchedConflict) {
    attributes.set(keel2UntouchedConflictSegmentKey(), platform::AttributeValue::make(true));
  }
  if (state.chosenSide) attributes.set(chosenSideKey(), platform::AttributeValue::make(*state.chosenSide));
  {
    // Part of an undo step: the text views sharing the history keep it.
    const platform::ui::TextStorage::UndoableEdit edit(m_middle);
    m_middle.replaceCharacters(*run, AttributedString(runText, attributes));
  }
  Q_EMIT segmentReplaced(index);
  return old;
}

void MergeModel::setTouchedConflictedEntryIndexes(std::set<std::int64_t> indexes) {
  if (indexes == m_touched) return;
  m_touched = std::move(indexes);
  Q_EMIT didTouchConflictedEntry();
}

void MergeModel::insertTouchedConflictedEntryIndex(std::int64_t index) {
  std::set<std::int64_t> touched = m_touched;
  touched.insert(index);
  setTouchedConflictedEntryIndexes(std::move(touched));
}

std::optional<std::int64_t> MergeModel::nextConflict(std::int64_t index) const {
  return changeNavigation::nextConflict(changeNavigation::Segments(&middleText()), index).selected;
}

std::optional<std::int64_t> MergeModel::previousConflict(std::int64_t index) const {
  return changeNavigation::previousConflict(changeNavigation::Segments(&middleText()), index).selected;
}

MergedText MergeModel::mergedText(const MergeFileFacts& facts) const {
  return vantry::mergedText({{m_sides[Side::left].get(), &middleText(), m_sides[Side::right].get()}}, facts);
}

}  // namespace vantry
