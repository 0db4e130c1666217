#pragma once

#include <QComboBox>

namespace vantry {

class FontController;

// The family pop-up of the diff font: the recommended families, a divider,
// the second group, a divider and "Other…", which opens the font panel.
// Shows the controller's family; a family no row carries shows no row.
class FontFamilyPicker : public QComboBox {
  Q_OBJECT

 public:
  explicit FontFamilyPicker(FontController& controller, QWidget* parent = nullptr);

 private:
  void rebuildRows();
  void showSelection();

  FontController& m_controller;
};

}  // namespace vantry
