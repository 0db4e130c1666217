#pragma once

#include <QLabel>

namespace vantry {

// A label that shows a dimmed placeholder while its text is empty, as a
// text field does.
class PlaceholderLabel : public QLabel {
 public:
  explicit PlaceholderLabel(QWidget* parent = nullptr) : QLabel(parent) {}

  const QString& placeholderText() const { return m_placeholderText; }
  void setPlaceholderText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_placeholderText;
};

}  // namespace vantry
