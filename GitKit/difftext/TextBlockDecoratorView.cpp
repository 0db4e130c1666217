/*
 * Keeps an overlay widget over its text block while the text scrolls, resizes or moves to another
 * window. The decorator sets block, range and frame; refresh derives visibility from them, and
 * setNeedsPlacement turns the document frame into viewport coordinates. A change of parent arrives
 * through event, which rewires the scroll and resize tracking and, when the window differs, renews
 * the repository subscription. Hidden views skip placement while the text moves and catch up on
 * their Show event.
 */
#include "GitKit/difftext/TextBlockDecoratorView.h"

#include "GitKit/difftext/DecoratedTextView.h"
#include "GitKit/difftext/DeltaBlock.h"
#include "GitKit/difftext/RepositoryWindowLink.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace vantry {

using platform::TextRange;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

TextBlockDecoratorView::TextBlockDecoratorView() {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // With no block yet this hides the view explicitly, so it does not appear along with its parent
  // before it is bound.
  refresh();
}

TextBlockDecoratorView::~TextBlockDecoratorView() = default;

RefreshTrigger TextBlockDecoratorView::refreshTrigger() const { return RefreshTrigger::defaultTrigger; }

void TextBlockDecoratorView::setDrawsBackground(bool draws) {
  if (draws == m_drawsBackground) return;
  m_drawsBackground = draws;
  QWidget::update();
}

void TextBlockDecoratorView::setBlock(std::shared_ptr<platform::TextBlock> block) {
  // Compared before the move below empties `block`. Identity counts, not content: an equal block
  // in another object still refreshes.
  const bool same = block.get() == m_block.get();
  m_block = std::move(block);
  if (!same) refresh();
}

const LiteDelta* TextBlockDecoratorView::delta() const {
  const auto* deltaBlock = dynamic_cast<const DeltaBlock*>(m_block.get());
  return deltaBlock ? &deltaBlock->delta() : nullptr;
}

std::optional<QString> TextBlockDecoratorView::path() const {
  const LiteDelta* shown = delta();
  const QString* sortPath = shown ? shown->sortPath() : nullptr;
  if (!sortPath) return std::nullopt;
  return *sortPath;
}

void TextBlockDecoratorView::setRange(std::optional<TextRange> range) {
  const bool same = range == m_range;
  m_range = range;
  if (!same) refresh();
}

DecoratedTextView* TextBlockDecoratorView::textView() const { return decoratedTextViewOf(this); }

bool TextBlockDecoratorView::isSelected() const {
  const std::optional<TextRange> blockRange = range();
  const DecoratedTextView* view = textView();
  if (!blockRange || !view) return false;
  const TextRange selected = view->textView().selectedRange();
  const auto inside = [](qsizetype index, TextRange within) {
    return index >= within.location && index < within.end();
  };
  // Both tests are needed. For a block at 10 to 15 (end excluded), a caret at 12 passes the first;
  // a selection from 5 to 11 starts outside but passes the second, as it holds 10. A caret at 15
  // passes neither.
  return inside(selected.location, *blockRange) || inside(blockRange->location, selected);
}

void TextBlockDecoratorView::selectionModeDidChange(DiffTextSelectionMode) { refresh(); }

// Asks the virtual range(), so a subclass that supplies its own range decides visibility as well.
void TextBlockDecoratorView::refresh() { setVisible(m_block && range() && parentWidget()); }

void TextBlockDecoratorView::prepareForReuse() { refresh(); }

std::optional<double> TextBlockDecoratorView::topInParent() const {
  const DecoratedTextView* view = textView();
  if (!view || !parentWidget() || parentWidget() != view->textView().viewport()) return std::nullopt;
  // Document to viewport coordinates: a block at 500 in a text scrolled by 480 lies at 20, and one
  // scrolled past the top gets a negative value.
  return m_blockFrame.top() - view->textView().contentOffset().y();
}

void TextBlockDecoratorView::setNeedsPlacement() {
  const DecoratedTextView* view = textView();
  QRect frame = geometry();
  if (const std::optional<double> top = topInParent()) frame.moveTop(int(std::lround(*top)));
  if (view) {
    frame.setLeft(0);
    frame.setWidth(view->textView().viewport()->width());
  }
  // Rounded up so that a fractional height leaves no uncovered strip: 29.2 becomes 30. Content
  // that needs more than the block's height wins.
  frame.setHeight(std::max(int(std::ceil(blockHeight())), minimumSizeHint().height()));
  setGeometry(frame);
}

bool TextBlockDecoratorView::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The base class handles the event first, so the parent and window read from here on are already
  // the new ones.
  if (event->type() == QEvent::ParentChange) parentDidChange();
  if (event->type() == QEvent::Show) {
    // A view whose ancestors moved into another window hears of it only
    // here (the floating header's, made before its text view was placed).
    if (parentWidget() && window() != m_window) windowDidChange();
    setNeedsPlacement();
  }
  return handled;
}

bool TextBlockDecoratorView::eventFilter(QObject* watched, QEvent* event) {
  // The viewport's width sets the view's width, so a resize has to place it again.
  if (watched == m_followed && event->type() == QEvent::Resize && !isHidden()) setNeedsPlacement();
  return QWidget::eventFilter(watched, event);
}

// The viewport of a scroll area does not move its children when the text
// scrolls, so the view follows the scroll bar itself.
void TextBlockDecoratorView::parentDidChange() {
  // Lets go of the old viewport before following a new one; otherwise the view would go on
  // reacting to the scrolling of a text it has left.
  if (m_followed) m_followed->removeEventFilter(this);
  disconnect(m_scrollConnection);
  m_followed = nullptr;
  if (DecoratedTextView* view = textView()) {
    m_followed = view->textView().viewport();
    m_followed->installEventFilter(this);
    // Hidden views (the spare ones among them) are placed when shown.
    m_scrollConnection =
        connect(view->textView().verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
          if (!isHidden()) setNeedsPlacement();
        });
  }
  setNeedsPlacement();
  refresh();
  // Runs after the tracking is rewired and the view placed, so the subclass hooks see a settled
  // view. Moving between parents in one window keeps the repository subscription.
  if (window() != m_window || !parentWidget()) windowDidChange();
  didMoveToParent();
}

void TextBlockDecoratorView::windowDidChange() {
  m_window = parentWidget() ? window() : nullptr;
  // Dropped at once, so no refresh from the former window's repository arrives while the new
  // subscription waits.
  m_refreshHelper.reset();
  if (m_window) {
    // The window's repository may be attached later in this turn of the
    // event loop, so the subscription waits for the next one.
    QTimer::singleShot(0, this, [this] { observeRefresh(); });
  }
  didMoveToWindow();
}

void TextBlockDecoratorView::observeRefresh() {
  // The view may have lost its parent between the timer's start and this call.
  if (!parentWidget()) return;
  if (const RepositoryWindowLink* link = repositoryWindowLink(this)) {
    m_refreshHelper = link->observeRefresh(
        refreshTrigger(), [self = QPointer<TextBlockDecoratorView>(this)](const platform::Notification&) {
          if (self) self->refresh();
        });
  }
  // Runs with or without a link, to catch up on what changed before the subscription began.
  refresh();
}

void TextBlockDecoratorView::paintEvent(QPaintEvent* event) {
  if (!m_drawsBackground) return;
  const DecoratedTextView* view = textView();
  // Painting a transparent colour over the text leaves it visible, so in this context the view
  // does not cover its block.
  const bool clear = view && view->diffContext() == DiffContext::stashBuilder;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(event->rect(),
                   clear ? QColor(Qt::transparent) : SystemColors::color(SystemColor::textBackground));
}

}  // namespace vantry
