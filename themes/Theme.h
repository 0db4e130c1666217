#pragma once

#include "tokens/Token.h"

#include <QColor>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace vantry {

enum class ThemeType { light, dark };

// One style a theme gives a token kind: a colour, bold or italic.
class ThemeAttribute {
 public:
  static ThemeAttribute colour(QColor value) { return ThemeAttribute(value); }
  static ThemeAttribute bold() { return ThemeAttribute(Face::bold); }
  static ThemeAttribute italic() { return ThemeAttribute(Face::italic); }

  bool isBold() const { return m_value == Value(Face::bold); }
  bool isItalic() const { return m_value == Value(Face::italic); }
  std::optional<QColor> colourValue() const;

  friend bool operator==(const ThemeAttribute&, const ThemeAttribute&) = default;

 private:
  enum class Face { bold, italic };
  using Value = std::variant<QColor, Face>;
  explicit ThemeAttribute(Value value) : m_value(value) {}

  Value m_value;
};

// A compiled-in colour theme: token kinds to styles. Themes are stateless
// and live for the process.
class Theme {
 public:
  virtual ~Theme() = default;

  virtual QString name() const = 0;
  virtual ThemeType type() const = 0;
  // The default text colour; none means the system text colour.
  virtual std::optional<QColor> foreground() const = 0;
  // Possibly empty; the first colour in the list wins.
  virtual std::vector<ThemeAttribute> attributes(const Token& token) const = 0;
  // Every colour the theme sets text in, each once: its foreground and the
  // colour of every token kind. Without a foreground the system text colour
  // is used as well.
  virtual std::vector<QColor> textColours() const = 0;
};

}  // namespace vantry
