/*
 * Stores the selection before it signals, so slots read the new pane; setting the same pane again
 * signals too.
 */
#include "app/shell/PreferencesModel.h"

namespace vantry::app {

PreferencesModel::PreferencesModel(QObject* parent)
    : QObject(parent), m_selectedPane(PreferencePane::appearances()) {}

void PreferencesModel::setSelectedPane(std::optional<PreferencePane> pane) {
  m_selectedPane = std::move(pane);
  Q_EMIT selectedPaneChanged();
}

}  // namespace vantry::app
