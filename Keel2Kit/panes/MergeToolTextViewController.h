#pragma once

#include "GitKit/difftext/HighlightRequester.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Kit/model/DividerLinkGeometry.h"
#include "Keel2Kit/model/ScrollAnchoring.h"
#include "Keel2Kit/panes/MergeToolLineNumberCache.h"
#include "Keel2Kit/panes/PaneStyle.h"
#include "platform/ParagraphStyle.h"
#include "platform/ui/text/TextStorage.h"
#include "tokens/HighlightReply.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace platform::ui {
class WindowController;
}

namespace vantry {

class MergeToolScroller;
class MergeToolScrollView;
class MergeModel;
class MergeToolTextView;

// How a pane's text gets its syntax colours: the theme's operations, handed
// in by the owner. Tokens are stored in the text and coloured by the
// current theme; applying the theme again recolours them without asking
// the service. Either may be empty: the text keeps its default styling.
struct PaneSyntaxStyler {
  std::function<void(platform::ui::TextStorage&, const HighlightReply&, qsizetype offset)> applyTokens;
  std::function<void(platform::ui::TextStorage&)> applyTheme;
};

// Runs one pane: configures its text view for code-like text with the pane
// painters, keeps paragraph style, font and colours current over the whole
// text, keeps the line-number cache right after edits, records the
// conflicts the user touched, answers whether the pane has a change of its
// own, and keeps the text syntax-coloured through its own highlight
// requester. Main thread only.
class MergeToolTextViewController : public QObject {
  Q_OBJECT

 public:
  // Text changes are sent to the highlighting service once they pause for
  // this long: every request carries the whole text, which a keystroke in
  // a long text must not have to put together and send.
  static constexpr int kHighlightDelayMilliseconds = 100;

  // A child of `textView`: it goes with the view.
  explicit MergeToolTextViewController(MergeToolTextView* textView);
  ~MergeToolTextViewController() override;

  MergeToolTextView* textView() const { return m_textView; }
  MergeToolScroller* scroller() const { return m_scroller; }
  MergeToolScrollView* scrollView() const { return m_scrollView; }
  std::optional<MergeToolLineNumberCache>& lineNumberCache() { return m_lineNumberCache; }

  // Whether the pane is the middle pane of a merge and the single pane of
  // the one-way tab; set by the owner before the pane is shown.
  void setMiddlePane(bool middle);
  void setSinglePane(bool single);
  // Before the pane first appears: the empty line-number cache, overscroll.
  void viewWillAppear();

  void setStyle(const PaneStyle& style);
  void setSyntaxStyler(PaneSyntaxStyler styler);
  // The file name the service picks a lexer by, over what the window
  // tells; none lexes without one.
  void setHighlightFilename(std::optional<QString> filename) { m_highlightFilename = std::move(filename); }
  // The side of a document that names its sides whose file name the pane
  // uses; the right (side B) unless set.
  void setFilenameSide(Side side) { m_filenameSide = side; }
  // The set name, else the first selected path of the window's changeset
  // context, else the name of this pane's side.
  std::optional<QString> highlightFilename() const;
  // The controller of the window the pane is in, handed in once by whoever
  // builds the pane's view; the file name is looked up through it, and
  // through the pane's window only while none was handed in. Held weakly.
  void setWindowController(platform::ui::WindowController* controller);

  // Whether the compare view holds a conflict out of its place; its runs
  // are then drawn grey, and italic after a font change.
  void setHasOutOfPlaceConflict(bool has) { m_hasOutOfPlaceConflict = has; }
  // Over the whole text, or after an edit over `range` only: the pane's
  // styling is the same on every character, so the characters an edit
  // brought are all that can lack it, and a keystroke in a long text
  // restyles one stretch instead of the whole text.
  void updateAttributes(bool updateFont, std::optional<platform::TextRange> range = std::nullopt);
  // Runs `replace`, which puts a whole new text in the pane's storage, and
  // styles that text in the same edit, so that the view measures the new
  // text once, with its styling, instead of again for the styling.
  void replaceText(const std::function<void()>& replace);

  // The merge the pane edits (the middle pane's): the pane's text, history
  // and touched conflicts are the merge's. None for a side pane.
  void setMergeModel(MergeModel* model);
  const std::set<std::int64_t>& touchedConflictedEntryIndexes() const;
  void setTouchedConflictedEntryIndexes(std::set<std::int64_t> indexes);
  void insertTouchedConflictedEntryIndex(std::int64_t index);

  // The editing rules of the merged text, asked before every change the
  // pane's view makes (`range` replaced by `text`): an edit stays inside
  // one segment and never removes the segment's final LF. May narrow the
  // change to keep that LF; answers whether the change goes ahead. A
  // refused change leaves text, markers and the touched conflicts alone;
  // an applied one in a conflict marks it touched, and one that empties a
  // segment or fills a placeholder books the marker change, which the view
  // makes part of the same undo step.
  bool shouldChangeText(platform::TextRange& range, QString& text);

  bool hasDistinctChange() const;

  // Scrolling together: every call measures the pane afresh. The rect of a
  // segment is in document coordinates, none when no run carries it.
  scrollAnchoring::PaneMetrics scrollMetrics() const;
  std::optional<QRectF> rect(std::int64_t segmentIndex) const;
  scrollAnchoring::ScrollAnchor scrollAnchor() const;
  void follow(const scrollAnchoring::ScrollAnchor& anchor, double heightDifference);
  // Scrolls so that the top of segment `segmentIndex` is `viewportY` pixels
  // below the viewport's top, as near as the text lets the pane scroll.
  void placeSegment(std::int64_t segmentIndex, double viewportY);
  // Measures the lines in sight, so that what is drawn next does not move.
  void layOutVisibleText() const;

  // For the divider links: the segment indexes in sight, and the extents of
  // the change segments among `range`, in text order.
  dividerLinks::SegmentIndexRange visibleEntryRange() const;
  std::vector<dividerLinks::EntryExtents> entryExtents(dividerLinks::SegmentIndexRange range) const;

  // The text's height below the find bar: the bar's height when shown.
  double findBarHeight() const;
  void updateContentInsets();

 Q_SIGNALS:
  void didTouchConflictedEntry();
  // An edit was refused with the system beep.
  void beeped();
  // Tokens from the service were applied; for tests and benchmarks.
  void tokensApplied();

 private:
  // The rect of a segment's characters, none when it has none.
  std::optional<QRectF> rectOf(const std::optional<platform::TextRange>& range) const;
  void storageEdited(platform::ui::TextStorage::EditMask mask, platform::TextRange range, qsizetype delta);
  void textDidChange();
  void requestTokens();
  // Takes the reply so that its runs are freed as soon as they are applied.
  void applyTokens(HighlightReply reply);

  QPointer<MergeToolTextView> m_textView;
  MergeToolScroller* m_scroller = nullptr;
  MergeToolScrollView* m_scrollView = nullptr;
  std::optional<MergeToolLineNumberCache> m_lineNumberCache;
  bool m_isMiddle = false;
  bool m_hasOutOfPlaceConflict = false;
  std::set<std::int64_t> m_touched;
  PaneSyntaxStyler m_styler;
  std::optional<QString> m_highlightFilename;
  QPointer<platform::ui::WindowController> m_windowController;
  Side m_filenameSide = Side::right;
  std::shared_ptr<const platform::ParagraphStyle> m_paragraphStyle;
  bool m_updatingAttributes = false;
  QTimer m_highlightDelay;
  // Set by each load: its first request for colour hands back the memory
  // the load freed.
  bool m_trimsBeforeTokens = false;
  // Last member: it goes first, so no result arrives for a half-gone pane.
  std::unique_ptr<HighlightRequester> m_highlightRequester;
};

}  // namespace vantry
