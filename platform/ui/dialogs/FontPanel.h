#pragma once

#include <QFont>

#include <functional>
#include <optional>

namespace platform::ui {

// The font chooser of the desktop and the font it holds as selected. The
// process uses a font dialog that stays open beside the windows; tests
// install a panel that answers from a script. Main thread only.
class FontPanel {
 public:
  virtual ~FontPanel() = default;

  // None until something selected a font.
  std::optional<QFont> selectedFont() const { return m_selectedFont; }
  void setSelectedFont(const QFont& font) { m_selectedFont = font; }

  // Brings the panel forward showing the selected font; each font the user
  // picks there becomes the selected one and goes to `changeFont`, which
  // replaces the one an earlier call gave.
  virtual void orderFront(std::function<void(const QFont&)> changeFont) = 0;

  static FontPanel& current();
  // Not owned; null brings back the font dialog.
  static void setCurrent(FontPanel* panel);

 private:
  std::optional<QFont> m_selectedFont;
};

}  // namespace platform::ui
