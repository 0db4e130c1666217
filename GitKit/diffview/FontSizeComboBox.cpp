/*
 * Ties the size box to the controller in both directions; the controller ignores a committed size
 * equal to its own, so an echoed value goes no further.
 */
#include "GitKit/diffview/FontSizeComboBox.h"

#include "GitKit/diffview/FontController.h"

namespace vantry {

QList<double> FontSizeComboBox::sizes() { return {9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72}; }

FontSizeComboBox::FontSizeComboBox(FontController& controller, QWidget* parent)
    : FloatComboBox(sizes(), true, parent) {
  // Comes before the connections, so the first value is not sent to the controller as a change.
  setValue(controller.diffFontPointSize());
  connect(this, &FloatComboBox::editedValueChanged, &controller, &FontController::setEditedDiffFontPointSize);
  connect(this, &FloatComboBox::valueChanged, &controller, &FontController::setDiffFontPointSize);
  connect(&controller, &FontController::diffFontPointSizeChanged, this,
          [this, &controller] { setValue(controller.diffFontPointSize()); });
}

}  // namespace vantry
