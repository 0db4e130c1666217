#pragma once

#include <QWidget>

#include <memory>

namespace vantry {

class FileInReferenceButton;
class FileInReferenceButtonModel;

// Holds a pane's file-in-reference button. It shows nothing until it is
// given its model again or moves into a repository window, and builds the
// button afresh each time: inside a repository window whose document is
// not known yet, once the window runs its deferred work. Main thread.
class FileInReferenceButtonHostingView : public QWidget {
 public:
  // Stores the model without showing the button.
  explicit FileInReferenceButtonHostingView(std::shared_ptr<FileInReferenceButtonModel> model = nullptr,
                                            QWidget* parent = nullptr);

  const std::shared_ptr<FileInReferenceButtonModel>& model() const { return m_model; }
  void setModel(std::shared_ptr<FileInReferenceButtonModel> model);
  // Null until shown.
  FileInReferenceButton* button() const { return m_button; }

  void updateRootView();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void didMoveToWindow();

  std::shared_ptr<FileInReferenceButtonModel> m_model;
  FileInReferenceButton* m_button = nullptr;
  QWidget* m_window = nullptr;  // compared only, never followed
};

}  // namespace vantry
