/*
 * Checks the highlight result from its coded keys up to the calls that carry it. A small fixed
 * result is encoded and read key by key, then put in a HighlightTokensWrapper and taken out again,
 * with and without an archive between. Altered archives show two kinds of failure: a missing or
 * mistyped part gives no wrapper at all, while a malformed token inside lets the wrapper be made
 * and has unwrap throw. The last test calls the exported interfaces by selector, with a Recorder
 * behind them, to see which argument lists get through.
 */
#include "tokens/ChromawellProtocol.h"
#include "tokens/HighlightTokensWrapper.h"
#include "tokens/VantryHighlightClientProtocol.h"

#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"

#include <gtest/gtest.h>

#include <vector>

using vantry::DecodingError;
using vantry::HighlightResult;
using vantry::HighlightResultWithID;
using vantry::HighlightTokensWrapper;
using vantry::Token;
using vantry::TokenAndRange;
using xpc::Object;

namespace {

// Tests below rely on its order and numbers: the third run is a string at 7 with length 12, and
// the first has a token case other than literal.
HighlightResultWithID sampleResult() {
  return {QStringLiteral("request-7"),
          {QStringLiteral("Python"),
           {{Token(Token::Keyword::any), 0, 3},
            {Token(Token::Name(Token::Name::Function::any)), 4, 1},
            {Token::string(), 7, 12}}}};
}

TEST(HighlightResultWire, KeysAndValueTypes) {
  const Object object = vantry::XPCEncoder::encode(sampleResult());
  EXPECT_EQ(object.dictionaryString("id"), QStringLiteral("request-7"));
  const Object result = *object.dictionaryValue(QStringLiteral("result"));
  EXPECT_EQ(result.dictionaryString("lexerName"), QStringLiteral("Python"));
  const Object tokens = *result.dictionaryValue(QStringLiteral("tokens"));
  ASSERT_TRUE(tokens.isArray());
  ASSERT_EQ(tokens.arrayCount(), 3u);
  const Object last = *tokens.arrayValue(2);
  // Exactly three keys, so an extra one fails here even when the values are right.
  EXPECT_EQ(last.dictionaryCount(), 3u);
  // The type is checked apart from the value, because a 7 sent as uint64 would be another type on
  // the wire.
  EXPECT_EQ(last.dictionaryValue(QStringLiteral("startIndex"))->type(), xpc::Type::int64);
  EXPECT_EQ(last.dictionaryValue(QStringLiteral("startIndex"))->int64Value(), 7);
  EXPECT_EQ(last.dictionaryValue(QStringLiteral("length"))->int64Value(), 12);
  // A token is a dictionary keyed by the name of its case, so the key being there is enough to
  // tell a string.
  EXPECT_TRUE(
      last.dictionaryValue(QStringLiteral("token"))->dictionaryValue(QStringLiteral("string")).has_value());
}

TEST(HighlightResultWire, EmptyRunsTravelAsEmptyArray) {
  const HighlightResult empty{QStringLiteral("Text only"), {}};
  const Object object = vantry::XPCEncoder::encode(empty);
  const std::optional<Object> tokens = object.dictionaryValue(QStringLiteral("tokens"));
  // The key must be there with an empty array; leaving it out for a result with no runs would fail
  // here.
  ASSERT_TRUE(tokens && tokens->isArray());
  EXPECT_EQ(tokens->arrayCount(), 0u);
  EXPECT_EQ(vantry::XPCDecoder::decode<HighlightResult>(object), empty);
}

TEST(HighlightTokensWrapper, UnwrapGivesBackTheResult) {
  const HighlightTokensWrapper wrapper(QStringLiteral("pane-1"), sampleResult());
  EXPECT_EQ(wrapper.requesterId(), QStringLiteral("pane-1"));
  EXPECT_EQ(wrapper.unwrap(), sampleResult());

  // The archive is passed on as an object in memory; no frame is made of it here.
  const std::optional<HighlightTokensWrapper> back = HighlightTokensWrapper::fromArchive(wrapper.archive());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->requesterId(), QStringLiteral("pane-1"));
  EXPECT_EQ(back->unwrap(), sampleResult());
}

TEST(HighlightTokensWrapper, ArchivesMissingPartsGiveNoObject) {
  const Object good = HighlightTokensWrapper(QStringLiteral("r"), sampleResult()).archive();
  struct Case {
    const char* name;
    std::function<void(Object&)> change;
  };
  const std::vector<Case> cases = {
      {"no requester id", [](Object& o) { o.dictionaryRemove("requesterId"); }},
      {"requester id not a string",
       [](Object& o) { o.dictionarySetValue(QByteArray("requesterId"), Object::createInt64(1)); }},
      {"no xpc object", [](Object& o) { o.dictionaryRemove("xpcObject"); }},
      {"xpc object not a dictionary",
       [](Object& o) { o.dictionarySetValue(QByteArray("xpcObject"), Object::createArray()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `good` must stay whole for the next case. A plain assignment would share its dictionary, and
    // the changes would add up from case to case.
    Object archive = good.copy();
    c.change(archive);
    EXPECT_FALSE(HighlightTokensWrapper::fromArchive(archive));
  }
  EXPECT_FALSE(HighlightTokensWrapper::fromArchive(Object::createString(QStringLiteral("r"))));
}

TEST(HighlightTokensWrapper, UnwrapFailsOnAMalformedToken) {
  Object archive = HighlightTokensWrapper(QStringLiteral("r"), sampleResult()).archive();
  // Shares its contents with the token inside `archive`, so the key set on it below lands in the
  // archive itself.
  Object token = *archive.dictionaryValue(QStringLiteral("xpcObject"))
                      ->dictionaryValue(QStringLiteral("result"))
                      ->dictionaryValue(QStringLiteral("tokens"))
                      ->arrayValue(0)
                      ->dictionaryValue(QStringLiteral("token"));
  token.dictionarySetValue(QByteArray("literal"), Object::createDictionary());  // a second case key
  const std::optional<HighlightTokensWrapper> wrapper = HighlightTokensWrapper::fromArchive(archive);
  // The wrapper is still made, since the token is first looked at by unwrap.
  ASSERT_TRUE(wrapper);
  try {
    wrapper->unwrap();
    // Records a failure without throwing, so the handler below runs only for an error that came
    // from unwrap.
    ADD_FAILURE() << "unwrapped";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(error.context().debugDescription,
              QStringLiteral("Invalid number of keys found, expected one."));
  }
}

// Records what the exported interfaces deliver.
class Recorder : public vantry::ChromawellProtocol, public vantry::VantryHighlightClientProtocol {
 public:
  struct Request {
    QString text, requesterId, requestId;
    std::optional<QString> lexerName, filename;
  };
  void requestTokens(const QString& text, const QString& requesterId, const QString& requestId,
                     const std::optional<QString>& lexerName,
                     const std::optional<QString>& filename) override {
    requests.push_back({text, requesterId, requestId, lexerName, filename});
  }
  void cancelRequest(const QString& requesterId) override { cancels.push_back(requesterId); }
  // Unwraps at once, so an entry is added only when decoding worked.
  void handleTokens(const HighlightTokensWrapper& result) override { results.push_back(result.unwrap()); }

  // Plain vectors with no lock, as the test calls the interfaces' methods itself and reads the
  // records afterwards.
  std::vector<Request> requests;
  std::vector<QString> cancels;
  std::vector<HighlightResultWithID> results;
};

// A value's place in the list is what ties it to its parameter, so the order given here matters.
Object arguments(std::initializer_list<Object> values) {
  Object array = Object::createArray();
  for (const Object& value : values) array.arrayAppend(value);
  return array;
}

Object string(const char* text) { return Object::createString(QString::fromUtf8(text)); }

TEST(HighlightProtocols, ExportedInterfacesCheckArgumentTypes) {
  auto recorder = std::make_shared<Recorder>();
  const auto service = vantry::ChromawellProtocol::exportedInterface(recorder);
  // The selector's five colons stand for five arguments, in the order of requestTokens'
  // parameters.
  const auto* request =
      service->method(QStringLiteral("requestTokensFor:requesterId:requestId:lexerName:filename:"));
  const auto* cancel = service->method(QStringLiteral("cancelRequestWithRequesterId:"));
  ASSERT_TRUE(request && cancel);

  (*request)(
      arguments({string("x = 1"), string("pane"), string("1"), string("python"), Object::createNull()}), {});
  (*request)(arguments({string("x"), string("pane"), string("2"), Object::createNull(), string("a.py")}), {});
  // Wrong types or counts are dropped.
  (*request)(arguments({string("x"), string("pane"), Object::createInt64(3), Object::createNull(),
                        Object::createNull()}),
             {});
  (*request)(
      arguments({string("x"), string("pane"), string("4"), Object::createBool(true), Object::createNull()}),
      {});
  (*request)(arguments({string("x"), string("pane"), string("5")}), {});
  (*request)(arguments({Object::createInt64(1), string("pane"), string("6"), Object::createNull(),
                        Object::createNull()}),
             {});
  (*cancel)(arguments({string("pane")}), {});
  (*cancel)(arguments({Object::createNull()}), {});

  // Two of the six calls count. Null passes for the lexer name and the filename and arrives as
  // nullopt. A number as request id (3), a bool as lexer name (4), three arguments instead of five
  // (5) and a number as text (6) are dropped without an exception.
  ASSERT_EQ(recorder->requests.size(), 2u);
  EXPECT_EQ(recorder->requests[0].text, QStringLiteral("x = 1"));
  EXPECT_EQ(recorder->requests[0].lexerName, QStringLiteral("python"));
  EXPECT_EQ(recorder->requests[0].filename, std::nullopt);
  EXPECT_EQ(recorder->requests[1].requestId, QStringLiteral("2"));
  EXPECT_EQ(recorder->requests[1].lexerName, std::nullopt);
  EXPECT_EQ(recorder->requests[1].filename, QStringLiteral("a.py"));
  // The requester id may not be null, so the second cancel leaves no entry.
  EXPECT_EQ(recorder->cancels, std::vector<QString>{QStringLiteral("pane")});

  const auto client = vantry::VantryHighlightClientProtocol::exportedInterface(recorder);
  const auto* handle = client->method(QStringLiteral("handleTokensWithResult:"));
  ASSERT_TRUE(handle);
  (*handle)(arguments({HighlightTokensWrapper(QStringLiteral("pane"), sampleResult()).archive()}), {});
  (*handle)(arguments({Object::createDictionary()}), {});
  // The second call passed an empty dictionary, which has neither a requester id nor a coded
  // result, so no wrapper came of it and handleTokens ran once.
  ASSERT_EQ(recorder->results.size(), 1u);
  EXPECT_EQ(recorder->results[0], sampleResult());
}

}  // namespace
