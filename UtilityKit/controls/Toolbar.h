#pragma once

#include <QToolBar>

namespace vantry {

// A toolbar that announces its visibility as last set. It reports false
// until the first setVisible, whatever it shows. Its button for the items a
// narrow window has no room for is named for assistive technology.
class Toolbar : public QToolBar {
  Q_OBJECT

 public:
  explicit Toolbar(const QString& title, QWidget* parent = nullptr);

  bool isVisiblePublished() const { return m_visiblePublished; }
  void setVisible(bool visible) override;

 Q_SIGNALS:
  void visibilityPublished(bool visible);

 private:
  bool m_visiblePublished = false;
};

}  // namespace vantry
