#include "bench/PaintProbe.h"

#include "platform/ui/text/TextStorage.h"
#include "platform/ui/text/TextView.h"

#include <QEvent>

namespace vantry::bench {

PaintProbe::PaintProbe(QWidget& window, platform::ui::TextView& textView)
    : QWidget(&window), m_textView(&textView) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(window.rect());
  raise();
  show();
  textView.viewport()->installEventFilter(this);
}

void PaintProbe::reset() {
  m_viewportPainted = false;
  m_firstPaint.reset();
}

// The filter sees the viewport's paint before the view draws it; the
// probe's own paint, later in the same pass, marks it done.
bool PaintProbe::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && m_textView && watched == m_textView->viewport() &&
      m_textView->textStorage()->length() > 0) {
    m_viewportPainted = true;
  }
  return QWidget::eventFilter(watched, event);
}

void PaintProbe::paintEvent(QPaintEvent*) {
  if (m_viewportPainted && !m_firstPaint) m_firstPaint = Clock::now();
  m_viewportPainted = false;
}

}  // namespace vantry::bench
