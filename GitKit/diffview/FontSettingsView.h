#pragma once

#include "GitKit/diffview/SettingsGroupBox.h"

namespace vantry {

class FontController;
class FontFamilyPicker;
class FontPicker;
class FontSizeComboBox;

// The "Font" box of the preferences: family, face and size of the diff font,
// every control bound to the controller.
class FontSettingsView : public SettingsGroupBox {
  Q_OBJECT

 public:
  explicit FontSettingsView(FontController& controller, QWidget* parent = nullptr);

  FontFamilyPicker* familyPicker() const { return m_familyPicker; }
  FontPicker* facePicker() const { return m_facePicker; }
  FontSizeComboBox* sizeBox() const { return m_sizeBox; }

 private:
  FontFamilyPicker* m_familyPicker;
  FontPicker* m_facePicker;
  FontSizeComboBox* m_sizeBox;
};

}  // namespace vantry
