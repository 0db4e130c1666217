#include "app/shell/AppearancesPane.h"

#include "GitKit/diffview/FontController.h"
#include "GitKit/diffview/FontSettingsView.h"
#include "GitKit/diffview/ThemeSettingsView.h"
#include "themes/ThemeManager.h"

#include <QVBoxLayout>

namespace vantry::app {

namespace {

constexpr int kSpacing = 40;        // points between the two boxes
constexpr int kMaximumWidth = 465;  // points, of each box

}  // namespace

AppearancesPane::AppearancesPane(QWidget* parent)
    : AppearancesPane(FontController::shared(), ThemeManager::shared(), parent) {}

AppearancesPane::AppearancesPane(FontController& fonts, ThemeManager& themes, QWidget* parent)
    : QWidget(parent),
      m_fontSettings(new FontSettingsView(fonts, this)),
      m_themeSettings(new ThemeSettingsView(themes, this)) {
  m_fontSettings->setMaximumWidth(kMaximumWidth);
  m_themeSettings->setMaximumWidth(kMaximumWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  layout->addWidget(m_fontSettings, 0, Qt::AlignHCenter);
  layout->addWidget(m_themeSettings, 0, Qt::AlignHCenter);
}

}  // namespace vantry::app
