#pragma once

#include <QWidget>

namespace vantry {

// The tab item that stands in front of a tab view controller's content
// until its first decision on what to show, which removes it for good.
class CurtainViewController : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
};

}  // namespace vantry
