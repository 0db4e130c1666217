/*
 * Requests a file's whole patch while showing a busy bar. Binding a block and entering a parent
 * both restart the fade, subscribe to the controller and try a request at once. Later tries come
 * from the subscriptions, whose callbacks store the latest values in the shared Observation and
 * then pass through scrollingOrUpdateChanged. Each path ends in untruncate, which checks block,
 * controller and scrolling itself.
 */
#include "GitKit/difftext/TruncatedDeltaBlockView.h"

#include "GitCore/diff/Delta.h"
#include "GitKit/difftext/DecoratedTextView.h"
#include "GitKit/difftext/DeltaBlock.h"
#include "GitKit/difftext/UntruncationController.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QProgressBar>
#include <QPropertyAnimation>

namespace vantry {

TruncatedDeltaBlockView::TruncatedDeltaBlockView()
    : m_progressView(new QProgressBar(this)),
      m_opacity(new QGraphicsOpacityEffect(m_progressView)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this)) {
  // A range of 0 to 0 makes the bar a busy indicator that runs at once.
  m_progressView->setRange(0, 0);
  m_progressView->setTextVisible(false);
  m_progressView->setFixedSize(48, 8);
  m_progressView->setGraphicsEffect(m_opacity);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_progressView, 0, 0, Qt::AlignCenter);
  m_fade->setDuration(kFadeInMilliseconds);
  m_fade->setStartValue(0.0);
  m_fade->setEndValue(1.0);
  m_fade->setEasingCurve(QEasingCurve::InQuad);
}

TruncatedDeltaBlockView::~TruncatedDeltaBlockView() = default;

void TruncatedDeltaBlockView::setBlock(std::shared_ptr<platform::TextBlock> block) {
  // The base has to bind first, because untruncate reads the block back from it. A null block,
  // which the decorator passes when it releases a view, leads to no request.
  TextBlockDecoratorView::setBlock(std::move(block));
  fadeInProgress();
  observeScrolling();
  untruncate();
}

void TruncatedDeltaBlockView::didMoveToParent() {
  if (!parentWidget()) {
    m_cancellable.reset();
    return;
  }
  // The decorator binds a new view before giving it a parent, so setBlock found no controller then
  // and the first request starts here. A pooled view still has its parent, and for it setBlock is
  // enough.
  fadeInProgress();
  observeScrolling();
  untruncate();
}

void TruncatedDeltaBlockView::fadeInProgress() {
  // Starting a running animation has no effect, so it is stopped first to begin again from zero.
  m_fade->stop();
  m_opacity->setOpacity(0);
  m_fade->start();
}

void TruncatedDeltaBlockView::observeScrolling() {
  const DecoratedTextView* view = textView();
  UntruncationController* controller = view ? view->untruncationController() : nullptr;
  if (!controller) return;
  m_cancellable.reset();
  // A fresh Observation must exist before subscribing: the callbacks run at once with the current
  // values and give up when there is none. It also forgets the old values, so the first scrolling
  // value is not dropped as a repeat.
  m_cancellable.emplace();
  const QPointer<TruncatedDeltaBlockView> self(this);
  // The latest pair of (scrolling, update counter), repeated scrolling
  // values dropped; both publishers hand out their current value at once.
  m_cancellable->scrolling = controller->isScrollingPublisher().subscribe([self](const bool& scrolling) {
    if (!self || !self->m_cancellable || self->m_cancellable->lastScrolling == scrolling) return;
    self->m_cancellable->lastScrolling = scrolling;
    self->scrollingOrUpdateChanged();
  });
  m_cancellable->updates = controller->diffTextUpdateCounterPublisher().subscribe([self](const int& counter) {
    if (!self || !self->m_cancellable) return;
    self->m_cancellable->lastCounter = counter;
    self->scrollingOrUpdateChanged();
  });
}

void TruncatedDeltaBlockView::scrollingOrUpdateChanged() {
  // Waits for both values. On subscribing, a first `false` alone does nothing; the counter that
  // follows triggers one request. After that, `true` does nothing and the next `false` asks again.
  if (!m_cancellable->lastScrolling || !m_cancellable->lastCounter) return;
  if (!*m_cancellable->lastScrolling) untruncate();
}

void TruncatedDeltaBlockView::untruncate() {
  const auto* deltaBlock = dynamic_cast<const DeltaBlock*>(block().get());
  const Delta* whole = deltaBlock ? deltaBlock->wholeDelta() : nullptr;
  const DecoratedTextView* view = textView();
  UntruncationController* controller = view ? view->untruncationController() : nullptr;
  // Asks the controller directly, since setBlock and didMoveToParent call this without looking at
  // the stored scrolling value.
  if (!whole || !controller || controller->isScrolling()) return;
  controller->untruncateDelta(*whole);
}

}  // namespace vantry
