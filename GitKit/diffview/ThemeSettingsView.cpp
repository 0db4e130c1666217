/*
 * Fills the settings group with a label and a pop-up of the meta themes, and keeps the pop-up and
 * the theme manager in step both ways. A choice by the user goes to the manager; the manager's
 * change signal brings its current value back through showSelection(). The manager is held by
 * reference and must outlive the view.
 */
#include "GitKit/diffview/ThemeSettingsView.h"

#include "platform/ui/Localized.h"
#include "themes/ThemeManager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace vantry {

ThemeSettingsView::ThemeSettingsView(ThemeManager& themes, QWidget* parent)
    : SettingsGroupBox(platform::ui::L("Syntax Highlighting", "Syntax Highlighting"),
                       QStringLiteral("highlighter"), parent),
      m_themes(themes),
      m_label(new QLabel(platform::ui::L("Highlight code with style:", "Highlight code with style:"), this)),
      m_picker(new QComboBox(this)) {
  // The raw value travels as item data and identifies the entry in both directions, so the visible
  // names can change freely.
  for (MetaTheme metaTheme : kAllMetaThemes) m_picker->addItem(pickerName(metaTheme), rawValue(metaTheme));
  m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  QHBoxLayout* row = contentLayout();
  row->addWidget(m_label, 0, Qt::AlignVCenter);
  row->addWidget(m_picker, 0, Qt::AlignVCenter);
  row->addStretch(1);
  showSelection();
  connect(&themes, &ThemeManager::metaThemeChanged, this, &ThemeSettingsView::showSelection);
  // QComboBox emits activated for a choice by the user, not for setCurrentIndex(), so showing the
  // manager's theme doesn't set it again. Item data that names no meta theme changes nothing.
  connect(m_picker, &QComboBox::activated, this, [this](int index) {
    if (std::optional<MetaTheme> chosen = metaThemeFromRawValue(m_picker->itemData(index).toString()))
      m_themes.setMetaTheme(*chosen);
  });
}

void ThemeSettingsView::showSelection() {
  // Keeps listeners on the picker from taking this update for a new choice.
  const QSignalBlocker blocker(m_picker);
  m_picker->setCurrentIndex(m_picker->findData(rawValue(m_themes.metaTheme())));
}

}  // namespace vantry
