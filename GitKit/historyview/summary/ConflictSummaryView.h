#pragma once

#include <QColor>
#include <QWidget>

namespace vantry {

// The box of a conflict summary: a rounded card whose fill and border show
// whether its side is picked. Holds the commit card; the summary's button
// lies over it. Main thread.
class ConflictSummaryView : public QWidget {
 public:
  static constexpr double kCornerRadius = 6;
  static constexpr double kBorderWidth = 1;

  explicit ConflictSummaryView(QWidget* parent = nullptr);

  QColor fillColor() const { return m_fill; }
  QColor borderColor() const { return m_border; }
  double borderWidth() const { return m_borderWidth; }
  void setColors(const QColor& fill, const QColor& border);
  void setBorderWidth(double width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_fill;
  QColor m_border;
  double m_borderWidth = kBorderWidth;
};

}  // namespace vantry
