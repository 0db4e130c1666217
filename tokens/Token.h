#pragma once

#include "Utilities/Coding.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>

namespace vantry {

// The kind of one highlighted run of source text. Values cross the process
// boundary inside highlight results, so the coded form is a wire format:
// a keyed container with the case name as its only key, holding a nested
// container that is empty or holds the payload under "_0".
//
// Enumerators that would collide with C++ keywords carry a trailing
// underscore; their raw values and coded names are the plain words.
class Token {
 public:
  enum class Case { keyword, name, literal, string, operator_, punctuation, comment, generic };

  enum class Keyword { any, constant, declaration, namespace_, pseudo, reserved, type };
  enum class Operator { any, word };
  enum class Comment { any, hashbang, multiline, preproc, preprocfile, single, special };
  enum class Generic {
    deleted,
    emph,
    heading,
    inserted,
    output,
    prompt,
    strong,
    emphstrong,
    subheading,
    traceback
  };

  class Name {
   public:
    enum class Case {
      any,
      attribute,
      builtin,
      class_,
      constant,
      decorator,
      entity,
      exception,
      function,
      label,
      namespace_,
      other,
      property,
      tag,
      variable
    };
    enum class Builtin { any, pseudo };
    enum class Function { any, magic };
    enum class Variable { any, class_, global, instance, magic };

    // The cases with a payload (builtin, function, variable) take their
    // `any` payload here.
    explicit Name(Case nameCase = Case::any);
    explicit Name(Builtin builtin) : m_case(Case::builtin), m_payload(static_cast<quint8>(builtin)) {}
    explicit Name(Function function) : m_case(Case::function), m_payload(static_cast<quint8>(function)) {}
    explicit Name(Variable variable) : m_case(Case::variable), m_payload(static_cast<quint8>(variable)) {}

    // The name kind of the dotted components that follow "name" (lower
    // case, possibly none); falls back to `any`.
    static Name make(const QStringList& components);

    Case kind() const { return m_case; }
    std::optional<Builtin> builtinPayload() const;
    std::optional<Function> functionPayload() const;
    std::optional<Variable> variablePayload() const;

    // "any", "attribute", ... as in the coded form.
    static QString caseName(Case nameCase);

    std::size_t hashValue() const { return (static_cast<std::size_t>(m_case) << 8) | m_payload; }
    friend bool operator==(const Name&, const Name&) = default;

    void encode(Encoder& encoder) const;
    static Name decode(Decoder& decoder);

   private:
    Case m_case;
    quint8 m_payload = 0;  // the sub-kind of builtin, function and variable; else 0
  };

  explicit Token(Keyword keyword) : m_case(Case::keyword), m_payload(static_cast<quint8>(keyword)) {}
  explicit Token(Name name) : m_case(Case::name), m_name(name) {}
  explicit Token(Operator op) : m_case(Case::operator_), m_payload(static_cast<quint8>(op)) {}
  explicit Token(Comment comment) : m_case(Case::comment), m_payload(static_cast<quint8>(comment)) {}
  explicit Token(Generic generic) : m_case(Case::generic), m_payload(static_cast<quint8>(generic)) {}
  static Token literal() { return Token(Case::literal); }
  static Token string() { return Token(Case::string); }
  static Token punctuation() { return Token(Case::punctuation); }

  // The kind of a lexer's token-type name ("Token.Keyword.Constant"), in
  // any letter case; none for a name whose kind is not highlighted.
  static std::optional<Token> make(const QString& token);

  Case kind() const { return m_case; }
  std::optional<Keyword> keywordPayload() const;
  std::optional<Name> namePayload() const;
  std::optional<Operator> operatorPayload() const;
  std::optional<Comment> commentPayload() const;
  std::optional<Generic> genericPayload() const;

  // "keyword", "name", ... as in the coded form.
  static QString caseName(Case tokenCase);

  std::size_t hashValue() const;
  friend bool operator==(const Token&, const Token&) = default;

  void encode(Encoder& encoder) const;
  static Token decode(Decoder& decoder);

 private:
  explicit Token(Case tokenCase) : m_case(tokenCase) {}

  Case m_case;
  quint8 m_payload = 0;  // the sub-kind of keyword, operator, comment and generic; else 0
  Name m_name;           // `any` unless the case is name
};

// The raw strings of the sub-kinds: the case name in lower case. `fromRawValue`
// gives none for a string that is not one of them.
QString rawValue(Token::Keyword value);
QString rawValue(Token::Operator value);
QString rawValue(Token::Comment value);
QString rawValue(Token::Generic value);
QString rawValue(Token::Name::Builtin value);
QString rawValue(Token::Name::Function value);
QString rawValue(Token::Name::Variable value);

template <class SubKind>
std::optional<SubKind> fromRawValue(const QString& raw);
template <>
std::optional<Token::Keyword> fromRawValue<Token::Keyword>(const QString& raw);
template <>
std::optional<Token::Operator> fromRawValue<Token::Operator>(const QString& raw);
template <>
std::optional<Token::Comment> fromRawValue<Token::Comment>(const QString& raw);
template <>
std::optional<Token::Generic> fromRawValue<Token::Generic>(const QString& raw);
template <>
std::optional<Token::Name::Builtin> fromRawValue<Token::Name::Builtin>(const QString& raw);
template <>
std::optional<Token::Name::Function> fromRawValue<Token::Name::Function>(const QString& raw);
template <>
std::optional<Token::Name::Variable> fromRawValue<Token::Name::Variable>(const QString& raw);

inline std::size_t qHash(const Token& token, std::size_t seed = 0) { return seed ^ token.hashValue(); }
inline std::size_t qHash(const Token::Name& name, std::size_t seed = 0) { return seed ^ name.hashValue(); }

}  // namespace vantry

template <>
struct std::hash<vantry::Token> {
  std::size_t operator()(const vantry::Token& token) const noexcept { return token.hashValue(); }
};
template <>
struct std::hash<vantry::Token::Name> {
  std::size_t operator()(const vantry::Token::Name& name) const noexcept { return name.hashValue(); }
};
