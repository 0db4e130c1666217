/*
 * Moves token kinds between three forms: the enumerators a Token holds, a lexer's dotted type
 * names, and the keyed wire form. String tables indexed by enumerator value tie them together,
 * with rawOf() going from number to word and parse() from word to number. The ways in differ in
 * strictness: make() turns an unknown sub-kind into `any` where the enumeration has one, while
 * decode() throws. Token hands the payload of a name token to Token::Name, whose own coded form
 * then sits one level deeper.
 */
#include "tokens/Token.h"

#include <array>
#include <span>

namespace vantry {

namespace {

// Indexed by the enumerators' values, which follow declaration order.
constexpr std::array<const char*, 8> kTokenCases{"keyword",  "name",        "literal", "string",
                                                 "operator", "punctuation", "comment", "generic"};
// Each table must keep the order of its enumeration. Moving an entry here alone would still
// compile, but would change the words written and accepted on the wire: index 3 has to stay
// "class" because Case::class_ is 3.
constexpr std::array<const char*, 15> kNameCases{
    "any",      "attribute", "builtin",   "class", "constant", "decorator", "entity",  "exception",
    "function", "label",     "namespace", "other", "property", "tag",       "variable"};
constexpr std::array<const char*, 7> kKeywords{"any",    "constant", "declaration", "namespace",
                                               "pseudo", "reserved", "type"};
constexpr std::array<const char*, 2> kOperators{"any", "word"};
constexpr std::array<const char*, 7> kComments{"any",         "hashbang", "multiline", "preproc",
                                               "preprocfile", "single",   "special"};
// The only sub-kind table without "any", so make() has nothing to fall back on for an unknown
// generic.
constexpr std::array<const char*, 10> kGenerics{"deleted", "emph",   "heading",    "inserted",   "output",
                                                "prompt",  "strong", "emphstrong", "subheading", "traceback"};
constexpr std::array<const char*, 2> kBuiltins{"any", "pseudo"};
constexpr std::array<const char*, 2> kFunctions{"any", "magic"};
constexpr std::array<const char*, 5> kVariables{"any", "class", "global", "instance", "magic"};

const CodingKey& payloadKey() {
  static const CodingKey key(QStringLiteral("_0"));
  return key;
}

// The value must be a declared enumerator of the table's own enumeration, as it is used directly
// as the index.
template <class E>
QString rawOf(E value, std::span<const char* const> table) {
  return QLatin1String(table[static_cast<std::size_t>(value)]);
}

// An exact, case-sensitive search whose index becomes the enumerator: "reserved" is found at 5 in
// kKeywords and so gives Keyword::reserved. The caller must pair E with its own table, since the
// cast cannot check that.
template <class E, std::size_t N>
std::optional<E> parse(const QString& raw, const std::array<const char*, N>& table) {
  for (std::size_t i = 0; i < N; ++i) {
    if (raw == QLatin1String(table[i])) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The one case key of an enumeration's coded form; throws the type mismatch
// of the wire format when there is not exactly one.
template <class E, std::size_t N>
E singleCase(const KeyedDecodingContainer& container, const std::array<const char*, N>& table,
             const QString& typeName) {
  std::optional<E> found;
  int count = 0;
  for (const CodingKey& key : container.allKeys()) {
    // Keys that name no case are passed over and not counted, so one known key beside unknown ones
    // still decodes.
    if (const std::optional<E> c = parse<E>(key.stringValue, table)) {
      found = c;
      ++count;
    }
  }
  if (count != 1) {
    throw DecodingError::typeMismatch(
        typeName,
        {container.codingPath(), QStringLiteral("Invalid number of keys found, expected one."), {}});
  }
  // A count of exactly 1 means that `found` was set.
  return *found;
}

template <class E, std::size_t N>
E decodeSubKind(KeyedDecodingContainer& container, const std::array<const char*, N>& table,
                const QString& typeName) {
  const QString raw = container.decode<QString>(payloadKey());
  if (const std::optional<E> value = parse<E>(raw, table)) return *value;
  // The payload key is added to the path so that the error points at the bad string and not at the
  // container around it.
  CodingPath path = container.codingPath();
  path.push_back(payloadKey());
  throw DecodingError::dataCorrupted(
      {path, QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(typeName, raw), {}});
}

}  // namespace

QString rawValue(Token::Keyword value) { return rawOf(value, kKeywords); }
QString rawValue(Token::Operator value) { return rawOf(value, kOperators); }
QString rawValue(Token::Comment value) { return rawOf(value, kComments); }
QString rawValue(Token::Generic value) { return rawOf(value, kGenerics); }
QString rawValue(Token::Name::Builtin value) { return rawOf(value, kBuiltins); }
QString rawValue(Token::Name::Function value) { return rawOf(value, kFunctions); }
QString rawValue(Token::Name::Variable value) { return rawOf(value, kVariables); }

// Each specialization binds a sub-kind to its table, so a word that several of them share, such as
// "any" or "pseudo", parses to the type the caller asks for.
template <>
std::optional<Token::Keyword> fromRawValue<Token::Keyword>(const QString& raw) {
  return parse<Token::Keyword>(raw, kKeywords);
}
template <>
std::optional<Token::Operator> fromRawValue<Token::Operator>(const QString& raw) {
  return parse<Token::Operator>(raw, kOperators);
}
template <>
std::optional<Token::Comment> fromRawValue<Token::Comment>(const QString& raw) {
  return parse<Token::Comment>(raw, kComments);
}
template <>
std::optional<Token::Generic> fromRawValue<Token::Generic>(const QString& raw) {
  return parse<Token::Generic>(raw, kGenerics);
}
template <>
std::optional<Token::Name::Builtin> fromRawValue<Token::Name::Builtin>(const QString& raw) {
  return parse<Token::Name::Builtin>(raw, kBuiltins);
}
template <>
std::optional<Token::Name::Function> fromRawValue<Token::Name::Function>(const QString& raw) {
  return parse<Token::Name::Function>(raw, kFunctions);
}
template <>
std::optional<Token::Name::Variable> fromRawValue<Token::Name::Variable>(const QString& raw) {
  return parse<Token::Name::Variable>(raw, kVariables);
}

// Token::Name

Token::Name::Name(Case nameCase) : m_case(nameCase) {}

// Looks at two components at most: the first picks the case, and the second the payload of
// builtin, function and variable. So {"function", "magic"} gives function with magic, {"tag",
// "magic"} gives plain tag, and an unknown first component gives `any`.
Token::Name Token::Name::make(const QStringList& components) {
  if (components.isEmpty()) return Name(Case::any);
  const QString& first = components.first();
  // Unlike at(1), value(1) allows for a missing second component: it yields a default QString,
  // which matches no sub-kind and so ends in `any`.
  const QString next = components.value(1);
  const Case nameCase = parse<Case>(first, kNameCases).value_or(Case::any);
  switch (nameCase) {
    case Case::builtin:
      return Name(next == QLatin1String("pseudo") ? Builtin::pseudo : Builtin::any);
    case Case::function:
      return Name(next == QLatin1String("magic") ? Function::magic : Function::any);
    case Case::variable:
      return Name(fromRawValue<Variable>(next).value_or(Variable::any));
    default:
      return Name(nameCase);
  }
}

// m_payload is a bare number that means something only together with m_case: 1 is pseudo for a
// builtin but magic for a function. The case must therefore be tested before the cast, here and in
// the other accessors.
std::optional<Token::Name::Builtin> Token::Name::builtinPayload() const {
  if (m_case != Case::builtin) return std::nullopt;
  return static_cast<Builtin>(m_payload);
}

std::optional<Token::Name::Function> Token::Name::functionPayload() const {
  if (m_case != Case::function) return std::nullopt;
  return static_cast<Function>(m_payload);
}

std::optional<Token::Name::Variable> Token::Name::variablePayload() const {
  if (m_case != Case::variable) return std::nullopt;
  return static_cast<Variable>(m_payload);
}

QString Token::Name::caseName(Case nameCase) { return rawOf(nameCase, kNameCases); }

void Token::Name::encode(Encoder& encoder) const {
  auto container = encoder.container();
  // Made for every case, even without a payload, since the case name is carried only as this key:
  // tag becomes {"tag": {}} and a magic function {"function": {"_0": "magic"}}.
  auto nested = container->nestedContainer(CodingKey(caseName(m_case)));
  switch (m_case) {
    case Case::builtin:
      nested->encode(rawValue(static_cast<Builtin>(m_payload)), payloadKey());
      break;
    case Case::function:
      nested->encode(rawValue(static_cast<Function>(m_payload)), payloadKey());
      break;
    case Case::variable:
      nested->encode(rawValue(static_cast<Variable>(m_payload)), payloadKey());
      break;
    default:
      break;
  }
}

Token::Name Token::Name::decode(Decoder& decoder) {
  auto container = decoder.container();
  // The case has to be settled first, as it decides which table the payload string is checked
  // against.
  const Case nameCase = singleCase<Case>(*container, kNameCases, QStringLiteral("Token.Name"));
  auto nested = container->nestedContainer(CodingKey(caseName(nameCase)));
  switch (nameCase) {
    case Case::builtin:
      return Name(decodeSubKind<Builtin>(*nested, kBuiltins, QStringLiteral("Builtin")));
    case Case::function:
      return Name(decodeSubKind<Function>(*nested, kFunctions, QStringLiteral("Function")));
    case Case::variable:
      return Name(decodeSubKind<Variable>(*nested, kVariables, QStringLiteral("Variable")));
    default:
      // Only cases without a payload get here, and whatever the nested container holds is not
      // looked at.
      return Name(nameCase);
  }
}

// Token

std::optional<Token> Token::make(const QString& token) {
  // Lowering the case first is what lets the exact matches below accept any spelling. Empty parts
  // are dropped, so "Token..Keyword" reads like "Token.Keyword".
  const QStringList components = token.toLower().split(QLatin1Char('.'), Qt::SkipEmptyParts);
  // At least two parts are needed, so a bare "Token" gives none; this also makes at(1) below
  // valid.
  if (components.size() < 2 || components.first() != QLatin1String("token")) return std::nullopt;
  const QString& main = components.at(1);
  const QString sub = components.value(2);

  if (main == QLatin1String("keyword")) return Token(fromRawValue<Keyword>(sub).value_or(Keyword::any));
  // Drops "token" and "name": "Token.Name.Function.Magic" passes on {"function", "magic"}, and
  // "Token.Name" an empty list, which gives `any`.
  if (main == QLatin1String("name")) return Token(Name::make(components.mid(2)));
  // Strings are a case of their own here, though lexers name them under literal:
  // "Token.Literal.String.Double" gives string, "Token.Literal.Number" gives literal.
  if (main == QLatin1String("literal")) return sub == QLatin1String("string") ? string() : literal();
  if (main == QLatin1String("operator")) {
    return Token(sub == QLatin1String("word") ? Operator::word : Operator::any);
  }
  if (main == QLatin1String("punctuation")) return punctuation();
  if (main == QLatin1String("comment")) return Token(fromRawValue<Comment>(sub).value_or(Comment::any));
  if (main == QLatin1String("generic")) {
    // "Token.Generic" alone, or with an unknown sub-kind, falls through to none.
    if (const std::optional<Generic> generic = fromRawValue<Generic>(sub)) return Token(*generic);
  }
  return std::nullopt;
}

std::optional<Token::Keyword> Token::keywordPayload() const {
  if (m_case != Case::keyword) return std::nullopt;
  return static_cast<Keyword>(m_payload);
}

std::optional<Token::Name> Token::namePayload() const {
  if (m_case != Case::name) return std::nullopt;
  return m_name;
}

std::optional<Token::Operator> Token::operatorPayload() const {
  if (m_case != Case::operator_) return std::nullopt;
  return static_cast<Operator>(m_payload);
}

std::optional<Token::Comment> Token::commentPayload() const {
  if (m_case != Case::comment) return std::nullopt;
  return static_cast<Comment>(m_payload);
}

std::optional<Token::Generic> Token::genericPayload() const {
  if (m_case != Case::generic) return std::nullopt;
  return static_cast<Generic>(m_payload);
}

QString Token::caseName(Case tokenCase) { return rawOf(tokenCase, kTokenCases); }

// The parts do not overlap, so unequal tokens hash differently: the case starts at bit 24, the
// payload fills bits 16 to 23, and the name's case and payload fill the low 16. A magic function
// name is 1 << 24 | 8 << 8 | 1 = 0x1000801.
std::size_t Token::hashValue() const {
  return (static_cast<std::size_t>(m_case) << 24) | (static_cast<std::size_t>(m_payload) << 16) |
         m_name.hashValue();
}

void Token::encode(Encoder& encoder) const {
  auto container = encoder.container();
  auto nested = container->nestedContainer(CodingKey(caseName(m_case)));
  switch (m_case) {
    case Case::keyword:
      nested->encode(rawValue(static_cast<Keyword>(m_payload)), payloadKey());
      break;
    case Case::name:
      // The name writes its own keyed form under "_0", giving {"name": {"_0": {"function": {"_0":
      // "magic"}}}}.
      nested->encode(m_name, payloadKey());
      break;
    case Case::operator_:
      nested->encode(rawValue(static_cast<Operator>(m_payload)), payloadKey());
      break;
    case Case::comment:
      nested->encode(rawValue(static_cast<Comment>(m_payload)), payloadKey());
      break;
    case Case::generic:
      nested->encode(rawValue(static_cast<Generic>(m_payload)), payloadKey());
      break;
    // Listed instead of a default, so that compiler warnings about unhandled enumerators can point
    // here when a case is added.
    case Case::literal:
    case Case::string:
    case Case::punctuation:
      break;
  }
}

Token Token::decode(Decoder& decoder) {
  auto container = decoder.container();
  const Case tokenCase = singleCase<Case>(*container, kTokenCases, QStringLiteral("Token"));
  auto nested = container->nestedContainer(CodingKey(caseName(tokenCase)));
  switch (tokenCase) {
    case Case::keyword:
      return Token(decodeSubKind<Keyword>(*nested, kKeywords, QStringLiteral("Keyword")));
    case Case::name:
      return Token(nested->decode<Name>(payloadKey()));
    case Case::operator_:
      return Token(decodeSubKind<Operator>(*nested, kOperators, QStringLiteral("Operator")));
    case Case::comment:
      return Token(decodeSubKind<Comment>(*nested, kComments, QStringLiteral("Comment")));
    case Case::generic:
      return Token(decodeSubKind<Generic>(*nested, kGenerics, QStringLiteral("Generic")));
    case Case::literal:
    case Case::string:
    case Case::punctuation:
      break;
  }
  // Reached only by literal, string and punctuation, whose payload stays 0 so that equality and
  // hashing agree with the tokens the factories make.
  return Token(tokenCase);
}

}  // namespace vantry
