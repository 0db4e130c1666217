#include "GitKit/diffview/FloatingHeaderView.h"

#include "GitKit/difftext/DeltaHeaderView.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/HeaderView.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/SuperDiffHeaderView.h"
#include "Utilities/AttributeSequence.h"
#include "Utilities/BlockSequence.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextFindBar.h"
#include "themes/FontManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vantry {

using platform::TextRange;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// A plain area in a system colour of the current appearance: the band
// behind the floating header (opaque, since nothing here blurs the text
// beneath) and the separator line under it.
class FillView final : public QWidget {
 public:
  FillView(SystemColor color, QWidget* parent) : QWidget(parent), m_color(color) {}

  void setAlpha(double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor color = SystemColors::color(m_color);
    color.setAlphaF(float(color.alphaF() * m_alpha));
    QPainter(this).fillRect(rect(), color);
  }

 private:
  SystemColor m_color;
  double m_alpha = 1;
};

}  // namespace

FloatingHeaderView::FloatingHeaderView(DiffTextView* textView, HeaderView* headerView)
    : QWidget(textView),
      m_textView(textView),
      m_effectsView(new FillView(SystemColor::windowBackground, this)),
      m_headerView(headerView),
      m_separator(new FillView(SystemColor::separator, this)) {
  m_headerView->setParent(this);
  m_separator->raise();
  resize(0, kHeight);
  // Floats over the viewport, beside it in the text view, so that the text
  // scrolls beneath it.
  raise();
  m_textView->installEventFilter(this);
  m_textView->viewport()->installEventFilter(this);
  m_textView->setStickyHeader(this);
  connect(m_textView, &platform::ui::TextView::findBarVisibilityChanged, this, [this] { layOut(); });
  m_fontObservation = platform::NotificationCenter::defaultCenter().addObserver(
      FontManager::kDiffFontDidChange, nullptr, [self = QPointer(this)](const platform::Notification&) {
        if (self) self->updateFloating(true);
      });
  m_resizeObservation = platform::NotificationCenter::defaultCenter().addObserver(
      DiffTextView::kDidEndLiveResizeNotification, m_textView,
      [self = QPointer(this)](const platform::Notification&) {
        if (self) self->updateFloating(true);
      });
  windowDidChange();
  m_headerView->show();
  // Nothing floats before the first update has found a file: an empty band
  // would cover the first lines.
  hide();
}

FloatingHeaderView::~FloatingHeaderView() {
  if (m_superHeader) m_superHeader->removeEventFilter(this);
}

DecoratedTextView* FloatingHeaderView::decoratedTextView() const { return m_textView; }

void FloatingHeaderView::windowDidChange() {
  m_window = window();
  m_superHeaderObservation.cancel();
  if (m_superHeader) m_superHeader->removeEventFilter(this);
  m_superHeader = nullptr;
  for (QWidget* ancestor = m_textView->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (const auto* container = dynamic_cast<const HasSuperDiffHeaderView*>(ancestor)) {
      m_superHeader = container->superDiffHeaderView();
      break;
    }
  }
  if (m_superHeader) {
    m_superHeaderObservation = platform::NotificationCenter::defaultCenter().addObserver(
        kSuperHeaderDidChangeHeight, m_superHeader.data(),
        [self = QPointer(this)](const platform::Notification&) {
          if (self) self->updateSuperHeader();
        });
    // Stands in for the window's updates: the header's edge moves only when
    // its geometry or visibility changes.
    m_superHeader->installEventFilter(this);
  }
  updateSuperHeader();
}

int FloatingHeaderView::anchor() const {
  int top = 0;
  if (m_superHeader && !m_superHeader->isHidden()) {
    const QPoint bottom =
        m_textView->mapFromGlobal(m_superHeader->mapToGlobal(QPoint(0, m_superHeader->height())));
    // A header above the text view hangs the view from the text view's top.
    top = std::max(0, bottom.y());
  }
  // The find bar lies over the top of the text too, and stays usable.
  if (const QWidget* bar = m_textView->findBar(); bar && !bar->isHidden())
    top = std::max(top, bar->geometry().bottom() + 1);
  return top;
}

int FloatingHeaderView::coveredTextHeight() const {
  return std::max(0, anchor() + height() - m_textView->viewport()->y());
}

InsetScrollView* FloatingHeaderView::scrollView() const {
  for (QWidget* widget = m_textView; widget; widget = widget->parentWidget())
    if (auto* scroll = dynamic_cast<InsetScrollView*>(widget)) return scroll;
  return nullptr;
}

void FloatingHeaderView::updateSuperHeader() {
  if (m_superHeader) m_superHeader->adjustInsets(scrollView());
  layOut();
}

double FloatingHeaderView::topInset() const { return m_textView->viewport()->y(); }

QRectF FloatingHeaderView::toScrollView(const QRectF& documentRect) const {
  return documentRect.translated(-m_textView->contentOffset().x() + m_textView->viewport()->x(),
                                 -m_textView->scrollY() + topInset());
}

void FloatingHeaderView::layOut() {
  const QRect viewport = m_textView->viewport()->geometry();
  setGeometry(viewport.x(), anchor() + int(std::lround(m_slide)), viewport.width(), kHeight);
  const int band = std::max(0, m_headerView->height() - int(kFileHeaderPadding));
  m_effectsView->setGeometry(0, 0, width(), band);
  m_separator->setGeometry(0, band, width(), 1);
}

void FloatingHeaderView::updateFloating(bool force) {
  if (window() != m_window) windowDidChange();
  const double inset = topInset();
  const bool wasHidden = isHidden();
  // In place of an inset origin above the text, the scroll position 0 is
  // the document at its top: nothing has scrolled out yet.
  setVisible(m_textView->scrollY() > 0);
  updateDisplayedFile(force || (wasHidden && !isHidden()));
  updateReplacedHeaders();
  layOut();

  const QRectF visible = m_headerView->visibleBlockRect();
  if (visible.isNull()) {
    m_effectsView->hide();
    setOffset(std::nullopt);
    return;
  }
  const QRectF shown = toScrollView(visible);
  m_effectsView->setVisible(shown.top() < m_effectsView->height());
  setOffset((shown.bottom() - inset + kDeltaFooterHeight) * 0.68);
}

bool FloatingHeaderView::stillShowsTheSameFile() const {
  const std::shared_ptr<platform::TextBlock>& block = m_headerView->block();
  const std::optional<TextRange> range = m_headerView->range();
  if (!block || !range) return false;
  const platform::AttributedString& text = m_textView->textStorage()->attributedString();
  BlockSequence<FileTableBlock> headers(text, *range);
  const std::optional<BlockSequence<FileTableBlock>::Element> first = headers.next();
  if (!first || first->block != block || first->range.location != range->location) return false;
  const double band = m_effectsView->height();
  const QRectF below = toScrollView(m_headerView->visibleBlockRect()).adjusted(0, band, 0, 0);
  return below.intersects(QRectF(0, topInset(), width(), band));
}

void FloatingHeaderView::updateDisplayedFile(bool force) {
  if (!m_textView->textStorage()) return;
  if (!force && stillShowsTheSameFile()) return;

  // From 72 points above the top of the visible text to 75 below it: the
  // lowest file body in it is the one whose header row left the top edge.
  const double probeTop = m_textView->scrollY() - kDeltaFooterHeight - kFileHeaderPadding;
  const double probeBottom = probeTop + kDeltaFooterHeight + kFileHeaderPadding + kFileHeaderHeight;
  const platform::AttributedString& text = m_textView->textStorage()->attributedString();
  TextRange first;
  TextRange last;
  m_textView->lineFragmentRect(m_textView->characterIndexAt(QPointF(0, std::max(0.0, probeTop))), nullptr,
                               &first);
  m_textView->lineFragmentRect(
      m_textView->characterIndexAt(QPointF(m_textView->textContainerWidth(), probeBottom)), nullptr, &last);
  const TextRange probed{first.location, std::max(first.end(), last.end()) - first.location};

  ReverseAttributeSequence<platform::AttributeValue> bodies(text, deltaAttribute(), probed, true);
  const auto body = bodies.next();
  if (!body) {
    hide();
    return;
  }
  ReverseBlockSequence<FileTableBlock> headers(text, TextRange{0, body->range.location});
  const auto header = headers.next();
  if (!header) return;

  m_headerView->setBlock(header->block);
  m_headerView->setRange(header->range);

  // The floating header view is never placed over the text, so its block
  // frame is empty at the text's top: it floats unless that top lies more
  // than the view's height below the top of the visible text.
  const QRectF frame = toScrollView(m_headerView->blockFrame()).translated(0, -topInset());
  m_headerView->setFloating(height() > frame.bottom());
}

void FloatingHeaderView::updateReplacedHeaders() {
  const QWidget* content = m_headerView->content();
  const auto* opacity =
      content ? qobject_cast<const QGraphicsOpacityEffect*>(content->graphicsEffect()) : nullptr;
  const bool contentShown = !opacity || opacity->opacity() != 0;
  const bool shown = !isHidden() && !m_headerView->isHidden() && contentShown;
  for (HeaderView* inText :
       m_textView->viewport()->findChildren<HeaderView*>(QString(), Qt::FindDirectChildrenOnly))
    inText->setReplacedByFloatingView(shown && inText->block() == m_headerView->block());
}

void FloatingHeaderView::setOffset(std::optional<double> offset) {
  const std::optional<double> old = std::exchange(m_offset, offset);
  double factor = 1;
  if (!offset) {
    if (!old) return;
    m_slide = 0;
  } else if (old && *old == *offset) {
    return;
  } else {
    const double h = height();
    m_slide = std::min(*offset - h, 0.0);
    double ratio = h > *offset ? *offset / h : 1;
    ratio = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 1.0);
    factor = 2 * ratio - 1;
  }
  m_headerView->setFloatingFactor(factor);
  m_headerView->updateFloatingAppearance();
  static_cast<FillView*>(m_separator)->setAlpha(factor);
  // A header more than half faded lets clicks through to the text.
  setAttribute(Qt::WA_TransparentForMouseEvents, factor < 0.5);
  layOut();
}

bool FloatingHeaderView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
      if (watched == m_superHeader) updateSuperHeader();
      if (watched == m_textView || watched == m_textView->viewport()) layOut();
      break;
    case QEvent::ParentChange:
      if (watched == m_textView) windowDidChange();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void FloatingHeaderView::contextMenuEvent(QContextMenuEvent* event) {
  // The header view may pass the event back up to here: it is not handed
  // down again.
  if (m_deferringMouseEvent) {
    event->ignore();
    return;
  }
  m_deferringMouseEvent = true;
  QContextMenuEvent handed(event->reason(), m_headerView->mapFrom(this, event->pos()), event->globalPos(),
                           event->modifiers());
  QApplication::sendEvent(m_headerView, &handed);
  m_deferringMouseEvent = false;
  // Wherever the handed event went, it went once.
  event->accept();
}

}  // namespace vantry
