/*
 * Paints change marks into the groove of a scroll bar. A paint first brings the marks up to date,
 * then copies a cached picture of groove, arrows and marks, and draws the knob over it. The marks
 * are kept as fractions of the groove's height and computed again after invalidateExtents() has
 * cleared their flag. The picture is rebuilt when the marks or the recorded look of the bar
 * differ.
 */
#include "Keel2Kit/panes/MergeToolScroller.h"

#include "Keel2Kit/panes/MergeToolTextView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <cmath>

namespace vantry {

MergeToolScroller::MergeToolScroller(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

void MergeToolScroller::setMiniControlSize(bool mini) {
  if (mini == m_mini) return;
  m_mini = mini;
  if (mini) {
    setFixedWidth(0);
  } else {
    // setFixedWidth() has set both limits to 0, so both are lifted for the bar to get a width
    // again.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  }
  updateGeometry();
}

// The scroll area sizes the strip it keeps for the bar by the bar's hint,
// whatever width the bar itself is given.
QSize MergeToolScroller::sizeHint() const {
  return m_mini ? QSize(0, QScrollBar::sizeHint().height()) : QScrollBar::sizeHint();
}

QSize MergeToolScroller::minimumSizeHint() const {
  return m_mini ? QSize(0, QScrollBar::minimumSizeHint().height()) : QScrollBar::minimumSizeHint();
}

void MergeToolScroller::setDrawsExtents(bool draws) {
  if (draws == m_drawsExtents) return;
  m_drawsExtents = draws;
  invalidateExtents();
}

void MergeToolScroller::setExtents(std::vector<EntryExtents> extents) {
  // Equal marks keep the picture and ask for no repaint. updateExtentsIfNeeded() relies on this:
  // it calls here during a paint, and an update() each time would make the bar repaint without
  // end.
  if (extents == m_extents) return;
  m_extents = std::move(extents);
  m_groove.reset();  // it shows the marks
  invalidateExtents();
}

void MergeToolScroller::invalidateExtents() {
  m_areExtentsValid = false;
  update();
}

void MergeToolScroller::updateExtentsIfNeeded() {
  if (!m_drawsExtents) return setExtents({});
  const double documentHeight = m_textView ? m_textView->documentHeight() : 0;
  const double visibleHeight = m_textView ? m_textView->viewport()->height() : 0;
  // Tested before the flag, so marks already computed also go away once the text fits the view or
  // the predicate turns false.
  if (documentHeight <= visibleHeight || !m_distinct || !m_distinct()) return setExtents({});
  if (m_areExtentsValid) return;
  const platform::AttributedString& text = m_textView->textStorage()->attributedString();
  const std::optional<qsizetype> perLine = m_textView->charactersPerLine();
  std::vector<EntryExtents> extents;
  for (const paneGeometry::LineExtent& extent :
       perLine ? paneGeometry::segmentLineExtents(text, perLine)
               : paneGeometry::segmentLineExtents(text, m_textView->paragraphs())) {
    extents.push_back({extent.type, extent.start, extent.end});
  }
  setExtents(std::move(extents));
  // Comes after setExtents(), which clears the flag when the marks differ; set before it, the flag
  // would be lost and the next paint would compute the marks again.
  m_areExtentsValid = true;
}

QRect MergeToolScroller::slotRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
}

void MergeToolScroller::paintEvent(QPaintEvent* event) {
  if (!m_drawsExtents || !m_textView) return QScrollBar::paintEvent(event);
  QStyleOptionSlider option;
  initStyleOption(&option);
  // Has to run before groove(): new marks drop the cached picture, which is then drawn with them.
  updateExtentsIfNeeded();
  QPainter painter(this);
  painter.drawPixmap(0, 0, groove(option));
  option.subControls = QStyle::SC_ScrollBarSlider;
  style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}

// The groove, the arrows and the marks change far less often than the knob
// moves: they are drawn once for a look of the bar and copied after. Drawn
// anew on every scroll, the style's tall fills and lines went to the
// painter's thread pool each time.
const QPixmap& MergeToolScroller::groove(const QStyleOptionSlider& option) {
  // The caller must have checked m_textView, as paintEvent() does.
  const PaneStyle& paneStyle = m_textView->style();
  const double ratio = devicePixelRatioF();
  const auto page = [&](QStyle::SubControl area) {
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, area, this);
  };
  GrooveLook look{option.rect,
                  page(QStyle::SC_ScrollBarSubPage),
                  page(QStyle::SC_ScrollBarAddPage),
                  option.state,
                  option.activeSubControls,
                  option.palette.cacheKey(),
                  option.minimum < option.maximum,
                  option.sliderValue == option.minimum,
                  option.sliderValue == option.maximum,
                  paneStyle.textBackground.rgba(),
                  {},
                  ratio,
                  style()};
  for (std::size_t type = 0; type < look.marks.size(); ++type)
    look.marks[type] = paneStyle.shades[type].strongColor.rgba();
  // The look holds the colours of the marks but not their places; setExtents() drops the picture
  // when those change.
  if (m_groove && m_grooveLook == look) return *m_groove;
  // At a ratio of 2 a bar of 16 by 400 gets 32 by 800 pixels, while the painter goes on in the
  // bar's own units.
  QPixmap pixmap((QSizeF(option.rect.size()) * ratio).toSize());
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  const QRect slot = slotRect();
  painter.fillRect(slot, paneStyle.textBackground);
  // The groove and arrows first, then the marks; the knob goes over them.
  QStyleOptionSlider under = option;
  under.subControls = QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine |
                      QStyle::SC_ScrollBarAddPage | QStyle::SC_ScrollBarSubPage;
  style()->drawComplexControl(QStyle::CC_ScrollBar, &under, &painter, this);
  const double h = slot.height();
  for (const EntryExtents& extent : m_extents) {
    const double top = slot.top() + extent.minY * h;
    // In a slot at 10 and 200 high, an extent from 0.25 to 0.251 has its top at 60 and a height of
    // 0.2, raised to 1 so that a single changed line in a long text still shows.
    const double height = std::max((extent.maxY - extent.minY) * h, 1.0);
    // Whole pixels: the top inward, the height outward.
    const QRect mark(slot.left(), int(std::ceil(top)), slot.width(),
                     std::max(1, int(std::ceil(top + height) - std::ceil(top))));
    painter.fillRect(mark, paneStyle.shadesOf(extent.type).strongColor);
  }
  painter.end();
  m_groove = std::move(pixmap);
  m_grooveLook = look;
  return *m_groove;
}

void MergeToolScroller::mousePressEvent(QMouseEvent* event) {
  m_isMouseDown = true;
  QScrollBar::mousePressEvent(event);
}

void MergeToolScroller::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_isMouseDown = false;
  QScrollBar::mouseReleaseEvent(event);
}

}  // namespace vantry
