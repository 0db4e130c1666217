#include "app/shell/AppearancesPane.h"

#include "GitKit/diffview/FontController.h"
#include "GitKit/diffview/FontSettingsView.h"
#include "GitKit/diffview/ThemeSettingsView.h"
#include "themes/ThemeManager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantry::app {

namespace {

constexpr int kSpacing = 40;        // points between the two boxes
constexpr int kMaximumWidth = 465;  // points, of each box
// Far above the margins' 1, so that a box grows first.
constexpr int kBoxStretch = 1000;

}  // namespace

AppearancesPane::AppearancesPane(QWidget* parent)
    : AppearancesPane(FontController::shared(), ThemeManager::shared(), parent) {}

AppearancesPane::AppearancesPane(FontController& fonts, ThemeManager& themes, QWidget* parent)
    : QWidget(parent),
      m_fontSettings(new FontSettingsView(fonts, this)),
      m_themeSettings(new ThemeSettingsView(themes, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  for (QWidget* box : {static_cast<QWidget*>(m_fontSettings), static_cast<QWidget*>(m_themeSettings)}) {
    box->setMaximumWidth(kMaximumWidth);
    // The box takes the pane's width up to its maximum; the margins share
    // the rest, which centres it.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(box, kBoxStretch);
    row->addStretch(1);
    layout->addLayout(row);
  }
}

}  // namespace vantry::app
