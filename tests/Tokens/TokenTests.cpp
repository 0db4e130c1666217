/*
 * Tests a token value model from four sides: building it from dotted type names, converting raw
 * values to text and back, equality with hashing, and its dictionary form in XPC messages. The
 * tables of hand-written cases fix what single inputs give, while allTokens supplies the whole set
 * of values to the hashing and round-trip tests. The describe overloads turn a value into short
 * text, which the PrintTo functions hand to GoogleTest and the round-trip test uses as its trace.
 * Nothing is shared between tests, so they can run in any order.
 */
#include "tokens/Token.h"

#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"

#include <gtest/gtest.h>

#include <QSet>

#include <unordered_set>
#include <vector>

using vantry::DecodingError;
using vantry::Token;
using vantry::XPCDecoder;
using vantry::XPCEncoder;
using Name = vantry::Token::Name;
using xpc::Object;

namespace vantry {

// "keyword(constant)", "name(builtin(pseudo))", "literal".
QString describe(const Token::Name& name) {
  // The payload accessors are tried in turn, so a case without a payload falls through them and
  // prints as its bare name: tag gives "tag", while Builtin::pseudo gives "builtin(pseudo)".
  QString text = Token::Name::caseName(name.kind());
  if (auto p = name.builtinPayload()) text += QStringLiteral("(%1)").arg(rawValue(*p));
  if (auto p = name.functionPayload()) text += QStringLiteral("(%1)").arg(rawValue(*p));
  if (auto p = name.variablePayload()) text += QStringLiteral("(%1)").arg(rawValue(*p));
  return text;
}

// A name payload is itself a case with an optional payload, not a raw value, so it goes through
// the other overload. That is where the nested brackets come from: the inner call returns
// "builtin(pseudo)" and this one wraps it in "name(...)".
QString describe(const Token& token) {
  QString text = Token::caseName(token.kind());
  if (auto p = token.keywordPayload()) text += QStringLiteral("(%1)").arg(rawValue(*p));
  if (auto p = token.namePayload()) text += QStringLiteral("(%1)").arg(describe(*p));
  if (auto p = token.operatorPayload()) text += QStringLiteral("(%1)").arg(rawValue(*p));
  if (auto p = token.commentPayload()) text += QStringLiteral("(%1)").arg(rawValue(*p));
  if (auto p = token.genericPayload()) text += QStringLiteral("(%1)").arg(rawValue(*p));
  return text;
}

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of Token. Moved to the unnamed namespace below, they would no longer be picked up for
// failure messages.
void PrintTo(const Token& token, std::ostream* out) { *out << describe(token).toStdString(); }
void PrintTo(const Token::Name& name, std::ostream* out) { *out << describe(name).toStdString(); }

}  // namespace vantry

namespace {

// Every value of the model, each case with each payload.
std::vector<Token> allTokens() {
  // The loops turn integers into enumerators, which needs enumerators numbered from zero without
  // gaps and a bound that names the last one. An enumerator added after a bound is left out of the
  // tests that use this list without any failure, so move the bound along with the enum.
  std::vector<Token> tokens;
  for (int i = 0; i <= static_cast<int>(Token::Keyword::type); ++i) tokens.emplace_back(Token::Keyword(i));
  for (int i = 0; i <= static_cast<int>(Token::Operator::word); ++i) tokens.emplace_back(Token::Operator(i));
  for (int i = 0; i <= static_cast<int>(Token::Comment::special); ++i) tokens.emplace_back(Token::Comment(i));
  for (int i = 0; i <= static_cast<int>(Token::Generic::traceback); ++i)
    tokens.emplace_back(Token::Generic(i));
  for (int i = 0; i <= static_cast<int>(Name::Case::variable); ++i) {
    const auto nameCase = Name::Case(i);
    // These three cases carry a payload and are added with each payload by the loops below.
    // Name(Case::builtin) equals Name(Builtin::any), so adding it here as well would put one value
    // in the list twice and make the size checks in the hashing test fail.
    if (nameCase == Name::Case::builtin || nameCase == Name::Case::function ||
        nameCase == Name::Case::variable) {
      continue;
    }
    tokens.emplace_back(Name(nameCase));
  }
  for (int i = 0; i <= static_cast<int>(Name::Builtin::pseudo); ++i)
    tokens.emplace_back(Name(Name::Builtin(i)));
  for (int i = 0; i <= static_cast<int>(Name::Function::magic); ++i)
    tokens.emplace_back(Name(Name::Function(i)));
  for (int i = 0; i <= static_cast<int>(Name::Variable::magic); ++i)
    tokens.emplace_back(Name(Name::Variable(i)));
  // The cases without a payload have no enum to count through and come from factory functions, so
  // a new one has to be added here by hand.
  tokens.push_back(Token::literal());
  tokens.push_back(Token::string());
  tokens.push_back(Token::punctuation());
  return tokens;
}

// The table fixes how a dotted name is read: the first component must be "Token", the second picks
// the kind and the next ones the sub-kind. For example "..Token...Keyword..Pseudo" shrinks to
// Token, Keyword, Pseudo and gives Keyword::pseudo, while "Keyword.Constant" gives nothing because
// its first component is not "Token".
TEST(TokenMapping, TypeNamesMapToKinds) {
  struct Case {
    const char* type;
    // Empty where the name yields no token at all. This keeps "Token.Generic.Foo", which has no
    // result, apart from "Token.Keyword.Foo", which falls back to Keyword::any.
    std::optional<Token> expected;
  };
  // Literals are split by their next component: anything under "Token.Literal.String" becomes
  // string, and "Token.Literal" or its numbers become literal. Text, error, escape and other types
  // are known names too, yet map to no token.
  const std::vector<Case> cases = {
      {"Token.Keyword.Constant", Token(Token::Keyword::constant)},
      {"Token.Keyword", Token(Token::Keyword::any)},
      {"Token.Keyword.Type", Token(Token::Keyword::type)},
      {"Token.Keyword.Namespace", Token(Token::Keyword::namespace_)},
      {"Token.Name", Token(Name())},
      {"Token.Name.Builtin.Pseudo", Token(Name(Name::Builtin::pseudo))},
      {"Token.Name.Function.Magic", Token(Name(Name::Function::magic))},
      {"Token.Name.Variable.Instance", Token(Name(Name::Variable::instance))},
      {"Token.Name.Variable.Class", Token(Name(Name::Variable::class_))},
      {"Token.Name.Decorator", Token(Name(Name::Case::decorator))},
      {"Token.Name.Class", Token(Name(Name::Case::class_))},
      {"Token.Literal.String.Double", Token::string()},
      {"Token.Literal.Number.Integer", Token::literal()},
      {"Token.Operator.Word", Token(Token::Operator::word)},
      {"Token.Punctuation", Token::punctuation()},
      {"Token.Comment.PreprocFile", Token(Token::Comment::preprocfile)},
      {"Token.Comment.Single", Token(Token::Comment::single)},
      {"Token.Generic.EmphStrong", Token(Token::Generic::emphstrong)},
      {"Token.Generic", std::nullopt},
      {"Token.Text", std::nullopt},
      {"Token.Text.Whitespace", std::nullopt},
      {"Token.Error", std::nullopt},
      {"Token.Escape", std::nullopt},
      {"Token.Other", std::nullopt},
      // Letter case is ignored.
      {"TOKEN.KEYWORD.CONSTANT", Token(Token::Keyword::constant)},
      {"token.keyword.constant", Token(Token::Keyword::constant)},
      // Not a token type.
      {"Token", std::nullopt},
      {"", std::nullopt},
      {"Keyword.Constant", std::nullopt},
      {".", std::nullopt},
      // Unknown sub-kinds fall back, except under generic.
      {"Token.Keyword.Foo", Token(Token::Keyword::any)},
      {"Token.Comment.Foo", Token(Token::Comment::any)},
      {"Token.Operator.Foo", Token(Token::Operator::any)},
      {"Token.Generic.Foo", std::nullopt},
      {"Token.Literal.String", Token::string()},
      {"Token.Literal.String.Escape.Extra", Token::string()},
      {"Token.Literal", Token::literal()},
      {"Token.Name.Any", Token(Name())},
      {"Token.Name.Foo", Token(Name())},
      {"Token.Name.Builtin", Token(Name(Name::Builtin::any))},
      {"Token.Name.Variable.Foo", Token(Name(Name::Variable::any))},
      {"Token.Name.Function.Magic.Deeper", Token(Name(Name::Function::magic))},
      // Deeper components are ignored; empty components are dropped.
      {"Token.Keyword.Constant.More", Token(Token::Keyword::constant)},
      {"Token..Punctuation.", Token::punctuation()},
      {"..Token...Keyword..Pseudo", Token(Token::Keyword::pseudo)},
  };
  for (const Case& c : cases) {
    // The rows share one expectation, so the trace is what tells which type name failed.
    SCOPED_TRACE(c.type);
    EXPECT_EQ(Token::make(QString::fromUtf8(c.type)), c.expected);
  }
}

// Name::make receives just the components below "Token.Name", here already in lower case.
// {"builtin", "pseudo"} therefore gives the same name as the full "Token.Name.Builtin.Pseudo" in
// the table above.
TEST(TokenMapping, NameComponents) {
  const auto make = [](std::initializer_list<const char*> parts) {
    QStringList list;
    for (const char* part : parts) list << QString::fromUtf8(part);
    return Name::make(list);
  };
  EXPECT_EQ(make({}), Name());
  EXPECT_EQ(make({"tag"}), Name(Name::Case::tag));
  EXPECT_EQ(make({"namespace"}), Name(Name::Case::namespace_));
  EXPECT_EQ(make({"builtin", "pseudo"}), Name(Name::Builtin::pseudo));
  // An unknown second component keeps the group and falls back to its any value, rather than to
  // the plain name.
  EXPECT_EQ(make({"builtin", "other"}), Name(Name::Builtin::any));
  EXPECT_EQ(make({"function"}), Name(Name::Function::any));
  EXPECT_EQ(make({"variable", "global"}), Name(Name::Variable::global));
  EXPECT_EQ(make({"variable", "any"}), Name(Name::Variable::any));
  // The first component decides: once it is unknown, the second is not looked at, so "pseudo"
  // without "builtin" before it has no effect.
  EXPECT_EQ(make({"nonsense", "pseudo"}), Name());
}

// Converts to text and back, so two enumerators sharing one text, or a text missing from the
// reverse lookup, would show up. The upper bounds must name the last enumerator, as in allTokens.
TEST(TokenRawValues, RoundTripAndRejectOthers) {
  for (int i = 0; i <= static_cast<int>(Token::Generic::traceback); ++i) {
    const auto value = Token::Generic(i);
    EXPECT_EQ(vantry::fromRawValue<Token::Generic>(vantry::rawValue(value)), value);
  }
  for (int i = 0; i <= static_cast<int>(Name::Variable::magic); ++i) {
    const auto value = Name::Variable(i);
    EXPECT_EQ(vantry::fromRawValue<Name::Variable>(vantry::rawValue(value)), value);
  }
  // The trailing underscore exists because namespace and class are C++ keywords; the raw text must
  // not contain it.
  EXPECT_EQ(vantry::rawValue(Token::Keyword::namespace_), QStringLiteral("namespace"));
  EXPECT_EQ(vantry::rawValue(Name::Variable::class_), QStringLiteral("class"));
  // Raw values are matched by exact letter case, unlike type names, where Token::make accepts
  // "TOKEN.KEYWORD.CONSTANT".
  EXPECT_EQ(vantry::fromRawValue<Token::Keyword>(QStringLiteral("Constant")), std::nullopt);
  // Generic has no any value to fall back to, which fits "Token.Generic" giving no token.
  EXPECT_EQ(vantry::fromRawValue<Token::Generic>(QStringLiteral("any")), std::nullopt);
  EXPECT_EQ(vantry::fromRawValue<Token::Comment>(QString()), std::nullopt);
}

TEST(TokenValues, EqualityAndHashFollowCaseAndPayload) {
  const std::vector<Token> tokens = allTokens();
  // The set drops equal elements, so its size matches the list only if no two tokens compare
  // equal.
  std::unordered_set<Token> distinct(tokens.begin(), tokens.end());
  EXPECT_EQ(distinct.size(), tokens.size());
  // Stricter than the set above: the hash values themselves must all differ. A hash may legally
  // collide, so a failure here after adding a case points to a weak mix of case and payload rather
  // than to broken equality.
  QSet<std::size_t> hashes;
  for (const Token& token : tokens) hashes.insert(qHash(token));
  EXPECT_EQ(static_cast<std::size_t>(hashes.size()), tokens.size());
  // A payload case named without its payload stands for the any payload.
  EXPECT_EQ(Token(Name(Name::Case::builtin)), Token(Name(Name::Builtin::any)));
  // Both payloads are called any, so the kind has to take part in the comparison.
  EXPECT_NE(Token(Token::Keyword::any), Token(Token::Operator::any));
  EXPECT_NE(Token::literal(), Token::string());
}

// Pins the exact dictionaries that are sent. A token becomes one key naming its case, whose body
// holds the payload under "_0": Keyword::constant gives {"keyword": {"_0": "constant"}}. Changing
// a key here changes the message format for whoever decodes it.
TEST(TokenCoding, WireShapes) {
  const Object keyword = XPCEncoder::encode(Token(Token::Keyword::constant));
  ASSERT_TRUE(keyword.isDictionary());
  EXPECT_EQ(keyword.dictionaryCount(), 1u);
  const Object keywordBody = *keyword.dictionaryValue(QStringLiteral("keyword"));
  EXPECT_EQ(keywordBody.dictionaryCount(), 1u);
  EXPECT_EQ(keywordBody.dictionaryString("_0"), QStringLiteral("constant"));

  const Object literal = XPCEncoder::encode(Token::literal());
  EXPECT_EQ(literal.dictionaryCount(), 1u);
  // A case without a payload still has a body, an empty dictionary, so literal encodes as
  // {"literal": {}}.
  const std::optional<Object> literalBody = literal.dictionaryValue(QStringLiteral("literal"));
  ASSERT_TRUE(literalBody && literalBody->isDictionary());
  EXPECT_EQ(literalBody->dictionaryCount(), 0u);

  // A name is encoded as a case of its own inside the payload slot, giving {"name": {"_0":
  // {"builtin": {"_0": "pseudo"}}}}.
  const Object name = XPCEncoder::encode(Token(Name(Name::Builtin::pseudo)));
  const Object builtin = *name.dictionaryValue(QStringLiteral("name"))->dictionaryValue(QStringLiteral("_0"));
  EXPECT_EQ(builtin.dictionaryCount(), 1u);
  EXPECT_EQ(builtin.dictionaryValue(QStringLiteral("builtin"))->dictionaryString("_0"),
            QStringLiteral("pseudo"));

  const Object operatorWord = XPCEncoder::encode(Token(Token::Operator::word));
  EXPECT_EQ(operatorWord.dictionaryValue(QStringLiteral("operator"))->dictionaryString("_0"),
            QStringLiteral("word"));
  // Encoded without a surrounding token, a name starts directly at its own case key, again without
  // the underscore of class_.
  const Object nameClass = XPCEncoder::encode(Name(Name::Case::class_));
  EXPECT_TRUE(nameClass.dictionaryValue(QStringLiteral("class")).has_value());
}

// Shows that encoder and decoder agree with each other. A key renamed in both would still pass
// here, which is why the shapes are pinned separately.
TEST(TokenCoding, EveryTokenRoundTrips) {
  for (const Token& token : allTokens()) {
    SCOPED_TRACE(vantry::describe(token).toStdString());
    EXPECT_EQ(XPCDecoder::decode<Token>(XPCEncoder::encode(token)), token);
  }
}

// Builds a message by hand, so that tests can form dictionaries the encoder would not produce.
// Calls nest, since a value may itself be a dictionary.
Object dictionary(std::initializer_list<std::pair<const char*, Object>> entries) {
  Object object = Object::createDictionary();
  for (const auto& [key, value] : entries) object.dictionarySetValue(QByteArray(key), value);
  return object;
}

TEST(TokenCoding, DecodingFailures) {
  const Object empty = Object::createDictionary();
  const Object constant = dictionary({{"_0", Object::createString(QStringLiteral("constant"))}});
  struct Case {
    const char* name;
    Object message;
    DecodingError::Kind kind;
    const char* description;  // null: not checked
  };
  // The number of keys that name a case must be exactly one: {"literal", "string"} has two, while
  // {"Literal", "text"} has none because keys are matched by letter case. Beyond that, a missing
  // "_0" is keyNotFound, and a value of the wrong type or an unknown raw value is dataCorrupted.
  // The nested name shows that the key count is checked at the inner level too.
  const std::vector<Case> cases = {
      {"two case keys", dictionary({{"literal", empty}, {"string", empty}}),
       DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
      {"no key", empty, DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
      {"only keys naming no case", dictionary({{"Literal", empty}, {"text", empty}}),
       DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
      {"payload not a raw value",
       dictionary({{"keyword", dictionary({{"_0", Object::createString(QStringLiteral("Constant"))}})}}),
       DecodingError::Kind::dataCorrupted, nullptr},
      {"payload missing", dictionary({{"comment", empty}}), DecodingError::Kind::keyNotFound, nullptr},
      {"case body not a dictionary", dictionary({{"literal", Object::createString(QStringLiteral("x"))}}),
       DecodingError::Kind::dataCorrupted, nullptr},
      {"nested name with two keys",
       dictionary({{"name", dictionary({{"_0", dictionary({{"tag", empty}, {"label", empty}})}})}}),
       DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
      {"not a dictionary", Object::createString(QStringLiteral("keyword")),
       DecodingError::Kind::dataCorrupted, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      XPCDecoder::decode<Token>(c.message);
      // Reached when decoding returns normally; without it a message that is wrongly accepted
      // would pass unnoticed.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << error.what();
      if (c.description) {
        EXPECT_EQ(error.context().debugDescription, QString::fromUtf8(c.description));
      }
    }
  }

  // A key that names no case does not count against the one that does.
  const Object extra = dictionary({{"keyword", constant}, {"unknown", empty}});
  EXPECT_EQ(XPCDecoder::decode<Token>(extra), Token(Token::Keyword::constant));
}

}  // namespace
