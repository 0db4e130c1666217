/*
 * Turns key presses in the field and clicks on the arrow buttons into two signals, one asking for
 * a match and one asking to close. Every search goes through find(), which raises a flag shared by
 * all bars while its signal is delivered.
 */
#include "platform/ui/text/TextFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

namespace platform::ui {

namespace {
bool performingFindAction = false;
}  // namespace

bool TextFindBar::isPerformingFindAction() { return performingFindAction; }

TextFindBar::TextFindBar(QWidget* parent) : QWidget(parent), m_field(new QLineEdit(this)) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  m_field->setClearButtonEnabled(true);
  // The filter sees the field's key presses before the field does.
  m_field->installEventFilter(this);
  layout->addWidget(m_field, 1);
  const auto button = [&](Qt::ArrowType arrow, bool backwards) {
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, backwards] { find(backwards); });
    layout->addWidget(b);
    return b;
  };
  button(Qt::LeftArrow, true);
  button(Qt::RightArrow, false);
}

QString TextFindBar::needle() const { return m_field->text(); }
void TextFindBar::setNeedle(const QString& needle) { m_field->setText(needle); }

void TextFindBar::focusField() {
  m_field->setFocus();
  m_field->selectAll();
}

void TextFindBar::find(bool backwards) {
  if (m_field->text().isEmpty()) return;
  // Restores the earlier value on any way out, so a nested find does not lower the flag too soon.
  // Only slots called directly by the signal see it raised; a queued one runs after it is
  // restored.
  const QScopedValueRollback<bool> performing(performingFindAction, true);
  Q_EMIT findRequested(m_field->text(), backwards);
}

// Gets the keys that a focused child, such as a button, leaves unhandled; Escape typed in the
// field is consumed by the event filter.
void TextFindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Q_EMIT closeRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TextFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_field && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      Q_EMIT closeRequested();
      return true;
    }
    // Taken here: the field would pass Return on to the text view.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      find(key->modifiers() & Qt::ShiftModifier);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace platform::ui
