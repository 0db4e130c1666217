/*
 * Lines up three controls that share one controller and do not know one another: a change in one
 * reaches the others through the controller's signals.
 */
#include "GitKit/diffview/FontSettingsView.h"

#include "GitKit/diffview/FontFamilyPicker.h"
#include "GitKit/diffview/FontPicker.h"
#include "GitKit/diffview/FontSizeComboBox.h"
#include "platform/ui/Localized.h"

#include <QHBoxLayout>

namespace vantry {

namespace {

constexpr int kSizeBoxWidth = 60;  // points

}  // namespace

FontSettingsView::FontSettingsView(FontController& controller, QWidget* parent)
    : SettingsGroupBox(platform::ui::L("Font", "Font"), QStringLiteral("textformat"), parent),
      m_familyPicker(new FontFamilyPicker(controller, this)),
      m_facePicker(new FontPicker(controller, this)),
      m_sizeBox(new FontSizeComboBox(controller, this)) {
  // The two pickers fit their width to their contents; the size box keeps one width whatever
  // number it holds.
  m_sizeBox->setFixedWidth(kSizeBoxWidth);
  QHBoxLayout* row = contentLayout();
  row->addWidget(m_familyPicker, 0, Qt::AlignVCenter);
  row->addWidget(m_facePicker, 0, Qt::AlignVCenter);
  row->addWidget(m_sizeBox, 0, Qt::AlignVCenter);
  // Takes up the spare width, so the controls stay together at the start of the row.
  row->addStretch();
}

}  // namespace vantry
