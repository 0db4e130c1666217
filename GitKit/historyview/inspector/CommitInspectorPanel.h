#pragma once

#include <QWidget>

#include <functional>

namespace vantry {

// The floating window of the commit inspector. Closing it, by its close
// button or in code, tells its controller before it goes.
class CommitInspectorPanel : public QWidget {
 public:
  explicit CommitInspectorPanel(QWidget* parent = nullptr);

  // Set by the controller.
  void setWillClose(std::function<void()> willClose) { m_willClose = std::move(willClose); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> m_willClose;
};

}  // namespace vantry
