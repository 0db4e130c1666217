#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <utility>

namespace vantry {

// The drop view's child that draws its outline: a dashed rounded
// rectangle in the accent colour around the drop view's outline frame,
// drawn only while shown. It never takes the mouse.
class DropOutlineView : public QWidget {
  Q_OBJECT

 public:
  // The outline's measures in pixels: small below 300 × 300, large from there.
  struct Style {
    double inset;
    double lineWidth;
    double cornerRadius;
    double dash;
    double gap;
  };
  static Style style(QSizeF viewSize);
  // The dash and gap stretched so that whole periods span the inset
  // rectangle's square-cornered perimeter; the pattern as it is when not
  // even one period fits.
  static std::pair<double, double> fittedDashes(QRectF frame, const Style& style);
  // The accent colour, darkened in light appearances and lightened in dark
  // ones, half transparent.
  static QColor strokeColor(bool dark);

  explicit DropOutlineView(QWidget* parent = nullptr);

  // The drop view's outline frame when the parent is a drop view, else the
  // view's own rect.
  QRectF outlineRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantry
