#pragma once

#include "GitCore/repository/RefreshTrigger.h"
#include "GitKit/difftext/DiffTextSelectionMode.h"
#include "platform/Subscription.h"
#include "platform/TextBlock.h"
#include "platform/TextRange.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

namespace vantry {

class DecoratedTextView;
struct LiteDelta;

// The base of the views laid over the text blocks of the diff (file headers,
// status lines, truncation notices): a child of the diff text view's
// viewport that covers its block's rows across the whole width of the text,
// follows the text's scrolling, stays hidden while it is not bound to a
// block and a range or has no parent, refreshes when the repository does
// and paints the text background over the text beneath it. The block
// decorator binds, places and recycles these views. Main thread.
class TextBlockDecoratorView : public QWidget {
  Q_OBJECT

 public:
  // Made without a parent: the decorator adds it to the text, so that it
  // follows the text from then on.
  TextBlockDecoratorView();
  ~TextBlockDecoratorView() override;

  // The repository refreshes that make the view refresh.
  virtual RefreshTrigger refreshTrigger() const;

  bool drawsBackground() const { return m_drawsBackground; }
  void setDrawsBackground(bool draws);

  const std::shared_ptr<platform::TextBlock>& block() const { return m_block; }
  // A different block (not the very same object) refreshes the view.
  virtual void setBlock(std::shared_ptr<platform::TextBlock> block);
  // The block's delta when it is a delta's block; null otherwise.
  const LiteDelta* delta() const;
  // The delta's new path, else its old path; none without either.
  std::optional<QString> path() const;

  // The block's characters in the text storage (UTF-16 units).
  virtual std::optional<platform::TextRange> range() const { return m_range; }
  // A different range refreshes the view.
  virtual void setRange(std::optional<platform::TextRange> range);

  // The block's bounds in the text view's document coordinates: empty until
  // the decorator places the view. Setting it does not place the view; the
  // decorator follows with `setNeedsPlacement` and `refresh`.
  QRectF blockFrame() const { return m_blockFrame; }
  void setBlockFrame(const QRectF& frame) { m_blockFrame = frame; }
  virtual double blockHeight() const { return m_blockFrame.height(); }
  // Moves and sizes the view over its block as it lies in sight now.
  void setNeedsPlacement();

  // The diff text view the view belongs to; null when it is in none.
  DecoratedTextView* textView() const;
  // Whether the text view's selection touches the block: it starts inside
  // the range (an insertion point included), or the range starts inside it.
  bool isSelected() const;

  // Told the text view's selection mode when it changes; the base refreshes.
  virtual void selectionModeDidChange(DiffTextSelectionMode mode);
  // Shown only while bound to a block and a range and inside a parent.
  virtual void refresh();
  // Brings a recycled view up to date with its new block and range.
  virtual void prepareForReuse();

 protected:
  // The top of the view in its parent's coordinates; none leaves it where
  // it is. Over the text: the block's top as the viewport shows it.
  virtual std::optional<double> topInParent() const;
  // After the view moved to another parent (or out of any) and followed it.
  virtual void didMoveToParent() {}
  // After the view moved into another window (or out of any).
  virtual void didMoveToWindow() {}

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void parentDidChange();
  void windowDidChange();
  void observeRefresh();

  std::optional<platform::Subscription> m_refreshHelper;
  bool m_drawsBackground = true;
  std::shared_ptr<platform::TextBlock> m_block;
  std::optional<platform::TextRange> m_range;
  QRectF m_blockFrame;
  // The viewport whose scrolling and resizing the view follows.
  QPointer<QWidget> m_followed;
  QMetaObject::Connection m_scrollConnection;
  QPointer<QWidget> m_window;
};

}  // namespace vantry
