#include "platform/ui/controls/FocusRing.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

namespace {

// Marks each window as one whose focus changed by keyboard, the state in
// which the styles draw focus frames; nothing ever clears the mark.
class WindowFocusMarker : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow()) widget->setAttribute(Qt::WA_KeyboardFocusChange);
    }
    return false;
  }
};

}  // namespace

QColor FocusRing::color(const QPalette& palette) {
  return SystemColors::color(SystemColor::controlAccent, Appearance::isDark(palette));
}

void FocusRing::paint(QPainter& painter, const QRectF& bounds, const QPalette& palette, qreal radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color(palette), kWidth));
  painter.setBrush(Qt::NoBrush);
  const qreal inset = kWidth / 2;
  painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
  painter.restore();
}

void FocusRing::showInEveryWindow() {
  // Owned by the application, so a later application gets its own.
  static QPointer<WindowFocusMarker> marker;
  if (marker || !qApp) return;
  marker = new WindowFocusMarker(qApp);
  qApp->installEventFilter(marker);
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->setAttribute(Qt::WA_KeyboardFocusChange);
}

}  // namespace platform::ui
