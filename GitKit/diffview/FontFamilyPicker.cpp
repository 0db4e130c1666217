/*
 * Builds the rows from the controller's two family lists, with the display name as text and the
 * stored family name as item data. A pick goes to the controller by that data, and the
 * controller's signals bring rows and selection back, so its family decides what is shown.
 */
#include "GitKit/diffview/FontFamilyPicker.h"

#include "GitKit/diffview/FontController.h"
#include "platform/ui/Localized.h"

namespace vantry {

FontFamilyPicker::FontFamilyPicker(FontController& controller, QWidget* parent)
    : QComboBox(parent), m_controller(controller) {
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  rebuildRows();
  connect(&controller, &FontController::preferredDiffFontFamilyNamesChanged, this,
          &FontFamilyPicker::rebuildRows);
  connect(&controller, &FontController::recentDiffFontFamilyNamesChanged, this,
          &FontFamilyPicker::rebuildRows);
  connect(&controller, &FontController::diffFontFamilyNameChanged, this, &FontFamilyPicker::showSelection);
  // activated fires for the user's picks only, so a selection set from code does not return as a
  // choice.
  connect(this, &QComboBox::activated, this, [this](int index) {
    const QString tag = itemData(index).toString();
    if (!tag.isEmpty()) m_controller.chooseFamilyRow(tag);
    // The controller may keep another family than the row (the last row).
    showSelection();
  });
}

void FontFamilyPicker::rebuildRows() {
  // Clearing and filling move the current index; the blocker hides these passing states from
  // listeners.
  const QSignalBlocker blocker(this);
  clear();
  for (const QString& family : m_controller.preferredDiffFontFamilyNames())
    addItem(FontController::displayName(family), family);
  insertSeparator(count());
  for (const QString& family : m_controller.recentDiffFontFamilyNames())
    addItem(FontController::displayName(family), family);
  insertSeparator(count());
  addItem(platform::ui::L("Other…", "Other…"), FontController::kOtherFamilyTag);
  showSelection();
}

void FontFamilyPicker::showSelection() {
  const QSignalBlocker blocker(this);
  // findData gives -1 for a family without a row, which clears the selection.
  setCurrentIndex(findData(m_controller.diffFontFamilyName()));
}

}  // namespace vantry
