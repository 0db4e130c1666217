#pragma once

#include "GitKit/difftext/DecoratedTextView.h"
#include "GitKit/difftext/DiffTextSelectionMode.h"
#include "GitKit/diffview/DiffDragSource.h"
#include "GitKit/diffview/DiffLayoutHost.h"
#include "GitKit/diffview/DiffLayoutManager.h"
#include "GitKit/diffview/DiffTextUnits.h"
#include "GitKit/diffview/DiffTextViewCompatibilityMarker.h"
#include "GitKit/diffview/HasDiffContext.h"
#include "GitKit/diffview/SuperDiffHeaderView.h"
#include "platform/Published.h"
#include "platform/Subscription.h"
#include "platform/ui/commands/Responder.h"
#include "platform/ui/text/TextView.h"

#include <QKeySequence>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace vantry {

class FloatingHeaderView;
class TextBlockDecoratorManager;

// The read-only text view that shows the rich text of a multi-file diff in
// the repository window. It never takes typed text, pasting or deleting;
// copying is the base view's. Its keys move by diff line, hunk, file and
// document, never by character or column. It follows the theme, the diff font, the
// wrap-lines setting and the appearance, lets the last line scroll up into
// the view, and has its block decorators lay their overlay views out before
// new content is prepared and after its size changed. Positions are UTF-16
// offsets of its storage. Main thread only, apart from `diffContext`.
class DiffTextView : public platform::ui::TextView,
                     public HasDiffContext,
                     public DiffLayoutHost,
                     public DecoratedTextView,
                     public DiffDragSource,
                     public DiffTextViewCompatibilityMarker,
                     public InsetScrollView,
                     public platform::ui::Responder {
  Q_OBJECT

 public:
  using SelectionMode = DiffTextSelectionMode;
  // A unit of the text around, before or after a position; none where there
  // is no such unit.
  using RangeFunction = std::function<std::optional<platform::TextRange>(qsizetype)>;

  // What the overlay views address now, for the block decorators: it holds
  // the view weakly and works the mode out at every call, so pressing or
  // releasing a modifier changes the answer at the next layout pass.
  class SelectionModeTracker {
   public:
    explicit SelectionModeTracker(DiffTextView* textView) : m_textView(textView) {}
    DiffTextView* textView() const { return m_textView; }
    // With the application active and a diff text view focused in this
    // view's active window: Alt alone picks files, Alt with Ctrl or the
    // Meta key alone hunks (Shift never counts). Otherwise, and for every
    // other combination: lines when the selection touches a changed line,
    // else none.
    SelectionMode selectionMode() const;
    // The same with `held` the modifiers held.
    SelectionMode selectionMode(Qt::KeyboardModifiers held) const;

   private:
    QPointer<DiffTextView> m_textView;
  };

  // How far above a line's bottom the keyboard's scrolling keeps in sight,
  // in pixels, so that the lines before the caret stay visible.
  static constexpr double kScrollMargin = 94;

  // Posted with the view as object once a resize has ended.
  static inline const QString kDidEndLiveResizeNotification =
      QStringLiteral("com.quendar.GitKit.DiffTextView.diffTextViewDidEndLiveResize");
  // Qt tells no end of a resize the user drags: it counts as ended once no
  // size change has come for this long.
  static constexpr std::chrono::milliseconds kLiveResizeSettle{200};

  explicit DiffTextView(QWidget* parent = nullptr);

  // A banner over the diff keeps its room through the text view's content
  // insets.
  QWidget* insetWidget() override { return this; }
  QMargins contentInsets() const override { return TextView::contentInsets(); }
  void setContentInsets(const QMargins& insets) override { TextView::setContentInsets(insets); }
  ~DiffTextView() override;

  std::optional<DiffDragSourceType> diffDragSourceType() const override { return m_diffDragSourceType; }
  void setDiffDragSourceType(std::optional<DiffDragSourceType> type) { m_diffDragSourceType = type; }

  // The source of the block decorators; not owned: it must outlive the view
  // or be cleared first. None: no decorators.
  TextBlockDecoratorManager* decoratorManager() const override { return m_decoratorManager; }
  void setDecoratorManager(TextBlockDecoratorManager* manager) { m_decoratorManager = manager; }

  // The kind of diff shown; read from any thread (the layout manager reads
  // it while drawing).
  std::optional<DiffContext> diffContext() const override;
  void setDiffContext(std::optional<DiffContext> context);

  // What paints behind the glyphs: bands, marks, selection and gutter. Not
  // owned (a child of the view, made by whoever assembles the text system);
  // none: the plain text view's selection.
  DiffLayoutManager* layoutManager() const { return m_layoutManager; }
  void setLayoutManager(DiffLayoutManager* manager);
  bool isFocusedForDrawing() const override;
  // Whether a diff line was removed or added, and its number.
  QString accessiblePrefix(platform::TextRange paragraph) const override;

  // What the block decorators and their overlay views read of the view.
  platform::ui::TextView& textView() override { return *this; }
  const platform::ui::TextView& textView() const override { return *this; }
  // The rows of the paragraph at `location`, across the container's width.
  QRectF blockBounds(qsizetype location) const override;
  // The characters in sight: all the view lays out.
  platform::TextRange preparedCharacterRange() const override;
  // Drives the decorators once the main queue runs, however often asked.
  void setNeedsLayout() override;
  // Announced whenever the selection, the text, the focus or a modifier
  // key changes it.
  SelectionMode selectionMode() const override { return m_selectionMode.value(); }
  platform::Publisher<SelectionMode> selectionModePublisher() const override {
    return m_selectionMode.publisher();
  }
  // Not owned; it must outlive the view or be cleared first.
  UntruncationController* untruncationController() const override { return m_untruncationController; }
  void setUntruncationController(UntruncationController* controller) {
    m_untruncationController = controller;
  }

  void applyWrapLines(bool wrap);

  // The share of the visible height that may be scrolled past the last
  // line; applied by updateOverscroll, which refuses a share below 0 or of
  // 0.75 and more and keeps the room it gave before.
  double diffOverscrollProportion() const { return m_diffOverscrollProportion; }
  void setDiffOverscrollProportion(double proportion) { m_diffOverscrollProportion = proportion; }
  // Half that room, in pixels, as last applied.
  double yOffset() const { return m_yOffset; }
  void updateOverscroll();

  // Scrolls to the top when the whole text fits in the view.
  void scrollToTopIfContentFits();
  // Re-fonts the whole storage in the diff font, with the hanging indent of
  // diff lines measured anew, and styles it with the theme again.
  void updateFont();

  // Only a range inside the text scrolls, and it comes into sight below
  // the sticky header.
  void scrollRangeToVisible(platform::TextRange range) override;
  // The file header pinned over the top of the text; not owned (it sets
  // itself). None: nothing covers the text.
  void setStickyHeader(FloatingHeaderView* header);

  const SelectionModeTracker& selectionModeTracker() const { return m_selectionModeTracker; }
  // Whether a selected diff line is an added or removed one (or an
  // end-of-file newline marker); false for an empty selection.
  bool selectionTouchesChangedLines() const;
  // Scrolls `range` into sight with the margin above it.
  void scrollRangeToVisibleWithMargin(platform::TextRange range);

  // The keyboard's moves, as its keys and the command chain reach them.
  // A caret moves to diff lines, the start or end of hunks and just inside
  // files; the modifying moves grow or shrink the selection from its anchor
  // unit by unit. A selection that a shrinking move would give a negative
  // length collapses to a caret at the selection's start. The plain hunk,
  // file and document moves extend instead while Shift is held.
  void moveUp();
  void moveDown();
  void moveUpAndModifySelection();
  void moveDownAndModifySelection();
  void moveToBeginningOfParagraph();  // to the hunk's start
  void moveToEndOfParagraph();        // to the next hunk
  void moveToBeginningOfParagraphAndModifySelection();
  void moveToEndOfParagraphAndModifySelection();
  void moveToBeginningOfFile();  // just inside the file
  void moveToEndOfFile();        // just inside the next file
  void moveToBeginningOfDocument();
  void moveToBeginningOfDocumentAndModifySelection();
  void moveToEndOfDocument();
  void moveToEndOfDocumentAndModifySelection();
  // Grows the selection towards the start by units that `rangeAt` and
  // `previousRange` find, or shrinks it back to its anchor and turns it
  // around; `extendSelectionForward` the same towards the end.
  void extendSelectionBackward(const RangeFunction& rangeAt, const RangeFunction& previousRange);
  void extendSelectionForward(const RangeFunction& rangeAt, const RangeFunction& nextRange);

  // Commands reaching the view through the responder chain, also from a
  // focused child such as its find bar's field. Find shows the find bar;
  // the window's next and previous change step by hunk, as Alt+Down and
  // Alt+Up do, and are enabled while there is a hunk to step to.
  bool handles(const QString& command) const override;
  void perform(const platform::ui::Command& command) override;
  void validate(const platform::ui::Command& command, platform::ui::CommandItemState& state) override;

 protected:
  void drawBackground(QPainter& painter, const DrawContext& context) override;
  void prepareContent(const QRectF& rect) override;
  void resizeEvent(QResizeEvent* event) override;
  // Redraws and posts kDidEndLiveResizeNotification.
  void viewDidEndLiveResize();
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // A press inside the selection keeps it: moving on drags the selected
  // text out with this view as the drag's source, releasing puts the caret
  // there.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void updateDecorators();
  void applyThemeLater();
  // Tells the theme manager the view's darkness; answers whether it changed
  // since the view last looked.
  bool takeAppearance();
  // Announces the selection mode for the modifiers `held` (the current ones
  // when none) when it changed.
  void refreshSelectionMode(std::optional<Qt::KeyboardModifiers> held = std::nullopt);
  // Runs the move `event` stands for; false for keys that are no move.
  bool handleMoveKey(const QKeyEvent& event);
  // Selects (location, length) with `affinity`; a negative length collapses
  // the selection to a caret at its start.
  void select(qsizetype location, qsizetype length, Affinity affinity);
  void caretAt(qsizetype location);
  // The text view's own handling of the key bound to `key`.
  void baseMove(QKeySequence::StandardKey key);
  // Where the caret goes on a move to the hunk's start (or the previous
  // hunk's) and on a move to the next hunk; none where the move does
  // nothing.
  std::optional<qsizetype> hunkStartBefore() const;
  std::optional<qsizetype> hunkStepAfter() const;

  // The units of the storage as it is when the function is called.
  enum class Look { at, previous, next };
  RangeFunction unitFunction(DiffTextUnits::Unit unit, Look look) const;
  RangeFunction lineAt() const { return unitFunction(DiffTextUnits::Unit::line, Look::at); }
  RangeFunction previousLine() const { return unitFunction(DiffTextUnits::Unit::line, Look::previous); }
  RangeFunction nextLine() const { return unitFunction(DiffTextUnits::Unit::line, Look::next); }
  RangeFunction hunkAt() const { return unitFunction(DiffTextUnits::Unit::hunk, Look::at); }
  RangeFunction previousHunk() const { return unitFunction(DiffTextUnits::Unit::hunk, Look::previous); }
  RangeFunction nextHunk() const { return unitFunction(DiffTextUnits::Unit::hunk, Look::next); }
  RangeFunction fileAt() const { return unitFunction(DiffTextUnits::Unit::file, Look::at); }
  RangeFunction previousFile() const { return unitFunction(DiffTextUnits::Unit::file, Look::previous); }
  RangeFunction nextFile() const { return unitFunction(DiffTextUnits::Unit::file, Look::next); }

  SelectionModeTracker m_selectionModeTracker{this};
  // The answer of selectionTouchesChangedLines for a selection, until the
  // selection or the text changes: the decorators ask at every layout pass.
  mutable std::optional<std::pair<platform::TextRange, bool>> m_touchesChangedLines;
  std::optional<DiffDragSourceType> m_diffDragSourceType = DiffDragSourceType::commit;
  // Where a press inside the selection was, in viewport pixels, until the
  // mouse is released or a drag starts.
  std::optional<QPointF> m_selectionDragStart;
  TextBlockDecoratorManager* m_decoratorManager = nullptr;
  UntruncationController* m_untruncationController = nullptr;
  platform::Published<SelectionMode> m_selectionMode{SelectionMode::none};
  bool m_layoutPending = false;
  QPointer<DiffLayoutManager> m_layoutManager;
  QPointer<FloatingHeaderView> m_stickyHeader;
  mutable std::mutex m_diffContextLock;  // guards m_diffContext
  std::optional<DiffContext> m_diffContext;
  platform::Subscription m_wrapLinesListener;
  QTimer m_liveResizeEnd;
  platform::Subscription m_fontListener;
  double m_yOffset = 0;
  double m_diffOverscrollProportion = 0.5;
  bool m_dark = false;  // the view's darkness when it last looked
};

}  // namespace vantry
