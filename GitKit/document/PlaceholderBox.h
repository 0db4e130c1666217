#pragma once

#include <QFrame>

namespace vantry {

// A box filled with the text background colour of the appearance it is
// shown in, light or dark.
class PlaceholderBox : public QFrame {
  Q_OBJECT

 public:
  explicit PlaceholderBox(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantry
