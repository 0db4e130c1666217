#pragma once

#include "UtilityKit/controls/FloatComboBox.h"

namespace vantry {

class FontController;

// The size box of the diff font: a list of common sizes that also takes any
// typed number. Typing moves the controller's edited size; choosing a listed
// size or ending the typing commits it.
class FontSizeComboBox : public FloatComboBox {
  Q_OBJECT

 public:
  explicit FontSizeComboBox(FontController& controller, QWidget* parent = nullptr);

  static QList<double> sizes();
};

}  // namespace vantry
