#pragma once

#include "GitKit/diffview/SettingsGroupBox.h"

class QComboBox;
class QLabel;

namespace vantry {

class ThemeManager;

// The "Syntax Highlighting" box of the preferences: the meta theme of the
// theme manager, chosen from a pop-up and applied at once.
class ThemeSettingsView : public SettingsGroupBox {
  Q_OBJECT

 public:
  explicit ThemeSettingsView(ThemeManager& themes, QWidget* parent = nullptr);

  QComboBox* picker() const { return m_picker; }
  QLabel* label() const { return m_label; }

 private:
  void showSelection();

  ThemeManager& m_themes;
  QLabel* m_label;
  QComboBox* m_picker;
};

}  // namespace vantry
