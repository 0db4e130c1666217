#include "app/shell/ButtonOverlayWindow.h"

#include "app/shell/ShortcutButton.h"

#include <QHBoxLayout>

namespace vantry::app {

namespace {

// The stack that stands the button at its trailing edge.
QWidget* makeOverlay(ShortcutButton* button) {
  auto* overlay = new QWidget;
  overlay->setAttribute(Qt::WA_TranslucentBackground);
  auto* stack = new QHBoxLayout(overlay);
  stack->setContentsMargins(ButtonOverlayWindow::kPadding, ButtonOverlayWindow::kPadding,
                            ButtonOverlayWindow::kPadding, ButtonOverlayWindow::kPadding);
  stack->addStretch(1);
  stack->addWidget(button, 0, Qt::AlignVCenter);
  overlay->setMinimumWidth(ButtonOverlayWindow::kMinimumStackWidth + 2 * ButtonOverlayWindow::kPadding);
  return overlay;
}

}  // namespace

ButtonOverlayWindow::ButtonOverlayWindow(std::shared_ptr<State> state)
    : OverlayWindow(makeOverlay(new ShortcutButton)), m_state(std::move(state)) {
  m_button = content()->findChild<ShortcutButton*>();
  // The state is read when clicked, so an action set while shown is the one
  // that runs.
  connect(m_button, &QAbstractButton::clicked, this, [this] {
    if (m_state->action()) m_state->action()();
  });
  connect(m_state.get(), &State::changed, this, &ButtonOverlayWindow::showState);
  showState();
}

void ButtonOverlayWindow::showState() {
  m_button->setText(m_state->title().value_or(QString()));
  m_button->setIcon(m_state->image().value_or(QIcon()));
  m_button->setToolTip(m_state->helpText().value_or(QString()));
  m_button->updateGeometry();
  if (isVisible()) {
    // The capsule grows with its title; the panel grows with it, anchored
    // at its lower-right corner.
    adjustSize();
    if (attachedWindow()) updateFrame(referenceRect());
  }
}

void ButtonOverlayWindow::updateFrame(const QRect& reference) {
  move(reference.x() + reference.width() - width(), reference.y() + reference.height() - height());
}

}  // namespace vantry::app
