/*
 * Turns a syntax token into the text attributes of one of four built-in themes. The rows of a
 * constant table hold, for each token kind, one cell per theme, and a theme object selects its
 * cell by its column. For a lookup, the token is spelled out as a row name and searched in a hash
 * that is built from the rows on first use. The list of a theme's text colours is read straight
 * from the rows instead, so a change to a row reaches both paths.
 */
#include "themes/CompiledTheme.h"

#include "platform/ui/appearance/SystemColors.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace vantry {

namespace {

// One theme's styling for one token kind. The three fields are independent: a cell with both flags
// off and no colour adds no attribute at all.
struct Cell {
  bool bold;
  bool italic;
  // Zero is a real colour, black, as in the Xcode cell of "operator(any)". Code that reads this
  // must therefore test for >= 0, not for non-zero.
  int rgb;  // 0xRRGGBB in sRGB, or -1 for no colour
};

// Ties a token kind, spelled exactly as rowName() builds it, to its four cells. A misspelt kind
// still compiles, but its tokens then find no row and get no attributes.
struct Row {
  const char* kind;
  // The position in the array is the numeric value of the column, so the cells must follow the
  // order of that enumeration. Give all four: a row with fewer still compiles, and the missing
  // cells are zero-filled, which means black text rather than no colour.
  std::array<Cell, 4> cells;  // by CompiledTheme::Column
};

// Columns: bw, bw (dark), Xcode, lightbulb.
constexpr Row kRows[] = {
    {"keyword(any)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, 0x9b2393}, {false, false, 0xffad66}}}},
    {"keyword(constant)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, 0x9b2393}, {false, false, 0xffad66}}}},
    {"keyword(declaration)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, 0x9b2393}, {false, false, 0xffad66}}}},
    {"keyword(namespace)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, 0x9b2393}, {false, false, 0xffad66}}}},
    {"keyword(pseudo)",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x9b2393}, {false, false, 0xffad66}}}},
    {"keyword(reserved)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, 0x9b2393}, {false, false, 0xffad66}}}},
    {"keyword(type)",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x9b2393}, {false, false, 0x73d0ff}}}},
    {"name(builtin(any))",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x9b2393}, {false, false, 0xffd173}}}},
    {"name(builtin(pseudo))",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x5b269a}, {false, false, 0x5ccfe6}}}},
    {"name(function(any))",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x000000}, {false, false, 0xffd173}}}},
    {"name(function(magic))",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x000000}, {false, false, 0xffd173}}}},
    {"name(variable(any))",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"name(variable(class))",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"name(variable(global))",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"name(variable(instance))",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"name(variable(magic))",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"name(any)", {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"name(attribute)",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x836c28}, {false, false, 0xffd173}}}},
    {"name(class)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, 0x3900a0}, {false, false, 0x73d0ff}}}},
    {"name(constant)",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, 0xffd173}}}},
    {"name(decorator)",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {true, true, 0x7e8aa1}}}},
    {"name(entity)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, -1}, {false, false, 0x95e6cb}}}},
    {"name(exception)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, -1}, {false, false, 0x73d0ff}}}},
    {"name(label)", {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"name(namespace)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, -1}, {false, false, -1}}}},
    {"name(other)", {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"name(property)",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, 0xffd173}}}},
    {"name(tag)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, -1}, {false, false, 0x5ccfe6}}}},
    {"operator(any)",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x000000}, {false, false, 0xffad66}}}},
    {"operator(word)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, 0x000000}, {false, false, 0xffad66}}}},
    {"comment(any)",
     {{{false, true, -1}, {false, true, -1}, {false, false, 0x5d6c79}, {false, false, 0x7e8aa1}}}},
    {"comment(hashbang)",
     {{{false, true, -1}, {false, true, -1}, {false, false, 0x5d6c79}, {false, true, 0xf88f7f}}}},
    {"comment(multiline)",
     {{{false, true, -1}, {false, true, -1}, {false, false, 0x5d6c79}, {false, false, 0x7e8aa1}}}},
    {"comment(preproc)",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x633820}, {true, false, 0xffad66}}}},
    {"comment(preprocfile)",
     {{{false, true, -1}, {false, true, -1}, {false, false, 0x5d6c79}, {false, false, 0x7e8aa1}}}},
    {"comment(single)",
     {{{false, true, -1}, {false, true, -1}, {false, false, 0x5d6c79}, {false, false, 0x7e8aa1}}}},
    {"comment(special)",
     {{{false, true, -1}, {false, true, -1}, {false, false, 0x5d6c79}, {false, true, 0x7e8aa1}}}},
    {"generic(deleted)", {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"generic(emph)", {{{false, true, -1}, {false, true, -1}, {false, false, -1}, {false, true, -1}}}},
    {"generic(heading)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, -1}, {false, false, -1}}}},
    {"generic(inserted)", {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
    {"generic(output)",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, 0x7e8aa1}}}},
    {"generic(prompt)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, -1}, {false, false, -1}}}},
    {"generic(strong)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, -1}, {true, false, -1}}}},
    {"generic(emphstrong)",
     {{{true, true, -1}, {true, true, 0xffffff}, {false, false, -1}, {false, false, -1}}}},
    {"generic(subheading)",
     {{{true, false, -1}, {true, false, 0xffffff}, {false, false, -1}, {false, false, -1}}}},
    {"generic(traceback)",
     {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, 0xf88f7f}}}},
    {"literal",
     {{{false, false, -1}, {false, false, -1}, {false, false, 0x1c01ce}, {false, false, 0xdfbfff}}}},
    {"string", {{{false, true, -1}, {false, true, -1}, {false, false, 0xc41a16}, {false, false, 0xd5ff80}}}},
    {"punctuation", {{{false, false, -1}, {false, false, -1}, {false, false, -1}, {false, false, -1}}}},
};

// The row name of a token kind: "keyword(type)", "name(builtin(pseudo))", "string".
QString rowName(const Token& token) {
  // Nests for kinds with two levels: the inner call gives "builtin(pseudo)", the outer one
  // "name(builtin(pseudo))".
  auto wrap = [](const QString& outer, const QString& inner) {
    return outer + QLatin1Char('(') + inner + QLatin1Char(')');
  };
  const QString kind = Token::caseName(token.kind());
  // Each payload is dereferenced without a check, so it may be read only under the case that
  // matches the token's kind. There is no default label, which lets compilers that check enum
  // switches report a kind that is not handled.
  switch (token.kind()) {
    case Token::Case::keyword:
      return wrap(kind, rawValue(*token.keywordPayload()));
    // The enumerator has a trailing underscore because "operator" is a C++ keyword. The rows spell
    // the kind "operator", so the match depends on the text caseName() gives.
    case Token::Case::operator_:
      return wrap(kind, rawValue(*token.operatorPayload()));
    case Token::Case::comment:
      return wrap(kind, rawValue(*token.commentPayload()));
    case Token::Case::generic:
      return wrap(kind, rawValue(*token.genericPayload()));
    // Names have a level of their own. Builtins, functions and variables carry a further payload
    // that goes into the inner brackets; the others end at their own kind, as in "name(class)".
    case Token::Case::name: {
      const Token::Name name = *token.namePayload();
      const QString nameKind = Token::Name::caseName(name.kind());
      if (auto builtin = name.builtinPayload()) return wrap(kind, wrap(nameKind, rawValue(*builtin)));
      if (auto function = name.functionPayload()) return wrap(kind, wrap(nameKind, rawValue(*function)));
      if (auto variable = name.variablePayload()) return wrap(kind, wrap(nameKind, rawValue(*variable)));
      return wrap(kind, nameKind);
    }
    case Token::Case::literal:
    case Token::Case::string:
    case Token::Case::punctuation:
      return kind;
  }
  // Reached only if the kind holds a value outside the cases above.
  return kind;
}

// Each colour is made once and shared by every row that uses it.
const QHash<QString, std::array<std::vector<ThemeAttribute>, 4>>& table() {
  // Built by the first call and kept until the program ends. Initialisation of a local static is
  // thread-safe, so concurrent first calls wait for a single build.
  static const auto rows = [] {
    QHash<QString, std::array<std::vector<ThemeAttribute>, 4>> result;
    for (const Row& row : kRows) {
      // Creates the entry even when its cells are empty, as for "punctuation". Two rows with the
      // same kind would share one entry and append to the same lists.
      auto& columns = result[QString::fromLatin1(row.kind)];
      for (size_t column = 0; column < 4; ++column) {
        const Cell& cell = row.cells[column];
        // Attributes are appended in the order bold, italic, colour. The lightbulb cell of
        // "name(decorator)" gives all three, while the bw cell of "keyword(any)" gives bold alone.
        if (cell.bold) columns[column].push_back(ThemeAttribute::bold());
        if (cell.italic) columns[column].push_back(ThemeAttribute::italic());
        // fromRgb() ignores the alpha byte and makes the colour opaque, so the rows can leave it
        // out.
        if (cell.rgb >= 0) columns[column].push_back(ThemeAttribute::colour(QColor::fromRgb(QRgb(cell.rgb))));
      }
    }
    return result;
  }();
  return rows;
}

}  // namespace

// Created on first use and shared by all callers, as are the three below; the reference stays
// valid until the program's statics are destroyed.
const CompiledTheme& CompiledTheme::bw() {
  static const CompiledTheme theme(Column::bw);
  return theme;
}

const CompiledTheme& CompiledTheme::bwDark() {
  static const CompiledTheme theme(Column::bwDark);
  return theme;
}

const CompiledTheme& CompiledTheme::xcode() {
  static const CompiledTheme theme(Column::xcode);
  return theme;
}

const CompiledTheme& CompiledTheme::lightbulb() {
  static const CompiledTheme theme(Column::lightbulb);
  return theme;
}

QString CompiledTheme::name() const {
  switch (m_column) {
    case Column::bw:
      return QStringLiteral("bw");
    case Column::bwDark:
      return QStringLiteral("bw (dark)");
    case Column::xcode:
      return QStringLiteral("Xcode");
    case Column::lightbulb:
      return QStringLiteral("lightbulb");
  }
  return {};
}

ThemeType CompiledTheme::type() const {
  return m_column == Column::bw || m_column == Column::xcode ? ThemeType::light : ThemeType::dark;
}

// Has a value only for the dark bw theme. The other three give none, and textColours() then starts
// with the colours of the rows.
std::optional<QColor> CompiledTheme::foreground() const {
  // The label colour of the dark appearance, whatever the application's is:
  // a view in a dark appearance of its own would get dark text on dark.
  if (m_column == Column::bwDark) {
    return platform::ui::SystemColors::color(platform::ui::SystemColor::label, true);
  }
  return std::nullopt;
}

std::vector<ThemeAttribute> CompiledTheme::attributes(const Token& token) const {
  // Both calls to table() return the same hash, so the iterator can be compared with end().
  const auto found = table().find(rowName(token));
  // A token kind without a row is not an error: it gets an empty list, the same result as a row
  // whose cell is empty.
  if (found == table().end()) return {};
  return (*found)[size_t(m_column)];
}

// Lists each distinct colour once, in order of first appearance, with the foreground in front. For
// lightbulb, the first six rows all hold 0xffad66 and add one entry. For bw the result is empty,
// since it has no foreground and its cells are all -1.
std::vector<QColor> CompiledTheme::textColours() const {
  std::vector<QColor> colours;
  const auto add = [&colours](const QColor& colour) {
    // A linear search keeps the order of insertion, and the list stays as short as the number of
    // different colours in one column.
    if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
  };
  if (const std::optional<QColor> colour = foreground()) add(*colour);
  for (const Row& row : kRows) {
    const int rgb = row.cells[size_t(m_column)].rgb;
    if (rgb >= 0) add(QColor::fromRgb(QRgb(rgb)));
  }
  return colours;
}

}  // namespace vantry
