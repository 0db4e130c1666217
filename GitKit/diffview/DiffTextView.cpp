/*
 * Drives a read-only diff text by keyboard, mouse and named commands, and keeps its font, theme,
 * wrapping and block decorators current. Keys and commands end in the same move methods, which
 * look up lines, hunks and files through range functions, then set a selection and reveal it.
 * These moves share the selection's affinity as state: downstream means that its end moves,
 * upstream that its start does. Selection, text, focus and modifier changes lead to
 * refreshSelectionMode(), which publishes the mode when it differs.
 */
#include "GitKit/diffview/DiffTextView.h"

#include "GitCore/diff/Line.h"
#include "GitCore/git/Preferences.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/TextBlockDecoratable.h"
#include "GitKit/diffview/DiffLineAnnouncement.h"
#include "GitKit/diffview/DiffTextUnits.h"
#include "GitKit/diffview/FloatingHeaderView.h"
#include "GitKit/diffview/TextStorageFont.h"
#include "UtilityKit/TextViewRanges.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/controls/FocusFrame.h"
#include "platform/ui/text/TextAttributes.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"
#include "themes/TokenStyling.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vantry {

namespace {

using platform::AttributeValue;
using platform::TextRange;

// The theme is applied this long after it changed (and after the view was
// made), so that a burst of theme changes settles first.
constexpr int kThemeDelayMs = 200;
// Measuring what a reveal brings into sight rarely moves the range more
// than once.
constexpr int kStickyRevealAttempts = 4;

const QString kCopy = QStringLiteral("copy");
const QString kSelectAll = QStringLiteral("selectAll");
const QString kPaste = QStringLiteral("paste");
const QString kPasteAsPlainText = QStringLiteral("pasteAsPlainText");
const QString kPasteAsRichText = QStringLiteral("pasteAsRichText");
const QString kDelete = QStringLiteral("delete");
const QString kMoveToBeginningOfFile = QStringLiteral("moveToBeginningOfFile");
const QString kMoveToEndOfFile = QStringLiteral("moveToEndOfFile");
// Reaches the view also from its find bar's field and its overlay views,
// whose keys go on to the view.
const QString kFind = QStringLiteral("performFindPanelAction");
// The window's change steps, which in a diff step by hunk.
const QString kNextChange = QStringLiteral("nextChange");
const QString kPreviousChange = QStringLiteral("previousChange");

// handles() claims these commands and validate() disables them; perform() has no branch for them.
bool isEditCommand(const QString& command) {
  return command == kPaste || command == kPasteAsPlainText || command == kPasteAsRichText ||
         command == kDelete;
}

bool shiftHeld() { return platform::ui::currentModifiers().testFlag(Qt::ShiftModifier); }

// The smallest range covering both.
TextRange covering(TextRange a, TextRange b) {
  const qsizetype start = std::min(a.location, b.location);
  return TextRange{start, std::max(a.end(), b.end()) - start};
}

}  // namespace

DiffTextView::SelectionMode DiffTextView::SelectionModeTracker::selectionMode() const {
  return selectionMode(platform::ui::currentModifiers());
}

// Held keys win over the selection, but only while a diff view of the active window has the focus.
// Option alone gives file; option with command, or control alone, gives hunk. Other combinations,
// such as command alone, fall through to the selection, which gives line when it touches a changed
// line and none otherwise.
DiffTextView::SelectionMode DiffTextView::SelectionModeTracker::selectionMode(
    Qt::KeyboardModifiers held) const {
  const DiffTextView* view = m_textView;
  if (!view) return SelectionMode::none;
  const QWidget* window = view->window();
  const QWidget* focus = window->focusWidget();
  // Focus on another diff text view of the window counts too, and so does focus on a direct child
  // of one.
  const bool diffViewFocused = focus && (qobject_cast<const DiffTextView*>(focus) ||
                                         qobject_cast<const DiffTextView*>(focus->parentWidget()));
  // A window remembers its focus widget while it is inactive, so the focus widget alone does not
  // show that keys go there.
  if (QGuiApplication::applicationState() == Qt::ApplicationActive && window->isActiveWindow() &&
      diffViewFocused) {
    // The platform's option key is Alt, its command key Ctrl, and its
    // control key the Meta key.
    const bool option = platform::ui::isOptionHeld(held);
    const bool command = platform::ui::isCommandHeld(held);
    const bool control = held.testFlag(Qt::MetaModifier);
    if (option && !command && !control) return SelectionMode::file;
    if (option && command && !control) return SelectionMode::hunk;
    if (control && !command && !option) return SelectionMode::hunk;
  }
  return view->selectionTouchesChangedLines() ? SelectionMode::line : SelectionMode::none;
}

DiffTextView::DiffTextView(QWidget* parent) : TextView(parent) {
  setEditable(false);
  // Read-only, it has no caret to show where the keyboard is.
  platform::ui::FocusFrame::attach(this);
  setLineFragmentPadding(0);
  setFont(FontManager::font());
  // The baseline that takeAppearance() compares with, so that a later palette change that keeps
  // light or dark causes no restyling.
  m_dark = platform::ui::Appearance::isDark(palette());
  // The view keeps whatever cursor the pointer has.
  viewport()->unsetCursor();
  // Each resizeEvent() restarts this one-shot timer, so the end of a live resize is reported once,
  // kLiveResizeSettle after the last size change.
  m_liveResizeEnd.setSingleShot(true);
  m_liveResizeEnd.setInterval(kLiveResizeSettle);
  connect(&m_liveResizeEnd, &QTimer::timeout, this, [this] { viewDidEndLiveResize(); });
  m_fontListener = platform::NotificationCenter::defaultCenter().addObserver(
      FontManager::kDiffFontDidChange, nullptr, [self = QPointer(this)](const platform::Notification&) {
        if (self) self->updateFont();
      });
  connect(&ThemeManager::shared(), &ThemeManager::metaThemeChanged, this, [this] { applyThemeLater(); });
  applyThemeLater();
  m_wrapLinesListener =
      Preferences::wrapLinesPublisher().subscribe([self = QPointer(this)](const bool& wrap) {
        // The setting may be written on any thread; the view follows on its own.
        platform::DispatchQueue::main().async([self, wrap] {
          if (self) self->applyWrapLines(wrap);
        });
      });
  // Read after subscribing, so a change made in between still arrives through the listener.
  applyWrapLines(Preferences::wrapLines());
  // The cached answer must go before the mode is refreshed, because the refresh may read it.
  connect(this, &TextView::selectionChanged, this, [this] {
    m_touchesChangedLines.reset();
    refreshSelectionMode();
  });
  // An edit can put other lines under an unchanged selection range, so the range stored with the
  // cached answer cannot tell that the answer is stale.
  connect(this, &TextView::textStorageEdited, this, [this] {
    m_touchesChangedLines.reset();
    refreshSelectionMode();
  });
}

DiffTextView::~DiffTextView() = default;

// Returns a copy made under the lock, so the caller's value stays whole when setDiffContext() runs
// on another thread.
std::optional<DiffContext> DiffTextView::diffContext() const {
  std::lock_guard lock(m_diffContextLock);
  return m_diffContext;
}

void DiffTextView::setDiffContext(std::optional<DiffContext> context) {
  std::lock_guard lock(m_diffContextLock);
  m_diffContext = context;
}

// While a manager is set, drawBackground() hands the background to it instead of the base view,
// hence the repaint.
void DiffTextView::setLayoutManager(DiffLayoutManager* manager) {
  m_layoutManager = manager;
  viewport()->update();
}

bool DiffTextView::isFocusedForDrawing() const { return hasFocus() && isActiveWindow(); }

// Looks at the paragraph's first character. An empty last paragraph starts at the text's length,
// where there is no character to read; a paragraph without a Line value has no prefix either.
QString DiffTextView::accessiblePrefix(TextRange paragraph) const {
  const platform::ui::TextStorage* storage = textStorage();
  if (!storage || paragraph.location >= storage->length()) return QString();
  const auto line = storage->attributedString().attribute(diffLineAttribute(), paragraph.location).as<Line>();
  return line ? DiffLineAnnouncement::prefix(*line) : QString();
}

QRectF DiffTextView::blockBounds(qsizetype location) const {
  if (textStorage()->length() == 0) return {};
  // The bounds cover the whole paragraph that holds `location`, across the full width of the text
  // container.
  const qsizetype paragraph = paragraphs().paragraphAt(location);
  lineFragmentRect(location);  // lays the paragraph out, settling its height
  return QRectF(0, heights().top(paragraph), textContainerWidth(), heights().height(paragraph));
}

TextRange DiffTextView::preparedCharacterRange() const { return visibleCharacterRange(*this); }

void DiffTextView::setNeedsLayout() {
  // A layout pass places the views over the blocks, which repaint
  // themselves where they move; the text beneath is repainted where it
  // changed, by the edit or selection that asked for the pass.
  if (std::exchange(m_layoutPending, true)) return;
  platform::DispatchQueue::main().async([self = QPointer(this)] {
    if (!self) return;
    // Lowered before the pass, so that a request made while the decorators update queues another
    // pass instead of being swallowed.
    self->m_layoutPending = false;
    self->updateDecorators();
  });
}

// Key handlers pass the modifiers as their event leaves them; other callers pass none, and the
// present keyboard state is read.
void DiffTextView::refreshSelectionMode(std::optional<Qt::KeyboardModifiers> held) {
  const SelectionMode mode =
      held ? m_selectionModeTracker.selectionMode(*held) : m_selectionModeTracker.selectionMode();
  if (mode != m_selectionMode.value()) m_selectionMode.send(mode);
}

void DiffTextView::applyWrapLines(bool wrap) { setWrapsLines(wrap); }

void DiffTextView::updateOverscroll() {
  const double proportion = m_diffOverscrollProportion;
  // Outside this range the earlier offset and overscroll stay as they are.
  if (proportion < 0 || proportion >= 0.75) return;
  const double height = viewport()->height();
  // Half the room above and half below the text in the original layout; the
  // text moves up by the upper half, so all of it lies below the last line.
  const double inset = std::round(height * proportion * 0.5);
  // With a height of 801 and a proportion of 0.25, the inset is round(100.125) = 100 and the
  // overscroll becomes 200 / 801, so the room below is exactly twice the rounded offset.
  m_yOffset = inset;
  setOverscrollProportion(height > 0 ? 2 * inset / height : 0);
}

void DiffTextView::scrollToTopIfContentFits() {
  if (viewport()->height() > documentHeight()) setScrollY(0);
}

void DiffTextView::updateFont() {
  // The theme manager is shared, so this view reports its own light or dark before applyTheme()
  // styles from the manager.
  takeAppearance();
  const QFont font = FontManager::font();
  setFont(font);
  platform::ui::TextStorage& storage = *textStorage();
  applyDiffFont(storage, font);
  applyTheme(storage, ThemeManager::shared());
}

void DiffTextView::scrollRangeToVisible(TextRange range) {
  // A range that no longer fits the text, or that starts at -1, is ignored.
  if (range.location < 0 || range.length < 0 || range.end() > textStorage()->length()) return;
  TextView::scrollRangeToVisible(range);
  // The sticky header floats over the top of the text as soon as it is
  // scrolled at all: a range in sight under it is brought down below it.
  const double covered = m_stickyHeader ? m_stickyHeader->coveredTextHeight() : 0;
  if (covered <= 0) return;
  // The reveals below aim at x = 0 and could scroll a long unwrapped line back to its start, so
  // the horizontal position is put back at the end.
  const int across = horizontalScrollBar()->value();
  for (int attempt = 0; attempt < kStickyRevealAttempts; ++attempt) {
    // With the view at 500, 30 covered and the range at 510, the range is hidden (510 < 530), so
    // the character at 480 is revealed. Once the view stands at 480, the range begins at the edge
    // of the covered part and the loop ends.
    const double top = boundingRect(range).top();
    if (scrollY() <= 0 || top >= scrollY() + covered) break;
    // Revealed through the base view, which lays out and measures what
    // comes into sight above; that may move the range, so look again.
    const qsizetype above = characterIndexAt(QPointF(0, std::max(0.0, top - covered)));
    TextView::scrollRangeToVisible(TextRange{above, 0});
  }
  horizontalScrollBar()->setValue(across);
}

void DiffTextView::setStickyHeader(FloatingHeaderView* header) { m_stickyHeader = header; }

bool DiffTextView::selectionTouchesChangedLines() const {
  const TextRange selection = selectedRange();
  if (selection.isEmpty()) return false;
  // The answer is kept with the selection it was computed for; selection changes and edits also
  // reset it.
  if (m_touchesChangedLines && m_touchesChangedLines->first == selection)
    return m_touchesChangedLines->second;
  bool touches = false;
  textStorage()->attributedString().enumerateAttribute(
      diffLineAttribute(), selection, [&](const AttributeValue& value, TextRange, bool& stop) {
        const auto line = value.as<Line>();
        // One changed line settles the answer, so the rest of a long selection is not read.
        if (line && isChange(line->lineOrigin)) touches = stop = true;
      });
  m_touchesChangedLines = std::pair(selection, touches);
  return touches;
}

void DiffTextView::scrollRangeToVisibleWithMargin(TextRange range) {
  // Measured once the range is in sight: what comes into sight is laid
  // out on the way and may move it.
  scrollRangeToVisible(range);
  const QRectF bounds = boundingRect(range);
  // The target runs from kScrollMargin above the range's bottom, but not above 0, to one range
  // height below that bottom when unclamped. For a range at 1000 to 1020 and a margin of 50 that
  // is 970 to 1040, and a viewport 400 high scrolled to 600 moves to 640. If the target is taller
  // than the viewport, its top wins.
  const double top = std::max(0.0, bounds.bottom() - kScrollMargin);
  const QRectF target(bounds.left(), top, bounds.width(), bounds.height() + kScrollMargin);
  const double height = viewport()->height();
  double y = scrollY();
  if (target.top() < y)
    y = target.top();
  else if (target.bottom() > y + height)
    y = std::min(target.top(), target.bottom() - height);
  setScrollY(y);
}

// ---- Keyboard moves ---------------------------------------------------------

void DiffTextView::moveUp() {
  // A selection collapses first: the caret goes to the start of the line holding the selection's
  // start, or of the next line when that place is in none. A bare caret goes to the line before
  // and stays where it is when there is none.
  const TextRange s = selectedRange();
  if (!s.isEmpty()) {
    std::optional<TextRange> r = lineAt()(s.location);
    if (!r) r = nextLine()(s.location);
    if (r) {
      caretAt(r->location);
      scrollRangeToVisibleWithMargin(TextRange{r->location, 0});
      return;
    }
  }
  if (const std::optional<TextRange> r = previousLine()(s.location)) {
    caretAt(r->location);
    scrollRangeToVisibleWithMargin(TextRange{r->location, 0});
  }
}

void DiffTextView::moveDown() {
  const TextRange s = selectedRange();
  // Searches from the last selected character, not from the selection's end. For a line at 10 to
  // 20 selected whole, the end, 20, may already belong to the next line, and a search from there
  // would skip that line.
  const qsizetype i = s.isEmpty() ? s.location : s.end() - 1;
  if (const std::optional<TextRange> r = nextLine()(i)) {
    caretAt(r->location);
    scrollRangeToVisibleWithMargin(TextRange{r->location, 0});
    return;
  }
  // After the last line the caret goes to the end of the text, from where previousLine() can still
  // find the last line.
  caretAt(textStorage()->length());
  scrollRangeToVisibleWithMargin(selectedRange());
}

void DiffTextView::moveUpAndModifySelection() {
  const TextRange s = selectedRange();
  if (s.isEmpty()) {
    if (const std::optional<TextRange> r = previousLine()(s.location)) {
      select(r->location, r->length, Affinity::upstream);
      scrollRangeToVisibleWithMargin(*r);
      return;
    }
  }
  std::optional<TextRange> r;
  if (selectionAffinity() == Affinity::downstream) {
    // The end moves here, so the last selected line is given up. With lines at 10 to 20 and 20 to
    // 30 selected, the character at 29 finds the second line and 10 to 20 remains; if only the
    // first was selected, a caret at 10 remains.
    const qsizetype i = s.end() - 1;
    r = lineAt()(i);
    if (!r) r = previousLine()(i);
    if (r) select(s.location, r->location - s.location, Affinity::downstream);
  } else {
    r = previousLine()(s.location);
    if (r) {
      const TextRange covered = covering(s, *r);
      select(covered.location, covered.length, Affinity::upstream);
    }
  }
  if (r)
    scrollRangeToVisibleWithMargin(*r);
  else
    baseMove(QKeySequence::SelectPreviousLine);
}

void DiffTextView::moveDownAndModifySelection() {
  const TextRange s = selectedRange();
  const auto lineAtOrAfter = [this](qsizetype i) {
    std::optional<TextRange> r = lineAt()(i);
    return r ? r : nextLine()(i);
  };
  if (s.isEmpty()) {
    if (const std::optional<TextRange> r = lineAtOrAfter(s.location)) {
      select(r->location, r->length, Affinity::downstream);
      scrollRangeToVisibleWithMargin(*r);
      return;
    }
  }
  if (selectionAffinity() == Affinity::downstream) {
    const std::optional<TextRange> r = lineAtOrAfter(s.end());
    if (!r) return baseMove(QKeySequence::SelectNextLine);
    // Takes in the added line and also whatever lies between it and the selection, such as a
    // header.
    const TextRange covered = covering(s, *r);
    select(covered.location, covered.length, Affinity::downstream);
    scrollRangeToVisibleWithMargin(*r);
  } else {
    const std::optional<TextRange> r = lineAtOrAfter(s.location);
    if (!r) return baseMove(QKeySequence::SelectNextLine);
    // The start moves here, so the top line is given up: 10 to 30 becomes 20 to 30 when that line
    // ends at 20. The line then at the top is the one revealed.
    select(r->end(), s.end() - r->end(), Affinity::upstream);
    if (const std::optional<TextRange> next = lineAt()(r->end())) scrollRangeToVisibleWithMargin(*next);
  }
}

// Looks one character back, so a caret already at a hunk's start goes on to an earlier hunk, while
// one further inside goes to the start of its own. validate() reads an empty answer as nowhere to
// go.
std::optional<qsizetype> DiffTextView::hunkStartBefore() const {
  const TextRange s = selectedRange();
  std::optional<TextRange> r = hunkAt()(s.location - 1);
  if (!r) r = previousHunk()(s.location);
  if (!r) return std::nullopt;
  return r->location;
}

// Aims at the next hunk's first character, or at the end of the present hunk when no other
// follows. moveToEndOfParagraph() and validate() both ask here, so the command is enabled just
// when a target is found.
std::optional<qsizetype> DiffTextView::hunkStepAfter() const {
  const qsizetype length = textStorage()->length();
  const qsizetype i = selectedRange().end();
  qsizetype target;
  if (const std::optional<TextRange> next = nextHunk()(i))
    target = std::min(next->location, length - 1);
  else if (const std::optional<TextRange> hunk = hunkAt()(i))
    target = std::min(hunk->end(), length);
  else
    return std::nullopt;
  return std::max<qsizetype>(target, 0);
}

void DiffTextView::moveToBeginningOfParagraph() {
  // Commands arrive without a key event, so Shift is read from the keyboard; held, it turns the
  // move into an extension.
  if (shiftHeld()) return moveToBeginningOfParagraphAndModifySelection();
  const std::optional<qsizetype> target = hunkStartBefore();
  if (!target) return;
  caretAt(*target);
  scrollRangeToVisibleWithMargin(selectedRange());
}

void DiffTextView::moveToEndOfParagraph() {
  if (shiftHeld()) return moveToEndOfParagraphAndModifySelection();
  const std::optional<qsizetype> target = hunkStepAfter();
  if (!target) return;
  caretAt(*target);
  scrollRangeToVisible(selectedRange());
}

void DiffTextView::moveToBeginningOfParagraphAndModifySelection() {
  extendSelectionBackward(hunkAt(), previousHunk());
}

void DiffTextView::moveToEndOfParagraphAndModifySelection() { extendSelectionForward(hunkAt(), nextHunk()); }

void DiffTextView::moveToBeginningOfFile() {
  if (shiftHeld()) return extendSelectionBackward(fileAt(), previousFile());
  const TextRange s = selectedRange();
  // The caret sits one character inside a file, so the search starts two
  // characters back to leave the file it is in.
  std::optional<TextRange> r = fileAt()(s.location - 2);
  if (!r) r = previousFile()(s.location);
  if (!r) return;
  // Keeps the caret one character inside the file. With files at 0 to 100 and 100 to 200, a caret
  // at 101 looks at 99, finds the first file and lands at 1.
  caretAt(r->location + 1);
  scrollRangeToVisibleWithMargin(selectedRange());
}

void DiffTextView::moveToEndOfFile() {
  if (shiftHeld()) return extendSelectionForward(fileAt(), nextFile());
  const qsizetype length = textStorage()->length();
  const qsizetype i = selectedRange().end();
  // The next file is entered one character past its start, as moveToBeginningOfFile() does, but
  // not beyond the last character. Without a next file the caret goes to the end of the present
  // one.
  qsizetype target;
  if (const std::optional<TextRange> next = nextFile()(i))
    target = std::min(next->location + 1, length - 1);
  else if (const std::optional<TextRange> file = fileAt()(i))
    target = std::min(file->end(), length);
  else
    return;
  caretAt(std::max<qsizetype>(target, 0));
  scrollRangeToVisible(selectedRange());
}

void DiffTextView::moveToBeginningOfDocument() {
  if (shiftHeld()) return moveToBeginningOfDocumentAndModifySelection();
  baseMove(QKeySequence::MoveToStartOfDocument);
}

void DiffTextView::moveToBeginningOfDocumentAndModifySelection() {
  baseMove(QKeySequence::SelectStartOfDocument);
}

void DiffTextView::moveToEndOfDocument() {
  if (shiftHeld()) return moveToEndOfDocumentAndModifySelection();
  setSelectedRange(TextRange{textStorage()->length(), 0}, Affinity::upstream);
  scrollRangeToVisible(selectedRange());
}

void DiffTextView::moveToEndOfDocumentAndModifySelection() {
  baseMove(QKeySequence::SelectEndOfDocument);
  // Keeps the range but marks its end as the moving side, so that a following extension by key
  // works from the bottom.
  setSelectedRange(selectedRange(), Affinity::downstream);
  // In an empty text this range starts at -1, and scrollRangeToVisible() ignores it.
  scrollRangeToVisible(TextRange{selectedRange().end() - 1, 1});
}

// Moves the selection's active side toward the top by the unit that the two functions find. A
// caret becomes a selection back to a unit's start, an upstream selection grows by a unit, and a
// downstream one gives up the unit at its end.
void DiffTextView::extendSelectionBackward(const RangeFunction& rangeAt, const RangeFunction& previousRange) {
  const TextRange s = selectedRange();
  if (s.isEmpty()) {
    std::optional<TextRange> r = rangeAt(s.location - 1);
    if (!r) r = previousRange(s.location);
    if (r) {
      select(r->location, s.location - r->location, Affinity::upstream);
      scrollRangeToVisibleWithMargin(TextRange{r->location, 0});
      return;
    }
  }
  // The unit that starts before `i`: the one holding it, else the one before.
  const auto unitBefore = [&](qsizetype i) {
    const std::optional<TextRange> at = rangeAt(i);
    // A unit that begins exactly at `i` is passed over, since going to its start would leave that
    // side where it is.
    return at && at->location < i ? at : previousRange(i);
  };
  if (selectionAffinity() == Affinity::upstream) {
    const std::optional<TextRange> r = unitBefore(s.location);
    if (!r) return;
    select(r->location, s.end() - r->location, Affinity::upstream);
    scrollRangeToVisibleWithMargin(TextRange{r->location, 0});
    return;
  }
  const std::optional<TextRange> r = unitBefore(s.isEmpty() ? s.location : s.end() - 1);
  if (!r) return;
  // The fixed side is s.location. When the unit starts before it, the selection flips over that
  // point: 60 to 80 inside a unit at 50 to 90 becomes 50 to 60, upstream.
  if (r->location >= s.location)
    select(s.location, r->location - s.location, Affinity::downstream);
  else
    select(r->location, s.location - r->location, Affinity::upstream);
  scrollRangeToVisibleWithMargin(TextRange{r->location, 0});
}

// Moves the active side toward the bottom: a caret extends to the end of its unit or the next one,
// a downstream selection grows at its end, and an upstream one gives up text at its start.
void DiffTextView::extendSelectionForward(const RangeFunction& rangeAt, const RangeFunction& nextRange) {
  const TextRange s = selectedRange();
  if (s.isEmpty()) {
    const qsizetype a = std::min(s.end(), textStorage()->length());
    std::optional<TextRange> r = rangeAt(a);
    if (!r) r = nextRange(a);
    if (r) {
      select(s.location, r->end() - s.location, Affinity::downstream);
      scrollRangeToVisible(TextRange{r->end(), 0});
      return;
    }
  }
  if (selectionAffinity() == Affinity::downstream) {
    const qsizetype i = s.isEmpty() ? s.location : s.end() - 1;
    std::optional<TextRange> r = rangeAt(i);
    // For a unit at 50 to 90, a selection ending at 80 grows to 90, while one already ending at 90
    // goes on to the unit after it.
    if (!r || s.end() >= r->end()) r = nextRange(i);
    if (!r) return;
    select(s.location, r->end() - s.location, Affinity::downstream);
    scrollRangeToVisible(TextRange{r->end(), 0});
    return;
  }
  std::optional<TextRange> r = rangeAt(s.location);
  if (!r) r = nextRange(s.location);
  if (!r) return;
  const qsizetype t = r->end();
  // The fixed side is s.end(). An upstream selection of 10 to 30 in a unit at 0 to 50 flips to 30
  // to 50, downstream.
  if (s.end() < t)
    select(s.end(), t - s.end(), Affinity::downstream);
  else
    select(t, s.end() - t, Affinity::upstream);
  scrollRangeToVisible(TextRange{t, 0});
}

void DiffTextView::select(qsizetype location, qsizetype length, Affinity affinity) {
  // The length turns negative when a line being given up reaches past the selection's fixed side,
  // as with a selection inside a single line; a caret at the selection's start is left.
  if (length < 0) return caretAt(selectedRange().location);
  setSelectedRange(TextRange{location, length}, affinity);
}

void DiffTextView::caretAt(qsizetype location) { setSelectedRange(TextRange{location, 0}); }

// Sends the platform's first key binding for the move straight to the base view's handler. Going
// through this class's keyPressEvent() would reach handleMoveKey() and could come back here
// without end. A move with no binding on the platform does nothing.
void DiffTextView::baseMove(QKeySequence::StandardKey key) {
  const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
  if (bindings.isEmpty()) return;
  const QKeyCombination combination = bindings.first()[0];
  QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
  TextView::keyPressEvent(&event);
}

DiffTextView::RangeFunction DiffTextView::unitFunction(DiffTextUnits::Unit unit, Look look) const {
  // Reads the storage's text anew at each call, so the function follows edits made after it was
  // handed out. It captures the view and must not outlive it.
  return [this, unit, look](qsizetype i) {
    const DiffTextUnits units(textStorage()->attributedString(), unit);
    switch (look) {
      case Look::at:
        return units.at(i);
      case Look::previous:
        return units.previous(i);
      case Look::next:
        return units.next(i);
    }
    return std::optional<TextRange>();
  };
}

bool DiffTextView::handleMoveKey(const QKeyEvent& event) {
  const int key = event.key();
  // Arrow keys can carry the keypad flag, which would make the exact comparisons of modifiers
  // below fail.
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  // Moves along a line, by character or word or to its ends, never move.
  if (key == Qt::Key_Left || key == Qt::Key_Right) return true;
  for (const QKeySequence::StandardKey sideways :
       {QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine, QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine}) {
    if (event.matches(sideways)) return true;
  }
  const auto documentMove = [&](bool forward, bool extend) {
    if (forward)
      extend ? moveToEndOfDocumentAndModifySelection() : moveToEndOfDocument();
    else
      extend ? moveToBeginningOfDocumentAndModifySelection() : moveToBeginningOfDocument();
  };
  // The standard document moves are matched before the arrow test, because they may be bound to
  // other keys, such as Ctrl+Home.
  if (event.matches(QKeySequence::MoveToStartOfDocument)) return documentMove(false, false), true;
  if (event.matches(QKeySequence::SelectStartOfDocument)) return documentMove(false, true), true;
  if (event.matches(QKeySequence::MoveToEndOfDocument)) return documentMove(true, false), true;
  if (event.matches(QKeySequence::SelectEndOfDocument)) return documentMove(true, true), true;
  if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
  const bool down = key == Qt::Key_Down;
  // Shift chooses between moving and extending and is then taken out, so the remaining modifiers
  // pick the unit: Alt+Shift+Down extends by a hunk.
  const bool extend = modifiers.testFlag(Qt::ShiftModifier);
  const Qt::KeyboardModifiers unit = modifiers & ~Qt::ShiftModifier;
  if (unit == Qt::NoModifier) {
    // Lines.
    if (down)
      extend ? moveDownAndModifySelection() : moveDown();
    else
      extend ? moveUpAndModifySelection() : moveUp();
  } else if (unit == Qt::AltModifier) {
    // Hunks, as the option key picks them.
    if (down)
      extend ? moveToEndOfParagraphAndModifySelection() : moveToEndOfParagraph();
    else
      extend ? moveToBeginningOfParagraphAndModifySelection() : moveToBeginningOfParagraph();
  } else if (unit == (Qt::AltModifier | Qt::ControlModifier)) {
    // Files.
    if (down)
      extend ? extendSelectionForward(fileAt(), nextFile()) : moveToEndOfFile();
    else
      extend ? extendSelectionBackward(fileAt(), previousFile()) : moveToBeginningOfFile();
  } else if (unit == Qt::ControlModifier) {
    // The document's ends, as the command key's arrows reach them.
    documentMove(down, extend);
  } else {
    // Arrows with other modifiers are left to the base view.
    return false;
  }
  return true;
}

namespace {

// A key event carries the modifiers as they were before its own key: a
// modifier key's press or release says what they are after it.
std::optional<Qt::KeyboardModifiers> modifiersAfter(const QKeyEvent& event) {
  Qt::KeyboardModifier changed;
  switch (event.key()) {
    case Qt::Key_Shift:
      changed = Qt::ShiftModifier;
      break;
    case Qt::Key_Control:
      changed = Qt::ControlModifier;
      break;
    case Qt::Key_Alt:
      changed = Qt::AltModifier;
      break;
    case Qt::Key_Meta:
      changed = Qt::MetaModifier;
      break;
    default:
      return std::nullopt;
  }
  Qt::KeyboardModifiers after = event.modifiers();
  // A press of Alt that arrives without the Alt flag gets it here, and a release that still
  // carries the flag loses it.
  after.setFlag(changed, event.type() == QEvent::KeyPress);
  return after;
}

}  // namespace

void DiffTextView::keyPressEvent(QKeyEvent* event) {
  if (const auto held = modifiersAfter(*event)) refreshSelectionMode(held);
  // Consumed keys, the swallowed sideways moves among them, stop here; the rest, modifier keys
  // included, go on to the base view.
  if (handleMoveKey(*event)) {
    event->accept();
    return;
  }
  TextView::keyPressEvent(event);
}

void DiffTextView::keyReleaseEvent(QKeyEvent* event) {
  if (const auto held = modifiersAfter(*event)) refreshSelectionMode(held);
  TextView::keyReleaseEvent(event);
}

void DiffTextView::focusInEvent(QFocusEvent* event) {
  TextView::focusInEvent(event);
  // A modifier pressed or released while the focus was elsewhere may have sent no key event here,
  // so the current state is read.
  refreshSelectionMode();
}

void DiffTextView::focusOutEvent(QFocusEvent* event) {
  TextView::focusOutEvent(event);
  refreshSelectionMode();
}

void DiffTextView::mousePressEvent(QMouseEvent* event) {
  m_selectionDragStart.reset();
  const TextRange selection = selectedRange();
  if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) &&
      selection.length > 0) {
    // The event's position is relative to the viewport; adding contentOffset() turns it into a
    // position in the text.
    const qsizetype position = characterIndexAt(event->position() + contentOffset());
    if (position >= selection.location && position < selection.location + selection.length) {
      // The press is kept from the base view, so the selection stands until the mouse either moves
      // far enough for a drag or is released.
      m_selectionDragStart = event->position();
      event->accept();
      return;
    }
  }
  TextView::mousePressEvent(event);
}

void DiffTextView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_selectionDragStart) return TextView::mouseMoveEvent(event);
  if ((event->position() - *m_selectionDragStart).manhattanLength() < QApplication::startDragDistance())
    return;
  // Cleared before exec(), which returns when the drag is over, so that a later release is not
  // taken for a click on the selection.
  m_selectionDragStart.reset();
  // The drop targets of the window take the drag's kind and document from
  // this view, its source; the text is what other applications get.
  auto* drag = new QDrag(this);
  // The drag takes ownership of the mime data, and Qt disposes of the drag object, so neither is
  // deleted here.
  auto* dragged = new QMimeData;
  dragged->setText(textForCopy(selectedRange()));
  drag->setMimeData(dragged);
  drag->exec(Qt::CopyAction);
}

void DiffTextView::mouseReleaseEvent(QMouseEvent* event) {
  if (m_selectionDragStart && event->button() == Qt::LeftButton) {
    // The button came up before a drag began, so this was a plain click: the selection collapses
    // to a caret under the pointer.
    m_selectionDragStart.reset();
    setSelectedRange(TextRange{characterIndexAt(event->position() + contentOffset()), 0});
  }
  TextView::mouseReleaseEvent(event);
}

// ---- Commands ---------------------------------------------------------------

bool DiffTextView::handles(const QString& command) const {
  return command == kCopy || command == kSelectAll || command == kMoveToBeginningOfFile ||
         command == kMoveToEndOfFile || command == kFind || command == kNextChange ||
         command == kPreviousChange || isEditCommand(command);
}

// The two change steps run the hunk moves, so with Shift held they extend the selection instead of
// moving the caret.
void DiffTextView::perform(const platform::ui::Command& command) {
  if (command.name == kCopy)
    copy();
  else if (command.name == kSelectAll)
    selectAll();
  else if (command.name == kMoveToBeginningOfFile)
    moveToBeginningOfFile();
  else if (command.name == kMoveToEndOfFile)
    moveToEndOfFile();
  else if (command.name == kFind)
    showFindBar();
  else if (command.name == kNextChange)
    moveToEndOfParagraph();
  else if (command.name == kPreviousChange)
    moveToBeginningOfParagraph();
}

// Commands without a branch here, such as selectAll, keep the state they came with.
void DiffTextView::validate(const platform::ui::Command& command, platform::ui::CommandItemState& state) {
  if (isEditCommand(command.name))
    state.enabled = false;
  else if (command.name == kCopy)
    state.enabled = !selectedRange().isEmpty();
  else if (command.name == kNextChange)
    state.enabled = hunkStepAfter().has_value();
  else if (command.name == kPreviousChange)
    state.enabled = hunkStartBefore().has_value();
}

void DiffTextView::drawBackground(QPainter& painter, const DrawContext& context) {
  if (m_layoutManager)
    m_layoutManager->drawBackground(painter, context.characters, context.rect);
  else
    TextView::drawBackground(painter, context);
}

void DiffTextView::prepareContent(const QRectF& rect) {
  updateDecorators();
  TextView::prepareContent(rect);
}

void DiffTextView::resizeEvent(QResizeEvent* event) {
  TextView::resizeEvent(event);
  // After the layout that the new size starts has run.
  platform::DispatchQueue::main().async([self = QPointer(this)] {
    if (self) self->updateDecorators();
  });
  m_liveResizeEnd.start();
}

void DiffTextView::viewDidEndLiveResize() {
  viewport()->update();
  // Not owned through the notification: the view is a widget of its window.
  platform::NotificationCenter::defaultCenter().post(
      kDidEndLiveResizeNotification, std::shared_ptr<void>(static_cast<void*>(this), [](void*) {}));
}

// takeAppearance() is asked before the text's length, so a switch between light and dark is
// recorded even while the text is empty.
void DiffTextView::changeEvent(QEvent* event) {
  TextView::changeEvent(event);
  // Only a change between light and dark restyles: the palette also
  // changes for reasons that leave the theme as it is.
  if (event->type() == QEvent::PaletteChange && takeAppearance() && textStorage()->length() > 0)
    applyTheme(*textStorage(), ThemeManager::shared());
}

void DiffTextView::updateDecorators() {
  if (!m_decoratorManager) return;
  for (TextBlockDecoratable* decorator : m_decoratorManager->decorators()) decorator->updatePreparedRect();
}

void DiffTextView::applyThemeLater() {
  // The timer is tied to this view and does not fire after its destruction. The text and the theme
  // are read when it fires, not when it is set.
  QTimer::singleShot(kThemeDelayMs, this, [this] {
    if (textStorage()->length() > 0) applyTheme(*textStorage(), ThemeManager::shared());
  });
}

// Reports this view's light or dark to the shared theme manager at each call and answers whether
// it differs from the last one taken. With m_dark false and a dark palette, m_dark becomes true
// and so does the answer; a second call then answers false.
bool DiffTextView::takeAppearance() {
  const bool dark = platform::ui::Appearance::isDark(palette());
  ThemeManager::shared().setIsDark(dark);
  return std::exchange(m_dark, dark) != dark;
}

}  // namespace vantry
