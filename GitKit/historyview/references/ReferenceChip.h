#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace vantry {

// One rounded chip of a reference stack: white text on its own fill, or on
// the darkened accent colour while its row is highlighted. Main thread only.
class ReferenceChip : public QWidget {
 public:
  static constexpr int kMinimumWidth = 25;

  ReferenceChip(const QString& title, const QColor& color, QFont::Weight weight, QWidget* parent = nullptr);

  const QString& title() const { return m_title; }
  const QColor& color() const { return m_color; }

  bool isHighlighted() const { return m_highlighted; }
  void setHighlighted(bool highlighted);

  // What the chip is filled with now.
  QColor fillColor() const;
  // The title as the chip draws it at its width: cut short with an
  // ellipsis only when the width is less than the natural one.
  QString shownTitle() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_title;
  QColor m_color;
  bool m_highlighted = false;
};

}  // namespace vantry
