#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace vantry {

// What one chip of a references row shows.
struct ReferenceData {
  QString title;
  // The text and, for outlined chips, the outline.
  QColor foreground;
  // The fill in the light (false) or dark (true) appearance.
  std::function<QColor(bool dark)> colour;
  QFont::Weight weight = QFont::Normal;
  bool hasBorder = false;
};

// One chip of a references row, drawn by the row in the place it was laid
// out in, cut short with an ellipsis when that place is narrower than the
// chip's natural width. Not a widget: a history row draws its chips itself.
// Main thread only.
class ReferenceLabel {
 public:
  static constexpr int kInnerMargin = 5;

  explicit ReferenceLabel(ReferenceData data);

  const ReferenceData& data() const { return m_data; }

  bool isHighlighted() const { return m_highlighted; }
  void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

  // Where the chip is drawn, in the coordinates of the row that draws it.
  const QRect& geometry() const { return m_geometry; }
  void setGeometry(const QRect& geometry) { m_geometry = geometry; }

  // Shown while the pointer rests on the chip: its title unless set.
  const QString& toolTip() const { return m_toolTip; }
  void setToolTip(const QString& text) { m_toolTip = text; }

  QColor backgroundColour() const;
  QColor textColour() const;
  // Transparent without an outline.
  QColor borderColour() const;

  // The chip's font and natural size for `data`, without making one.
  static QFont chipFont(QFont::Weight weight);
  static QSize naturalSize(const ReferenceData& data);
  QSize sizeHint() const { return naturalSize(m_data); }

  void paint(QPainter& painter) const;

 private:
  ReferenceData m_data;
  bool m_highlighted = false;
  QRect m_geometry;
  QString m_toolTip;
};

}  // namespace vantry
