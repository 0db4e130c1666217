#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace vantry::app {

// One pane of the preferences window: its name (the title, localised, and
// its identity), a symbol name carried with it, and how its content is made.
struct PreferencePane {
  QString name;
  QString systemImageName;
  std::function<QWidget*(QWidget* parent)> makeView;

  QString identifier() const { return name; }

  // Panes are the same pane when their names are.
  friend bool operator==(const PreferencePane& a, const PreferencePane& b) { return a.name == b.name; }

  static PreferencePane appearances();
  // The panes the application offers, made once; never changed.
  static const std::vector<PreferencePane>& all();
};

}  // namespace vantry::app
