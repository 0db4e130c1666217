#pragma once

#include <QLabel>

namespace vantry {

// A one-line label that loses characters in the middle of its text when it
// is narrower than the text, and may be squeezed down to an ellipsis.
class MiddleElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit MiddleElidedLabel(QWidget* parent = nullptr);

  // The text as drawn at the label's width now.
  QString shownText() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantry
