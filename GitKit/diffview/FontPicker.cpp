/*
 * Lists the controller's faces one row each, in list order, so a row's index is also its index in
 * diffFontNames().
 */
#include "GitKit/diffview/FontPicker.h"

#include "GitKit/diffview/FontController.h"

namespace vantry {

FontPicker::FontPicker(FontController& controller, QWidget* parent)
    : QComboBox(parent), m_controller(controller) {
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  rebuildRows();
  connect(&controller, &FontController::diffFontNamesChanged, this, &FontPicker::rebuildRows);
  connect(&controller, &FontController::diffFontNameChanged, this, &FontPicker::showSelection);
  connect(this, &QComboBox::activated, this, [this](int index) {
    // Held by value, so the face passed on stays valid even if applying it replaces the
    // controller's list.
    const QList<FontAndDisplayName> faces = m_controller.diffFontNames();
    if (index >= 0 && index < faces.size()) m_controller.setDiffFontName(faces[index]);
  });
}

void FontPicker::rebuildRows() {
  const QSignalBlocker blocker(this);
  clear();
  for (const FontAndDisplayName& face : m_controller.diffFontNames())
    addItem(face.displayName, face.fontName);
  showSelection();
}

void FontPicker::showSelection() {
  const QSignalBlocker blocker(this);
  // Between a new face list and the update of the chosen face, the held face may be missing from
  // the list; indexOf then gives -1 and no row shows.
  setCurrentIndex(m_controller.diffFontNames().indexOf(m_controller.diffFontName()));
}

}  // namespace vantry
