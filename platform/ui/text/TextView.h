#pragma once

#include "platform/ui/text/HeightIndex.h"
#include "platform/ui/text/LayoutCache.h"
#include "platform/ui/text/ParagraphIndex.h"
#include "platform/ui/text/TemporaryAttributes.h"
#include "platform/ui/text/TextStorage.h"

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPointer>
#include <QTextCharFormat>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QUndoCommand;
class QUndoStack;

namespace platform::ui {

class TextFindBar;

// The one text view: shows and edits a `TextStorage`. Only the paragraphs
// in sight are laid out (QTextLayout, kept in an LRU cache); every other
// paragraph has an estimated height in the height index, refined when it is
// laid out, with the first paragraph in sight held still. It scrolls by
// pixel, with room below the last line (`overscrollProportion` of the
// visible height), and wraps lines or not, switchable at any time.
//
// Coordinates of the layout queries are the document's: x from the left
// edge of the line fragments, y from the top of the text; `contentOffset()`
// is the document point at the viewport's top left. Character positions are
// UTF-16 offsets of the storage. Main thread only.
class TextView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Decides on a change before it is made: may alter the range replaced and
  // the new text, or refuse the change by answering false.
  using EditFilter = std::function<bool(TextRange& range, QString& text)>;

  explicit TextView(QWidget* parent = nullptr);
  ~TextView() override;

  // The storage shown; the view's own unless another is set (not owned; it
  // must outlive the view or be replaced first).
  TextStorage* textStorage() const { return m_storage; }
  void setTextStorage(TextStorage* storage);

  bool wrapsLines() const { return m_wrapsLines; }
  void setWrapsLines(bool wraps);
  double overscrollProportion() const { return m_overscrollProportion; }
  void setOverscrollProportion(double proportion);
  double lineFragmentPadding() const { return m_padding; }
  // The width of the line fragments (the viewport's), in pixels.
  double textContainerWidth() const { return m_settings.containerWidth; }
  void setLineFragmentPadding(double padding);
  // Whether the user's keys, input and edits may change the text; every
  // edit the view makes asks it. A subclass may answer false for a while.
  virtual bool isEditable() const { return m_editable; }
  void setEditable(bool editable);
  void setEditFilter(EditFilter filter) { m_editFilter = std::move(filter); }
  QUndoStack* undoStack() const { return m_undoStack; }
  // The history the view's edits go on: one its text's owner keeps (not
  // owned), or the view's own when none.
  void setUndoStack(QUndoStack* stack);

  const ParagraphIndex& paragraphs() const { return m_paragraphs; }
  const HeightIndex& heights() const { return m_heights; }

  // Layout queries (document coordinates); each lays out what it needs.
  double documentHeight() const { return m_heights.total(); }
  // Counts the paragraphs laid out afresh and the changes of height or of
  // the widest line the laid-out ones report: queries between two equal
  // counts laid nothing out anew and moved nothing.
  quint64 layoutGeneration() const { return m_layoutGeneration; }
  QPointF contentOffset() const;
  // The rects covering `range` line by line, as a selection is drawn.
  std::vector<QRectF> rangeRects(TextRange range) const;
  // Lays out only the paragraphs at the range's ends; those between count
  // whole, over the container's width.
  QRectF boundingRect(TextRange range) const;
  // The line fragment of the line holding the insertion point `position`,
  // and in `usedRect` what its glyphs use and in `lineRange` its characters.
  QRectF lineFragmentRect(qsizetype position, QRectF* usedRect = nullptr,
                          TextRange* lineRange = nullptr) const;
  // Calls `visit(fragment, used, characters, stop)` for every line
  // fragment that holds characters of `range`, in text order.
  void enumerateLineFragments(TextRange range,
                              const std::function<void(QRectF, QRectF, TextRange, bool&)>& visit) const;
  // The insertion position nearest to `point`.
  qsizetype characterIndexAt(QPointF point) const;
  // The caret's rect for the insertion position.
  QRectF caretRect(qsizetype position) const;
  // The caret blinks this many times after the last move of the selection
  // or focus, then rests shown, so that an untouched window wakes nothing.
  static constexpr int kCaretBlinks = 10;
  bool isCaretBlinking() const { return m_blinkTimer != 0; }
  // The empty line after a final line feed (or of an empty text), where
  // the caret goes at the end; an empty rect when the text ends otherwise.
  QRectF extraLineFragmentRect() const;
  qsizetype firstVisibleCharacter() const;

  // Scrolling (document pixels).
  double scrollY() const;
  void setScrollY(double y);
  // Scrolls as little as brings `range` into sight (its top, when it is
  // taller than the view), measuring what the scroll shows so that the
  // range is still in sight once drawn. Every reveal of the view (a caret
  // move, a find, a page) goes through here, so a subclass can scroll
  // others with it.
  virtual void scrollRangeToVisible(TextRange range);
  // The same, keeping `margin` pixels of what lies above and below the range
  // in sight where the text has them; a range taller than the view shows its
  // top, `margin` below the view's top.
  void scrollRangeToVisible(TextRange range, double margin);
  // The default font's line height, in pixels.
  double defaultLineHeight() const { return m_settings.lineHeight; }
  // What assistive technology says before the paragraph `paragraph` when
  // it reads the text by line or by paragraph (what the glyphs alone do not
  // tell, such as a diff line's kind); empty, the default, for nothing.
  virtual QString accessiblePrefix(TextRange paragraph) const;

  // Drawn over the text without editing the storage: backgroundColor and
  // foregroundColor (QColor values).
  void addTemporaryAttribute(AttributeKey key, const AttributeValue& value, TextRange range);
  void removeTemporaryAttribute(AttributeKey key, TextRange range);

  // Selection and caret: the selected range, the caret at its active end.
  // Upstream: the caret at the range's start, the anchor at its end.
  enum class Affinity { upstream, downstream };
  TextRange selectedRange() const;
  void setSelectedRange(TextRange range);
  void setSelectedRange(TextRange range, Affinity affinity);
  Affinity selectionAffinity() const {
    return m_active < m_anchor ? Affinity::upstream : Affinity::downstream;
  }
  qsizetype caretPosition() const { return m_active; }
  void selectAll();

  // Edits as the user makes them: through the filter, undoable.
  bool replaceRange(TextRange range, const QString& text);
  // Runs `change`, which edits the storage itself, as an edit of this view:
  // the undo steps stay (an edit made anywhere else clears them, since they
  // name positions of the text as the view left it) and the selection is
  // left for the caller to set. For undo commands of subclasses.
  void editStorageKeepingUndo(const std::function<void()>& change);
  // Makes `command` part of the user's edit just made (or being made, when
  // called from didChangeText), so that one undo takes back both: it runs
  // now and joins that edit's undo step, or becomes a step of its own when
  // the last step is not that edit.
  void joinLastEdit(std::unique_ptr<QUndoCommand> command);
  void insertText(const QString& text);
  // Delete the selection, or else the grapheme before (after) the caret.
  virtual void deleteBackward();
  virtual void deleteForward();
  void copy();
  void cut();
  void paste();

  // Room kept free around the text for views laid over this one, such as a
  // banner over its top; the find bar, when shown, comes below it.
  QMargins contentInsets() const { return m_contentInsets; }
  void setContentInsets(const QMargins& insets);

  // The find bar over the text.
  TextFindBar* findBar() const;
  void showFindBar();
  void hideFindBar();
  // The next match of `needle` after the selection (before it with
  // `backwards`), selected and scrolled into view; wraps around the text
  // with `wrap`. Answers whether one was found.
  bool findNext(const QString& needle, bool backwards = false, bool wrap = true,
                Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);

 Q_SIGNALS:
  void selectionChanged();
  // After every change the user made through the view (didChangeText).
  void textChanged();
  void findBarVisibilityChanged(bool visible);
  // Every edit of the text the view shows, whichever storage that is now,
  // once the view has followed it (TextStorage::edited).
  void textStorageEdited(platform::ui::TextStorage::EditMask mask, platform::TextRange range,
                         qsizetype delta);

 protected:
  struct DrawContext {
    TextRange characters;  // the paragraphs being drawn; of a long one the slices in sight
    QRectF rect;           // the document rect being drawn
  };
  // Called before the glyphs with the painter in document coordinates; the
  // default draws the selection and the temporary background colours, so a
  // subclass calls it where it wants them.
  virtual void drawBackground(QPainter& painter, const DrawContext& context);
  // Called after the glyphs, in document coordinates.
  virtual void drawForeground(QPainter& painter, const DrawContext& context);
  // Called before the paragraphs of the document rect `rect` are laid out
  // to be painted.
  virtual void prepareContent(const QRectF& rect);
  // The text that copy puts on the clipboard for `range`.
  virtual QString textForCopy(TextRange range) const;
  // Decides on every selection change: answers the range to select in
  // place of `proposed`; `stillSelecting` while the mouse drags.
  virtual TextRange adjustedSelection(TextRange proposed, bool stillSelecting);
  // After a change the user made; emits textChanged().
  virtual void didChangeText();

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void applyMargins();
  class EditCommand;
  enum class Move { grapheme, word, line, paragraph, lineBoundary, document };

  void storageEdited(TextStorage::EditMask mask, TextRange range, qsizetype delta);
  void resetLayout();
  void clearLayouts();
  void rebuildSettings();
  void reestimateAll();
  // The paragraphs of [first, first + count) not laid out yet, estimated anew.
  void reestimate(qsizetype first, qsizetype count);
  double estimate(qsizetype paragraph, qsizetype length, const ParagraphStyle* style) const;
  // Estimated heights of `count` paragraphs from `first` on.
  std::vector<double> estimates(qsizetype first, qsizetype count) const;
  const ParagraphStyle* styleOf(qsizetype paragraph) const;
  ParagraphLayout& layoutOf(qsizetype paragraph) const;
  // Takes what a query laid out of a paragraph into the height index,
  // holding the first line in sight still.
  void settle(qsizetype paragraph, ParagraphLayout& layout) const;
  ParagraphLayout::RunFormat cachedFormatOf(const Attributes& attributes) const;
  void updateScrollBars() const;
  double overscroll() const;
  // Lays out what the document stretch [top, bottom) holds, as painting it
  // would; answers whether that changed a height.
  bool layOutStretch(double top, double bottom) const;

  // Painting steps.
  void drawTemporaryBackgrounds(QPainter& painter, const DrawContext& context);
  void drawGlyphs(QPainter& painter, qsizetype paragraph, const QRectF& clip);
  void drawCaret(QPainter& painter);

  // Caret and selection.
  void setSelection(qsizetype anchor, qsizetype active, bool keepColumn = false);
  qsizetype moved(qsizetype position, Move move, bool forward);
  // Page Down (Up): the view moves by its height less a line, the caret as
  // far with it.
  void page(bool forward, bool select);
  bool handleMoveKey(QKeyEvent* event);
  bool handleEditKey(QKeyEvent* event);
  void restartCaretBlink();
  void deleteSelectionOr(Move move, bool forward);
  void applyEdit(TextRange range, const AttributedString& text, TextRange selectionAfter);

  TextStorage* m_storage = nullptr;
  TextStorage* m_ownStorage = nullptr;
  ParagraphIndex m_paragraphs;
  mutable HeightIndex m_heights;
  mutable LayoutCache m_layouts;
  // The layout of a paragraph just edited, kept so that laying the
  // paragraph out again can take over the slices the edit left alone.
  struct EditedLayout {
    qsizetype paragraph;
    std::unique_ptr<ParagraphLayout> layout;
    ParagraphLayout::Edit edit;
  };
  mutable std::optional<EditedLayout> m_edited;
  // The character format of each attribute set laid out lately, by the set's
  // identity; the set is held, so that its identity is not taken by another.
  mutable std::unordered_map<const void*, std::pair<Attributes, ParagraphLayout::RunFormat>> m_formats;
  TemporaryAttributes m_temporary;
  LayoutSettings m_settings;
  double m_averageCharWidth = 7;
  bool m_wrapsLines = true;
  double m_overscrollProportion = 0;
  double m_padding = 5;
  mutable double m_widestLine = 0;
  mutable quint64 m_layoutGeneration = 0;

  bool m_editable = true;
  EditFilter m_editFilter;
  QUndoStack* m_undoStack = nullptr;
  QUndoStack* m_ownUndoStack = nullptr;
  bool m_inUndo = false;
  // The command of the last edit made through replaceRange, while it is
  // the top of the undo stack; owned by the stack.
  const EditCommand* m_lastEdit = nullptr;
  EditCommand* m_editInProgress = nullptr;  // while replaceRange pushes it

  qsizetype m_anchor = 0;
  qsizetype m_active = 0;
  std::optional<double> m_goalX;  // the x kept by vertical moves
  // Where the last page left the caret: its place in sight holds for the
  // next page while neither caret nor view moved since.
  struct PageAim {
    qsizetype caret;
    double scroll;
    double offset;  // of the caret's aim below the view's top
  };
  std::optional<PageAim> m_pageAim;
  bool m_caretShown = true;
  int m_blinkTimer = 0;
  int m_caretBlinks = 0;  // whole blinks since the blink last restarted
  bool m_dragging = false;
  QString m_preedit;

  QPointer<TextFindBar> m_findBar;
  QMargins m_contentInsets;
};

}  // namespace platform::ui
