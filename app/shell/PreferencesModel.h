#pragma once

#include "app/shell/PreferencePane.h"

#include <QObject>

#include <optional>

namespace vantry::app {

// What one preferences window shows: the selected pane, "Appearances" when
// the window opens. Lives as long as its window; main thread only.
class PreferencesModel : public QObject {
  Q_OBJECT

 public:
  explicit PreferencesModel(QObject* parent = nullptr);

  const std::optional<PreferencePane>& selectedPane() const { return m_selectedPane; }
  void setSelectedPane(std::optional<PreferencePane> pane);

 Q_SIGNALS:
  void selectedPaneChanged();

 private:
  std::optional<PreferencePane> m_selectedPane;
};

}  // namespace vantry::app
