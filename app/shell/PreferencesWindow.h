#pragma once

#include "app/shell/PreferencePane.h"

#include <QWidget>

#include <vector>

class QListWidget;
class QVBoxLayout;

namespace vantry::app {

class PreferencesModel;

// The preferences window. One pane shows alone, at the size of its content;
// two or more show as a "Categories" sidebar beside the selected pane, which
// neither side can be collapsed from. Escape and Ctrl+W close it.
class PreferencesWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PreferencesWindow(const std::vector<PreferencePane>& panes = PreferencePane::all(),
                             QWidget* parent = nullptr);

  PreferencesModel& model() const { return *m_model; }
  // The content of the shown pane; null while none is selected.
  QWidget* paneView() const { return m_paneView; }
  // Null in the layout of one pane.
  QListWidget* sidebar() const { return m_sidebar; }

 private:
  void buildSinglePane(const PreferencePane& pane);
  void buildSplitView();
  void showSelectedPane();

  std::vector<PreferencePane> m_panes;
  PreferencesModel* m_model;
  QListWidget* m_sidebar = nullptr;
  QVBoxLayout* m_detail = nullptr;
  QWidget* m_paneView = nullptr;
};

}  // namespace vantry::app
