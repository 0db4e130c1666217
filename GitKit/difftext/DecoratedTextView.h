#pragma once

#include "GitCore/diff/DiffContext.h"
#include "GitKit/difftext/DiffTextSelectionMode.h"
#include "platform/Published.h"
#include "platform/TextRange.h"

#include <QRectF>

#include <optional>

class QWidget;

namespace platform::ui {
class TextView;
}

namespace vantry {

class UntruncationController;

// What the block decorators and their overlay views need of the diff text
// view that they decorate. The diff text view adopts it; rects are in the
// view's document coordinates (y from the top of the text). Main thread.
class DecoratedTextView {
 public:
  virtual ~DecoratedTextView() = default;

  // The text view itself: its storage, selection and scrolling. Overlay
  // views are children of its viewport and follow its scrolling.
  virtual platform::ui::TextView& textView() = 0;
  virtual const platform::ui::TextView& textView() const = 0;

  // The bounds of the text block that holds the paragraph at `location`,
  // as laid out now; a null rect when the block has none yet.
  virtual QRectF blockBounds(qsizetype location) const = 0;
  // The characters laid out in the content rect the view has prepared
  // (what is in sight and what is kept ready around it).
  virtual platform::TextRange preparedCharacterRange() const = 0;
  // Asks for a layout pass soon; the view drives its decorators after it.
  virtual void setNeedsLayout() = 0;

  // The unit the overlay views address now; the publisher hands out the
  // current mode first, then every change.
  virtual DiffTextSelectionMode selectionMode() const = 0;
  virtual platform::Publisher<DiffTextSelectionMode> selectionModePublisher() const = 0;

  // What the view shows; none before it shows anything.
  virtual std::optional<DiffContext> diffContext() const = 0;
  // The controller that owns the view's text; null when there is none.
  virtual UntruncationController* untruncationController() const = 0;
};

// The decorated text view that `widget` lies in (its viewport's view or any
// ancestor), or, inside a floating header, the one that header belongs to;
// null when there is none.
DecoratedTextView* decoratedTextViewOf(const QWidget* widget);

// A widget that hosts an overlay view outside the text (the pinned header
// over the top of the diff) and belongs to a decorated text view.
class FloatingHeaderHost {
 public:
  virtual ~FloatingHeaderHost() = default;

  virtual DecoratedTextView* decoratedTextView() const = 0;
};

}  // namespace vantry
