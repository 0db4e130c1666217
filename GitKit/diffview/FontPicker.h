#pragma once

#include <QComboBox>

namespace vantry {

class FontController;

// The face pop-up of the diff font: the faces of its family in the order the
// font database lists them, showing the controller's face.
class FontPicker : public QComboBox {
  Q_OBJECT

 public:
  explicit FontPicker(FontController& controller, QWidget* parent = nullptr);

 private:
  void rebuildRows();
  void showSelection();

  FontController& m_controller;
};

}  // namespace vantry
