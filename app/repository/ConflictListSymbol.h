#pragma once

#include <QColor>
#include <QWidget>

namespace vantry {

// The conflict badge: a filled triangle in the conflict colour, or in the
// secondary label colour while highlighted (drawn over a selection). Main
// thread.
class ConflictListSymbol : public QWidget {
  Q_OBJECT

 public:
  // `pixels`: the side of the square the triangle fills.
  explicit ConflictListSymbol(int pixels, QWidget* parent = nullptr);

  bool isHighlighted() const { return m_highlighted; }
  void setHighlighted(bool highlighted);
  int pixels() const { return m_pixels; }
  void setPixels(int pixels);
  // The colour it draws in, in the current appearance.
  QColor colour() const;

  QSize sizeHint() const override { return {m_pixels, m_pixels}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_pixels;
  bool m_highlighted = false;
};

}  // namespace vantry
