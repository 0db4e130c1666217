#pragma once

#include <QWidget>

namespace vantry {
class FontController;
class FontSettingsView;
class ThemeManager;
class ThemeSettingsView;
}  // namespace vantry

namespace vantry::app {

// The preferences pane of the diff and compare text: the font settings above
// the syntax highlighting settings, both showing the process-wide objects,
// so every pane made shows the current settings and a change made in one
// applies at once.
class AppearancesPane : public QWidget {
  Q_OBJECT

 public:
  explicit AppearancesPane(QWidget* parent = nullptr);
  AppearancesPane(FontController& fonts, ThemeManager& themes, QWidget* parent = nullptr);

  FontSettingsView* fontSettings() const { return m_fontSettings; }
  ThemeSettingsView* themeSettings() const { return m_themeSettings; }

 private:
  FontSettingsView* m_fontSettings;
  ThemeSettingsView* m_themeSettings;
};

}  // namespace vantry::app
