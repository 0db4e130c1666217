/*
 * Makes a text view into one pane of a comparison, with a gutter, a selected segment, placeholder
 * markers that can be undone, and a merge model's text and history when one is set. Edits of the
 * storage reach a listener that keeps the line count in step and gathers the edited range.
 * didChangeText() then joins a booked marker to the edit, uses the gathered range up to look for
 * line ends other than LF, and announces the change. The selection and the selected entry drive
 * each other in an editable pane, with a flag that stops the circle.
 */
#include "Keel2Kit/panes/MergeToolTextView.h"

#include "GitCore/git/Preferences.h"
#include "Keel2Core/compare/DiffToolData.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/model/MergeModel.h"
#include "Keel2Kit/model/MergedResult.h"
#include "Keel2Kit/model/PaneAttributes.h"
#include "Keel2Kit/panes/MergeToolScroller.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/panes/PaneGeometry.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/controls/FocusFrame.h"
#include "platform/ui/text/TextFindBar.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoCommand>
#include <QUndoStack>

#include <cmath>

namespace vantry {

using platform::TextRange;

// One marker change: redo sets the state, undo sets the other one, each
// announced as a text change like any edit.
class MergeToolTextView::MarkerCommand : public QUndoCommand {
 public:
  MarkerCommand(MergeToolTextView* view, std::int64_t segment, bool placeholder)
      : m_view(view), m_segment(segment), m_placeholder(placeholder) {}
  // Also makes the change the first time, since pushing a command on a QUndoStack runs its redo().
  void redo() override { m_view->setMarker(m_segment, m_placeholder); }
  // The opposite state is the one before, because pushMarker() makes no command for a segment that
  // already has the wanted state.
  void undo() override { m_view->setMarker(m_segment, !m_placeholder); }

 private:
  MergeToolTextView* m_view;
  // An index and not a range: edits move the text about, and setMarker() looks the range up
  // afresh.
  std::int64_t m_segment;
  bool m_placeholder;
};

MergeToolTextView::MergeToolTextView(QWidget* parent) : TextView(parent) {
  // A read-only pane draws no caret; the ring tells which pane the keys
  // reach. An editable pane's caret does that.
  platform::ui::FocusFrame::attach(this)->setWanted([this] { return !isEditable(); });
  connect(this, &TextView::selectionChanged, this, &MergeToolTextView::selectionDidChange);
  connect(this, &TextView::textStorageEdited, this,
          [this](platform::ui::TextStorage::EditMask mask, TextRange range, qsizetype delta) {
            // Only characters move line breaks; the panes restyle whole texts.
            // A replacing text was counted as it is.
            if ((mask & platform::ui::TextStorage::Edit::characters) && !m_replacingText &&
                m_countedStorage == textStorage()) {
              // Until gutterWidth() has counted this storage there is no count to follow. Three
              // paragraphs have two line feeds between them, hence the minus one.
              m_lineCount.update(textStorage()->attributedString(), range, delta, paragraphs().count() - 1);
            }
            const TextRange previous = m_editedSinceChange.value_or(range);
            const qsizetype start = std::min(previous.location, range.location);
            // One range spans the stretches gathered so far: an edit of 10 to 15 and then one of
            // 40 to 42 give 10 to 42.
            m_editedSinceChange = TextRange{start, std::max(previous.end(), range.end()) - start};
          });
  m_wrapLinesListener =
      Preferences::wrapLinesPublisher().subscribe([self = QPointer(this)](const bool& wrap) {
        // The setting may be written on any thread; the view follows on its own.
        platform::DispatchQueue::main().async([self, wrap] {
          // The view may be gone by the time the main queue runs this block; the guarded pointer
          // is null then.
          if (self) self->applyWrapLines(wrap);
        });
      });
  applyWrapLines(Preferences::wrapLines());
}

MergeToolTextView::~MergeToolTextView() = default;

MergeToolTextViewController* MergeToolTextView::viewController() const { return m_viewController; }

void MergeToolTextView::setViewController(MergeToolTextViewController* controller) {
  m_viewController = controller;
}

void MergeToolTextView::setStyle(const PaneStyle& style) {
  m_style = style;
  QPalette colours = palette();
  colours.setColor(QPalette::Base, style.textBackground);
  colours.setColor(QPalette::Text, style.text);
  setPalette(colours);
  setFont(style.diffFont);
  viewport()->update();
}

double MergeToolTextView::digitAdvance() {
  // The width may be asked for before the gutter has a renderer, so a short-lived one with the
  // same font answers. An existing one is given the font first, so that a change of style reaches
  // the width.
  if (!m_layoutManager.lineNumberRenderer()) {
    LineNumberRenderer probe(LineNumberRenderer::SizeClass::normal, m_style.diffFont);
    return probe.digitAdvance();
  }
  m_layoutManager.lineNumberRenderer()->setFont(m_style.diffFont);
  return m_layoutManager.lineNumberRenderer()->digitAdvance();
}

void MergeToolTextView::setSelectedEntryIndex(std::int64_t index) {
  const std::int64_t previous = m_selectedEntryIndex;
  m_selectedEntryIndex = index;
  entryDidChange(previous);
}

// Shared by the setter and selectionDidChange(); m_selectedEntryIndex must hold the new index
// already. Both segments are repainted in any pane, but the signal, the focus and the move of the
// caret are for an editable one.
void MergeToolTextView::entryDidChange(std::int64_t previous) {
  const std::int64_t current = m_selectedEntryIndex;
  if (current == previous) return;
  setNeedsDisplay(previous);
  setNeedsDisplay(current);
  if (!isEditable()) return;
  Q_EMIT selectedEntryIndexDidChange();
  if (window()->isVisible()) setFocus();
  // Here the caret chose the entry, and moving it would take it from where the user put it.
  if (m_settingEntryFromSelection) return;
  const auto range = rangeOfSegmentIndex(textStorage()->attributedString(), current);
  if (!range || range->isEmpty()) return;
  const qsizetype location = selectedRange().location;
  if (location < range->location || location >= range->end()) {
    // The caret goes before the segment's last character, not behind it: for a segment at 20 of
    // length 5 that is 24, as 25 is already the next segment's. A caret inside the segment stays
    // where it is.
    setSelectedRange(TextRange{range->end() - 1, 0});
  }
}

bool MergeToolTextView::selectedChangeSegment() const {
  const auto segment = segmentAt(textStorage()->attributedString(), selectedRange().location);
  return segment && segment->isNonContext();
}

bool MergeToolTextView::selectedConflictSegment() const {
  const auto segment = segmentAt(textStorage()->attributedString(), selectedRange().location);
  return segment && segment->isConflict();
}

QString MergeToolTextView::selectedEntryText() const {
  return segmentContents(textStorage()->attributedString(), m_selectedEntryIndex);
}

void MergeToolTextView::updateOverscrollInset() {
  const double p = m_paneOverscrollProportion;
  // A proportion below 0 or from 0.75 up leaves the inset as it was. At 0.5 a viewport 800 high
  // gives an offset of 200.
  if (p < 0 || p >= 0.75) return;
  // The text system reserves the inset above and below the text; the text
  // is moved up by it, so all of it lies below the last line.
  const double v = std::round(viewport()->height() * p * 0.5);
  if (v != m_yOffset) m_yOffset = v;
  setOverscrollProportion(p);
}

void MergeToolTextView::updateCarriageReturnDetected() {
  // The whole text is walked below, so the gathered range has nothing to add.
  m_editedSinceChange.reset();
  m_carriageReturnDetected = false;
  updateCarriageReturnDetected(TextRange{0, textStorage()->length()});
}

void MergeToolTextView::updateCarriageReturnDetected(TextRange edited) {
  const platform::AttributedString& text = textStorage()->attributedString();
  // While no such line end is known, one can come in only with the edited stretch, and walking
  // that is enough. Once one is known, the edit may have removed the last of them, which takes a
  // walk of the whole text to tell.
  const TextRange walk =
      m_carriageReturnDetected ? TextRange{0, text.length()} : clampedRange(edited, text.length());
  bool detected = false;
  text.enumerateAttribute(newlineTypeKey(), walk,
                          [&](const platform::AttributeValue& value, TextRange, bool& stop) {
                            const auto newline = value.as<DiffToolData::Newline>();
                            if (newline && *newline != DiffToolData::Newline::lf) detected = stop = true;
                          });
  m_carriageReturnDetected = detected;
}

void MergeToolTextView::applyWrapLines(bool wrap) {
  setWrapsLines(wrap);
  setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

double MergeToolTextView::gutterWidth() {
  // Counted once a text: the width is asked for at every layout and wrap.
  const platform::ui::TextStorage* storage = textStorage();
  // A storage other than the one counted last is counted whole; after that the listener from the
  // constructor follows its edits.
  if (m_countedStorage != storage) {
    const platform::AttributedString& text = storage->attributedString();
    m_lineCount.count(text.textPieces(TextRange{0, text.length()}));
    m_countedStorage = storage;
  }
  return paneGeometry::gutterWidth(digitAdvance(), m_lineCount.largestLineNumber());
}

std::optional<qsizetype> MergeToolTextView::charactersPerLine() const {
  // The width of one letter stands for that of all characters, so the result is an estimate unless
  // the font has a fixed pitch.
  const double advanceOfA = QFontMetricsF(m_style.diffFont).horizontalAdvance(QLatin1Char('A'));
  // gutterWidth() is not const: it may count the text and set the renderer's font.
  auto* self = const_cast<MergeToolTextView*>(this);
  return paneGeometry::charactersPerLine(wrapsLines(), textContainerWidth(), self->gutterWidth(),
                                         lineFragmentPadding(), advanceOfA);
}

void MergeToolTextView::sizeToFitWrappedLines() {
  const qsizetype visual =
      paneGeometry::visualLineCount(textStorage()->attributedString(), charactersPerLine());
  // 120 visual lines of height 18 give a minimum of 2160.
  m_minimumDocumentHeight = double(visual) * m_layoutManager.sampleLineFragmentHeight();
}

void MergeToolTextView::setNeedsDisplay(std::int64_t segmentIndex) {
  const auto range = rangeOfSegmentIndex(textStorage()->attributedString(), segmentIndex);
  if (!range) return;
  // A segment out of sight is drawn afresh when it comes into sight;
  // measuring it now would lay its lines out for nothing.
  const QPointF top = contentOffset();
  const qsizetype first = characterIndexAt(top);
  const qsizetype last = characterIndexAt(top + QPointF(viewport()->width(), viewport()->height()));
  if (range->end() < first || range->location > last) return;
  const QRectF rect = boundingRect(*range).adjusted(0, -2, 0, 2);
  const QPointF offset = contentOffset();
  // The rect is in the text's coordinates and the update in the viewport's: a segment at 1000 with
  // the text scrolled by 900 is repainted at 100. The full width takes in the gutter beside the
  // lines.
  viewport()->update(QRectF(0, rect.top() - offset.y(), viewport()->width(), rect.height()).toAlignedRect());
}

void MergeToolTextView::setMarker(std::int64_t segmentIndex, bool placeholder) {
  platform::ui::TextStorage& storage = *textStorage();
  const auto range = rangeOfSegmentIndex(storage.attributedString(), segmentIndex);
  // An attribute needs characters to lie on, so a segment that is gone or empty is passed over,
  // also on undo and redo.
  if (!range || range->isEmpty()) return;
  storage.beginEditing();
  if (placeholder) {
    storage.addAttribute(emptySegmentKey(), platform::AttributeValue::make(kUpdateMarkerReason), *range);
  } else {
    storage.removeAttribute(emptySegmentKey(), *range);
    // A conflict placeholder the user fills counts as touched.
    storage.removeAttribute(keel2UntouchedConflictSegmentKey(), *range);
  }
  storage.endEditing();
  viewport()->update();
  // Sent directly, since didChangeText() would also apply booked markers, and that may be what led
  // here.
  Q_EMIT textDidChange();
}

void MergeToolTextView::pushMarker(std::int64_t segmentIndex, bool placeholder, bool joinsLastEdit) {
  const platform::AttributedString& text = textStorage()->attributedString();
  // A segment already in the wanted state gets no command, which keeps steps that change nothing
  // out of the history.
  if (isEmptySegmentOfSegmentIndex(text, segmentIndex) == placeholder) return;
  const auto range = rangeOfSegmentIndex(text, segmentIndex);
  if (!range || range->isEmpty()) return;
  auto command = std::make_unique<MarkerCommand>(this, segmentIndex, placeholder);
  if (joinsLastEdit) {
    joinLastEdit(std::move(command));
  } else {
    // The stack owns the command from here on.
    undoStack()->push(command.release());
  }
}

void MergeToolTextView::addEmptySegmentMarker(std::int64_t segmentIndex) {
  pushMarker(segmentIndex, true, false);
}

void MergeToolTextView::removeEmptySegmentMarker(std::int64_t segmentIndex) {
  pushMarker(segmentIndex, false, false);
}

void MergeToolTextView::applyPendingEmptySegmentMarkers() {
  if (segmentToAddEmptyMarkerTo && segmentToRemoveEmptyMarkerFrom) return;
  // Booked by the edit check of the change just made: one undo step with it.
  if (const auto add = std::exchange(segmentToAddEmptyMarkerTo, std::nullopt)) {
    // The booking was emptied before this call, so a didChangeText() that follows from the marker
    // finds nothing to apply twice.
    pushMarker(*add, true, true);
  } else if (const auto remove = std::exchange(segmentToRemoveEmptyMarkerFrom, std::nullopt)) {
    pushMarker(*remove, false, true);
  }
}

void MergeToolTextView::setMergeModel(MergeModel* model) {
  if (m_model == model) return;
  if (m_model) disconnect(m_model, nullptr, this, nullptr);
  m_model = model;
  // A new text clears the view's history: its own, never the merge's.
  setUndoStack(nullptr);
  setTextStorage(model ? model->middle() : nullptr);
  setUndoStack(model ? model->undoStack() : nullptr);
  if (!model) return;
  connect(model, &MergeModel::segmentReplaced, this, &MergeToolTextView::segmentWasReplaced);
  // A discarded model is let go by the same path as a replaced one, which takes its text and its
  // undo stack out of the view.
  connect(model, &MergeModel::discarded, this, [this] { setMergeModel(nullptr); });
}

void MergeToolTextView::segmentWasReplaced(std::int64_t segmentIndex) {
  // A segment without a range in the new text leaves the selection alone.
  if (const auto now = rangeOfSegmentIndex(textStorage()->attributedString(), segmentIndex)) {
    setSelectedRange(*now);
  }
  viewport()->update();
  // Runs the steps that follow an edit: booked markers, the search for line ends and the signal.
  didChangeText();
}

// During a find action the pane counts as read-only, so adjustedSelection() does not clip a match
// to one segment and selectionDidChange() does not change the selected entry.
bool MergeToolTextView::isEditable() const {
  return !platform::ui::TextFindBar::isPerformingFindAction() && TextView::isEditable();
}

void MergeToolTextView::scrollRangeToVisible(TextRange range) {
  if (!m_revealRoute) return TextView::scrollRangeToVisible(range);
  // The closure names the base class's version; the override would come straight back to the
  // route.
  m_revealRoute(
      *this, [this, range] { TextView::scrollRangeToVisible(range); }, std::nullopt);
}

void MergeToolTextView::revealChange(TextRange range) {
  // Lines of the change's own font, which the pane's text may set larger
  // than the view's.
  const double line = lineFragmentRect(range.location).height();
  // Where the line has no height, the view's default line height is taken, so the margin does not
  // shrink to nothing.
  const double margin = kChangeContextLines * (line > 0 ? line : defaultLineHeight());
  if (!m_revealRoute) return TextView::scrollRangeToVisible(range, margin);
  m_revealRoute(
      *this, [this, range, margin] { TextView::scrollRangeToVisible(range, margin); }, range);
}

void MergeToolTextView::deleteBackward() {
  const TextRange selection = selectedRange();
  if (selection.isEmpty()) {
    const platform::AttributedString& text = textStorage()->attributedString();
    const std::int64_t index = segmentIndexAt(text, selection.location);
    const auto range = rangeOfSegmentIndex(text, index);
    // With the caret at 30 and a segment of one character there, a plain backspace would delete
    // character 29, which belongs to the segment before. The segment is marked as a placeholder
    // instead and its character stays.
    if (range && range->length == 1 && range->location == selection.location &&
        !isEmptySegmentOfSegmentIndex(text, index)) {
      addEmptySegmentMarker(index);
      return;
    }
  }
  TextView::deleteBackward();
}

void MergeToolTextView::drawBackground(QPainter& painter, const DrawContext& context) {
  m_layoutManager.drawBackground(painter, *this, context.characters, context.rect,
                                 [&] { TextView::drawBackground(painter, context); });
}

QString MergeToolTextView::textForCopy(TextRange range) const {
  const platform::AttributedString selected = textStorage()->attributedString().attributedSubstring(range);
  QString text;
  for (const QString& part : nonEmptySegmentTexts(selected)) text += part;
  return text;
}

TextRange MergeToolTextView::adjustedSelection(TextRange proposed, bool) {
  if (!isEditable()) return proposed;
  const platform::AttributedString& text = textStorage()->attributedString();
  if (proposed.isEmpty()) {
    // A caret behind the last character would lie in no segment: in a text of length 50 it goes
    // from 50 to 49. In an empty text it stays at 0.
    if (proposed.location == text.length()) return TextRange{std::max<qsizetype>(text.length() - 1, 0), 0};
    return proposed;
  }
  // Cuts the proposal to a segment without its last character. For a segment at 20 of length 10, a
  // proposal of 15 to 40 becomes 20 to 29, and one that meets just character 29 becomes a caret at
  // 29.
  const auto clip = [&](TextRange segment) -> std::optional<TextRange> {
    const auto overlap = proposed.intersection(segment);
    if (!overlap) return std::nullopt;
    const auto inside = overlap->intersection(TextRange{segment.location, segment.length - 1});
    return inside ? *inside : TextRange{overlap->location, 0};
  };
  // The selected entry has the first claim, so a drag that leaves it stays clipped to it as long
  // as the two overlap; after it comes the segment where the proposal starts.
  if (const auto selected = rangeOfSegmentIndex(text, m_selectedEntryIndex)) {
    if (const auto clipped = clip(*selected)) return *clipped;
  }
  if (const auto here = rangeOfSegmentIndex(text, segmentIndexAt(text, proposed.location))) {
    if (const auto clipped = clip(*here)) return *clipped;
  }
  return proposed;
}

void MergeToolTextView::selectionDidChange() {
  if (!isEditable()) return;
  const std::int64_t previous = m_selectedEntryIndex;
  m_selectedEntryIndex = segmentIndexAt(textStorage()->attributedString(), selectedRange().location);
  m_settingEntryFromSelection = true;
  entryDidChange(previous);
  m_settingEntryFromSelection = false;
}

void MergeToolTextView::didChangeText() {
  TextView::didChangeText();
  // Comes before the gathered range is used up, because a marker edits the storage too and may
  // widen that range.
  applyPendingEmptySegmentMarkers();
  updateCarriageReturnDetected(std::exchange(m_editedSinceChange, std::nullopt).value_or(TextRange{}));
  Q_EMIT textDidChange();
}

void MergeToolTextView::mouseReleaseEvent(QMouseEvent* event) {
  TextView::mouseReleaseEvent(event);
  if (isEditable() || event->button() != Qt::LeftButton) return;
  const platform::AttributedString& text = textStorage()->attributedString();
  const qsizetype index = characterIndexAt(event->position() + contentOffset());
  if (index <= 0 || index >= text.length()) return;
  // buttons() no longer holds the button just released, so what is left is another one still
  // pressed.
  if (event->buttons() != Qt::NoButton) return;
  const auto segment = segmentAt(text, index);
  if (!segment || !segment->isNonContext()) return;
  setSelectedEntryIndex(segment->index());
  // entryDidChange() returns before its signal in a read-only pane, so it is sent here, also when
  // the clicked segment was selected already.
  Q_EMIT selectedEntryIndexDidChange();
}

void MergeToolTextView::resizeEvent(QResizeEvent* event) {
  TextView::resizeEvent(event);
  // The inset is a share of the viewport's height, so it follows the new size.
  updateOverscrollInset();
  // A new width is a new wrap estimate, so new places for the marks.
  if (auto* scroller = qobject_cast<MergeToolScroller*>(verticalScrollBar())) scroller->invalidateExtents();
}

void MergeToolTextView::showEvent(QShowEvent* event) {
  TextView::showEvent(event);
  // Walks the whole text, which also catches line ends that came in without a didChangeText().
  updateCarriageReturnDetected();
}

}  // namespace vantry
