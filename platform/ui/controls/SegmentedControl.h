#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <vector>

namespace platform::ui {

// A row of joined buttons. With `selectOne` exactly the clicked segment is
// selected, with `selectAny` a click toggles its segment, and `momentary`
// segments act like push buttons and stay unselected. Every click on an
// enabled segment is `click(segment)`, which tests call without a mouse.
class SegmentedControl : public QWidget {
  Q_OBJECT

 public:
  enum class TrackingMode { selectOne, selectAny, momentary };

  explicit SegmentedControl(QWidget* parent = nullptr);

  int segmentCount() const { return int(m_segments.size()); }
  void setSegmentCount(int count);
  TrackingMode trackingMode() const { return m_mode; }
  void setTrackingMode(TrackingMode mode) { m_mode = mode; }

  void setLabel(int segment, const QString& label);
  QString label(int segment) const { return m_segments.at(size_t(segment)).label; }
  // How a segment's icon is painted: as a mask in the segment's text
  // colour, or as the icon draws itself into the whole segment (pictures
  // with colours and a layout of their own; the label is not drawn).
  enum class IconRendering { tinted, asDrawn };
  void setIcon(int segment, const QIcon& icon, IconRendering rendering = IconRendering::tinted);
  QIcon segmentIcon(int segment) const { return m_segments.at(size_t(segment)).icon; }
  void setToolTip(int segment, const QString& toolTip);
  QString segmentToolTip(int segment) const { return m_segments.at(size_t(segment)).toolTip; }
  // What assistive technology calls the segment: this name when one is set,
  // else its label.
  void setAccessibleName(int segment, const QString& name);
  QString segmentAccessibleName(int segment) const;
  using QWidget::setAccessibleName;
  // A fixed width in pixels; 0 (the default) fits the segment's contents.
  void setSegmentWidth(int segment, int width);
  void setSegmentEnabled(int segment, bool enabled);
  bool isSegmentEnabled(int segment) const { return m_segments.at(size_t(segment)).enabled; }
  void setSelected(int segment, bool selected);
  bool isSelected(int segment) const { return m_segments.at(size_t(segment)).selected; }
  // The last selected segment, or -1.
  int selectedSegment() const;

  void click(int segment);

  int segmentAt(QPoint point) const;  // -1 between or outside the segments
  QRect segmentRect(int segment) const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  // After a click changed the selection (or a momentary segment was pushed).
  void activated(int segment);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Segment {
    QString label;
    QIcon icon;
    IconRendering rendering = IconRendering::tinted;
    QString toolTip;
    QString accessibleName;
    int width = 0;
    bool enabled = true;
    bool selected = false;
  };

  int segmentWidth(const Segment& segment) const;
  void paintSegment(QPainter& painter, int index) const;

  std::vector<Segment> m_segments;
  TrackingMode m_mode = TrackingMode::selectOne;
  int m_pressed = -1;
  int m_lastSelected = -1;
};

}  // namespace platform::ui
