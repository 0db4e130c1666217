/*
 * Draws a commit's signature status as a small glyph and opens a popover with the details on a
 * click. The status is either handed in as already known or asked of the resolver, when the button
 * is shown and again when the public key list changes. Both ways end in setStatus, which renews
 * the size and the drawing together. Requests after a key change go through a cancellable task
 * queued on the event loop.
 */
#include "GitKit/historyview/signatures/CodeSignatureButton.h"

#include "GitCore/git/CommitSignatureResolver.h"
#include "GitKit/document/GPGStateTracker.h"
#include "GitKit/historyview/signatures/CodeSignatureView.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/Popover.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;
using Kind = CodeSignatureStatus::Kind;

namespace {

constexpr int kGlyphSize = 12;  // points
// The padding the popover puts around its content beyond its own frame.
constexpr int kPopoverPadding = 10;

}  // namespace

CodeSignatureButton::CodeSignatureButton(std::optional<OID> oid,
                                         std::shared_ptr<CommitSignatureResolver> resolver,
                                         bool isHighlighted, QWidget* parent, GPGStateTracker* keys)
    : QWidget(parent),
      m_oid(std::move(oid)),
      m_resolver(std::move(resolver)),
      m_isHighlighted(isHighlighted) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Without a tracker passed in, the button listens to the shared one.
  connect(keys ? keys : &GPGStateTracker::shared(), &GPGStateTracker::publicKeyListDidUpdate, this,
          [this] { publicKeyListDidUpdate(); });
}

QString CodeSignatureButton::symbolName() const {
  switch (m_status.kind()) {
    case Kind::good:
      return QStringLiteral("checkmark");
    case Kind::bad:
      return QStringLiteral("xmark");
    case Kind::unverified:
      return QStringLiteral("questionmark.circle.fill");
    case Kind::unsigned_:
      return QString();
  }
  return QString();
}

QColor CodeSignatureButton::glyphColour() const {
  switch (m_status.kind()) {
    case Kind::good:
      return m_isHighlighted ? QColor(Qt::white) : SystemColors::color(SystemColor::tertiaryLabel);
    case Kind::bad:
      return m_isHighlighted ? QColor(Qt::white) : SystemColors::color(SystemColor::systemRed);
    // Unlike the other two glyphs, this one keeps its colour on a highlighted row.
    case Kind::unverified:
      return SystemColors::color(SystemColor::secondaryLabel);
    case Kind::unsigned_:
      return QColor();
  }
  return QColor();
}

bool CodeSignatureButton::isHeavy() const { return m_status.kind() == Kind::unverified; }

QSize CodeSignatureButton::sizeHint() const {
  // An unsigned commit takes no room.
  return m_status.isUnsigned() ? QSize(0, 0) : QSize(kGlyphSize + 4, kGlyphSize + 4);
}

void CodeSignatureButton::setHighlighted(bool highlighted) {
  if (m_isHighlighted == highlighted) return;
  m_isHighlighted = highlighted;
  update();
}

void CodeSignatureButton::setStatus(CodeSignatureStatus status) {
  m_status = std::move(status);
  // The size hint depends on the status: going from unsigned to signed takes it from 0 by 0 to 16
  // by 16, so the layout must ask again.
  updateGeometry();
  update();
}

void CodeSignatureButton::setKnownStatus(CodeSignatureStatus status) {
  // A hidden button skips the request of its next show, as the answer is already here. A visible
  // one has that show behind it, so a later show asks as usual.
  m_asksWhenShown = isVisible();
  setStatus(std::move(status));
}

void CodeSignatureButton::paintEvent(QPaintEvent*) {
  const QString symbol = symbolName();
  if (symbol.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF glyph(0, 0, kGlyphSize, kGlyphSize);
  glyph.moveCenter(QRectF(rect()).center());
  const QIcon icon = platform::ui::Icons::icon(symbol);
  // The heavy weight of the unverified glyph: drawn a half point larger
  // and twice, offset, as a bolder stroke.
  if (isHeavy()) {
    // In a 16 by 16 button the glyph spans 2 to 14. Here it grows to 1.5 to 14.5, and the shifted
    // copy reaches 15, still inside the button.
    glyph.adjust(-0.5, -0.5, 0.5, 0.5);
    platform::ui::Icons::drawTinted(painter, glyph.translated(0.5, 0), icon, glyphColour());
  }
  platform::ui::Icons::drawTinted(painter, glyph, icon, glyphColour());
}

void CodeSignatureButton::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the button, as after dragging off it, opens nothing.
  if (m_status.isUnsigned() || !rect().contains(event->position().toPoint())) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  setShowingPopover(true);
}

void CodeSignatureButton::setShowingPopover(bool showing) {
  // A click while the popover is up ends here, so a second one is not built.
  if (showing == m_showingPopover) return;
  m_showingPopover = showing;
  if (!showing) {
    if (m_popover) m_popover->close();
    return;
  }
  auto* content = new QWidget();
  auto* padding = new QVBoxLayout(content);
  padding->setContentsMargins(kPopoverPadding, kPopoverPadding, kPopoverPadding, kPopoverPadding);
  padding->addWidget(new CodeSignatureView(m_status, content));
  auto* popover = new platform::ui::Popover(content, this);
  popover->setAttribute(Qt::WA_DeleteOnClose);
  // However the popover closes, the flag falls back here; otherwise the next click would count as
  // a repeat and open nothing.
  connect(popover, &platform::ui::Popover::willClose, this, [this] { m_showingPopover = false; });
  m_popover = popover;
  // The arrow on the popover's top edge: it hangs below the glyph.
  popover->showRelativeTo(rect(), this, platform::ui::Popover::Edge::bottom);
}

// Dereferences the commit id and the resolver unchecked: callers return first when either is
// missing.
void CodeSignatureButton::resolveNow() {
  // The answer comes on the main thread, at once or later; a button gone by
  // then drops it.
  QPointer<CodeSignatureButton> button(this);
  m_resolver->requestSignature(*m_oid, [button](const OID&, const CodeSignatureStatus& status) {
    if (button) button->setStatus(status);
  });
}

void CodeSignatureButton::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, as when a minimised window is restored, and
  // ask nothing.
  if (event->spontaneous() || !m_oid || !m_resolver) return;
  // A false flag skips this one show, and the exchange sets it so that the next one asks.
  if (!std::exchange(m_asksWhenShown, true)) return;
  resolveNow();
}

void CodeSignatureButton::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  // Stops only a task that has not started yet.
  if (m_task) m_task->cancel();
  m_task.reset();
}

void CodeSignatureButton::publicKeyListDidUpdate() {
  // Key changes in quick succession cancel the tasks still waiting, so that only the last one
  // asks.
  if (m_task) m_task->cancel();
  if (!m_oid || !m_resolver) return;
  auto task = std::make_shared<Task>();
  m_task = task;
  // A task starts later on the main thread; cancellation is looked at only
  // there, so an answer already asked for is stored whatever happens next.
  QMetaObject::invokeMethod(
      this,
      [this, task] {
        // The lambda holds its own reference, so the task can still be checked after hideEvent has
        // reset m_task.
        if (task->isCancelled()) return;
        task->m_asked = true;
        resolveNow();
      },
      Qt::QueuedConnection);
}

}  // namespace vantry
