#pragma once

#include "themes/Theme.h"

namespace vantry {

// The four themes that ship with the program, each one column of one table
// of token kinds. Every kind has its own row: a theme never falls back from
// a specific kind to a more general one.
class CompiledTheme final : public Theme {
 public:
  enum class Column { bw, bwDark, xcode, lightbulb };

  static const CompiledTheme& bw();
  static const CompiledTheme& bwDark();
  static const CompiledTheme& xcode();
  static const CompiledTheme& lightbulb();

  QString name() const override;
  ThemeType type() const override;
  std::optional<QColor> foreground() const override;
  std::vector<ThemeAttribute> attributes(const Token& token) const override;
  std::vector<QColor> textColours() const override;

 private:
  explicit CompiledTheme(Column column) : m_column(column) {}

  Column m_column;
};

}  // namespace vantry
