#pragma once

#include "Keel2Core/compare/Panes.h"
#include "Keel2Kit/model/MergeModel.h"
#include "Keel2Kit/panes/ConflictLayoutManager.h"
#include "Keel2Kit/panes/GutterLineCount.h"
#include "Keel2Kit/panes/PaneStyle.h"
#include "platform/Subscription.h"
#include "platform/ui/text/TextView.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantry {

class MergeToolTextViewController;

// The text view of one pane of a compare or merge view. Its storage holds
// a segment-attributed text (every character carries its run's segment;
// segments empty on this side are placeholder runs). It adds the pane's
// selected entry, the selection rules of the editable pane, copy without
// placeholder lines, overscroll, the live wrap-lines setting, detection of
// CR line endings, and the empty-segment marker operations with undo.
// Positions are UTF-16 offsets of the storage. Main thread only.
class MergeToolTextView : public platform::ui::TextView {
  Q_OBJECT

 public:
  static inline const QString kUpdateMarkerReason = QStringLiteral("Empty Segment Marker (update)");

  explicit MergeToolTextView(QWidget* parent = nullptr);
  ~MergeToolTextView() override;

  MergeToolTextViewController* viewController() const;
  void setViewController(MergeToolTextViewController* controller);
  ConflictLayoutManager& layoutManager() { return m_layoutManager; }

  // Fonts and colours; the owner hands in a new style on every theme or
  // appearance change.
  const PaneStyle& style() const { return m_style; }
  void setStyle(const PaneStyle& style);

  std::int64_t selectedEntryIndex() const { return m_selectedEntryIndex; }
  void setSelectedEntryIndex(std::int64_t index);
  bool selectedChangeSegment() const;
  bool selectedConflictSegment() const;
  // What the selected entry's segment holds (segmentContents): its text,
  // final LF included; empty for a placeholder or when there is none.
  QString selectedEntryText() const;

  // Overscroll: a share of the visible height below the last line.
  double yOffset() const { return m_yOffset; }
  double paneOverscrollProportion() const { return m_paneOverscrollProportion; }
  void setPaneOverscrollProportion(double proportion) { m_paneOverscrollProportion = proportion; }
  void updateOverscrollInset();

  bool drawsNewlinesIfCarriageReturnDetected() const { return m_drawsNewlinesIfCarriageReturnDetected; }
  void setDrawsNewlinesIfCarriageReturnDetected(bool draws) {
    m_drawsNewlinesIfCarriageReturnDetected = draws;
  }
  bool carriageReturnDetected() const { return m_carriageReturnDetected; }
  void updateCarriageReturnDetected();
  // After an edit of `range` (in the new text): while no CR ending was
  // found, only the new characters can bring one, so only they are looked
  // at; once one was, the walk runs again and stops at the first.
  void updateCarriageReturnDetected(platform::TextRange edited);

  void applyWrapLines(bool wrap);
  // Minimum document height from the wrap estimate, before layout.
  void sizeToFitWrappedLines();
  double minimumDocumentHeight() const { return m_minimumDocumentHeight; }
  // Characters per visual line of the wrap estimate; none without wrapping.
  std::optional<qsizetype> charactersPerLine() const;
  double digitAdvance();
  // Wide enough for the largest line number of this pane's text.
  double gutterWidth();
  // For a text put in the storage whose edit is not announced yet: the
  // lines are counted again at the next gutterWidth(), and until
  // endReplacingText() that count stands when the edit is announced.
  void beginReplacingText() {
    m_countedStorage = nullptr;
    m_replacingText = true;
  }
  void endReplacingText() { m_replacingText = false; }

  // Redraws the band of one segment.
  void setNeedsDisplay(std::int64_t segmentIndex);

  // Empty segment markers, each undoable and announced as a text change.
  // The pending ones follow the edit the user is making and are undone
  // with it.
  std::optional<std::int64_t> segmentToAddEmptyMarkerTo;
  std::optional<std::int64_t> segmentToRemoveEmptyMarkerFrom;
  void addEmptySegmentMarker(std::int64_t segmentIndex);
  void removeEmptySegmentMarker(std::int64_t segmentIndex);
  void applyPendingEmptySegmentMarkers();

  // The merge whose merged text this pane shows and edits (the middle pane
  // of a merge): its text, its undo history, and its replacements, each of
  // which the pane selects, redraws and announces. None for a side pane.
  MergeModel* mergeModel() const { return m_model; }
  void setMergeModel(MergeModel* model);

  // The room above the text, in pixels (the find bar's); the scroll bar
  // keeps its top.
  void setTopContentInset(int inset) {
    // Setting the margins lays the scroll area out again, even unchanged.
    if (viewportMargins().top() != inset) setViewportMargins(0, inset, 0, 0);
  }
  int topContentInset() const { return viewportMargins().top(); }

  // Not while a find bar performs a find, in any pane: the find selects its
  // match as it is, edits nothing and leaves the selected entry alone.
  bool isEditable() const override;
  // Whoever scrolls this pane together with others: every reveal of the
  // pane (`reveal` does it) goes through it, so that the others follow; a
  // change revealed comes as `change`, the characters the others put level
  // with it.
  using RevealRoute = std::function<void(MergeToolTextView& pane, const std::function<void()>& reveal,
                                         std::optional<platform::TextRange> change)>;
  void setRevealRoute(RevealRoute route) { m_revealRoute = std::move(route); }
  void scrollRangeToVisible(platform::TextRange range) override;
  // Scrolls a change the user stepped to into view with context: at least
  // kChangeContextLines lines above and below it where the text has them.
  void revealChange(platform::TextRange range);
  static constexpr int kChangeContextLines = 3;

  void deleteBackward() override;
  // After every edit; also sent by whoever replaces the whole text.
  void didChangeText() override;
  // Paste only where the pane can be edited.
  bool canPaste() const { return isEditable(); }

 Q_SIGNALS:
  // A new selected entry that the user made.
  void selectedEntryIndexDidChange();
  // Every change of the text, markers included.
  void textDidChange();

 protected:
  void drawBackground(QPainter& painter, const DrawContext& context) override;
  QString textForCopy(platform::TextRange range) const override;
  platform::TextRange adjustedSelection(platform::TextRange proposed, bool stillSelecting) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class MarkerCommand;
  void entryDidChange(std::int64_t previous);
  void selectionDidChange();
  void setMarker(std::int64_t segmentIndex, bool placeholder);
  void pushMarker(std::int64_t segmentIndex, bool placeholder, bool joinsLastEdit);
  void segmentWasReplaced(std::int64_t segmentIndex);

  QPointer<MergeToolTextViewController> m_viewController;
  QPointer<MergeModel> m_model;
  ConflictLayoutManager m_layoutManager;
  PaneStyle m_style;
  // Counted whole once a text, then kept by its edits; none counted while
  // the storage is not the counted one.
  GutterLineCount m_lineCount;
  const platform::ui::TextStorage* m_countedStorage = nullptr;
  bool m_replacingText = false;
  bool m_drawsNewlinesIfCarriageReturnDetected = false;
  bool m_carriageReturnDetected = false;
  platform::Subscription m_wrapLinesListener;
  std::int64_t m_selectedEntryIndex = 0;
  double m_yOffset = 0;
  double m_paneOverscrollProportion = 0.5;
  double m_minimumDocumentHeight = 0;
  bool m_settingEntryFromSelection = false;
  std::optional<platform::TextRange> m_editedSinceChange;
  RevealRoute m_revealRoute;
};

}  // namespace vantry
