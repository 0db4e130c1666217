/*
 * Turns a named colour into a concrete QColor for the light or dark appearance. Both public
 * overloads choose a palette and a dark flag, then hand them to the same switch, which reads a
 * palette role, gives a role its own opacity, or picks one of two fixed values. The flag matters
 * only to the fixed values and the palette only to the roles, so the two must agree.
 */
#include "platform/ui/appearance/SystemColors.h"

#include "platform/ui/appearance/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform::ui {

namespace {

// Replaces the colour's opacity rather than multiplying it: 0.3 gives 30% opacity even if the
// palette's colour was already translucent.
QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(float(alpha));
  return colour;
}

QColor fixed(bool dark, QColor light, QColor darkValue) { return dark ? darkValue : light; }

}  // namespace

QColor SystemColors::color(SystemColor name) {
  // One copy of the palette serves both the roles and the dark test, so the two can't come from
  // different appearances.
  const QPalette palette = QGuiApplication::palette();
  return resolve(name, palette, Appearance::isDark(palette));
}

QColor SystemColors::color(SystemColor name, bool dark) {
  // Every role read below is one the appearance sets itself, so the
  // palettes are made once; a new pane asks for dozens of colours.
  static const QPalette light = Appearance::palette(false);
  // Both palettes are built on the first call, whichever appearance it asks for, and kept for the
  // process.
  static const QPalette darkPalette = Appearance::palette(true);
  return resolve(name, dark ? darkPalette : light, dark);
}

QColor SystemColors::resolve(SystemColor name, const QPalette& palette, bool dark) {
  switch (name) {
    case SystemColor::clear:
      return QColor(0, 0, 0, 0);
    case SystemColor::label:
      return palette.color(QPalette::WindowText);
    case SystemColor::secondaryLabel:
      return withAlpha(palette.color(QPalette::WindowText), 0.55);
    case SystemColor::tertiaryLabel:
      return withAlpha(palette.color(QPalette::WindowText), 0.3);
    case SystemColor::text:
      return palette.color(QPalette::Text);
    case SystemColor::textBackground:
      return palette.color(QPalette::Base);
    case SystemColor::controlBackground:
      return palette.color(QPalette::Base);
    case SystemColor::windowBackground:
      return palette.color(QPalette::Window);
    case SystemColor::controlAccent:
      return palette.color(QPalette::Highlight);
    case SystemColor::selectedText:
      return palette.color(QPalette::HighlightedText);
    case SystemColor::selectedTextBackground:
      return withAlpha(palette.color(QPalette::Highlight), 0.35);
    case SystemColor::unemphasizedSelectedTextBackground:
      return fixed(dark, QColor(220, 220, 220), QColor(70, 70, 70));
    case SystemColor::unemphasizedSelectedContentBackground:
      return fixed(dark, QColor(220, 220, 220), QColor(70, 70, 70));
    case SystemColor::separator:
      return withAlpha(palette.color(QPalette::WindowText), 0.12);
    case SystemColor::systemGreen:
      return fixed(dark, QColor(46, 174, 76), QColor(56, 200, 92));
    case SystemColor::systemRed:
      return fixed(dark, QColor(226, 60, 52), QColor(240, 80, 72));
    case SystemColor::systemYellow:
      return fixed(dark, QColor(245, 196, 0), QColor(250, 208, 20));
    case SystemColor::systemOrange:
      return fixed(dark, QColor(242, 140, 0), QColor(250, 154, 20));
    case SystemColor::systemPurple:
      return fixed(dark, QColor(170, 80, 214), QColor(186, 100, 230));
    case SystemColor::systemPink:
      return fixed(dark, QColor(240, 50, 90), QColor(250, 66, 104));
    case SystemColor::systemBlue:
      return fixed(dark, QColor(20, 120, 240), QColor(30, 136, 250));
    case SystemColor::systemGray:
      return fixed(dark, QColor(142, 142, 147), QColor(152, 152, 157));
  }
  // Reached only by a value outside the enumerators, since each has a case above; leaving out a
  // default lets the compiler warn when a new one has none.
  return palette.color(QPalette::WindowText);
}

}  // namespace platform::ui
