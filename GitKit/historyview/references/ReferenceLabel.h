#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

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

// One chip of a references row, cut short with an ellipsis when it is given
// less than its natural width. Main thread only.
class ReferenceLabel : public QWidget {
 public:
  static constexpr int kInnerMargin = 5;

  explicit ReferenceLabel(ReferenceData data, QWidget* parent = nullptr);

  const ReferenceData& data() const { return m_data; }

  bool isHighlighted() const { return m_highlighted; }
  void setHighlighted(bool highlighted);

  QColor backgroundColour() const;
  QColor textColour() const;
  // Transparent without an outline.
  QColor borderColour() const;

  // The chip's font and natural size for `data`, without making one.
  static QFont chipFont(QFont::Weight weight);
  static QSize naturalSize(const ReferenceData& data);
  QSize sizeHint() const override { return naturalSize(m_data); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ReferenceData m_data;
  bool m_highlighted = false;
};

}  // namespace vantry
