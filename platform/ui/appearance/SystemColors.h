#pragma once

#include <QColor>
#include <QPalette>

namespace platform::ui {

// The platform's named colours. Each is one palette role of the appearance's
// palette (some with an opacity), or one fixed value per appearance.
enum class SystemColor {
  clear,
  label,
  secondaryLabel,
  tertiaryLabel,
  text,
  textBackground,
  // The fill behind the content of lists and tables.
  controlBackground,
  windowBackground,
  controlAccent,
  selectedText,
  selectedTextBackground,
  // The selection of a view that does not have the keyboard focus.
  unemphasizedSelectedTextBackground,
  // A selected row of a list that does not have the keyboard focus.
  unemphasizedSelectedContentBackground,
  separator,
  systemGreen,
  systemRed,
  systemYellow,
  systemOrange,
  systemPurple,
  systemPink,
  systemBlue,
  systemGray,
};

class SystemColors {
 public:
  // In the current appearance (the application palette that Appearance set).
  static QColor color(SystemColor name);
  // In the given appearance, from our own palette for it.
  static QColor color(SystemColor name, bool dark);

 private:
  static QColor resolve(SystemColor name, const QPalette& palette, bool dark);
};

}  // namespace platform::ui
