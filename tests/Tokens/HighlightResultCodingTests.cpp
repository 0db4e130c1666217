/*
 * Holds the special coding of highlight results to the general value coder. Random results go
 * through HighlightResultCoding, or run by run through HighlightResultWriter, and the frames must
 * match those made from XPCEncoder byte for byte; what HighlightReply and HighlightTokensWrapper
 * read back must then be the same result. Frames are compared first, since a wrong one makes the
 * later checks meaningless. The last test alters a coded result by hand and checks that the
 * wrapper accepts the same shapes as XPCDecoder and reports the same errors.
 */
#include "tokens/HighlightReply.h"
#include "tokens/HighlightResultCoding.h"
#include "tokens/HighlightResultWriter.h"
#include "tokens/HighlightTokensWrapper.h"

#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"
#include "platform/xpc/Wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using vantry::DecodingError;
using vantry::HighlightReply;
using vantry::HighlightResultCoding;
using vantry::HighlightResultWithID;
using vantry::HighlightResultWriter;
using vantry::HighlightTokensWrapper;
using vantry::Token;
using vantry::TokenAndRange;
using vantry::XPCDecoder;
using vantry::XPCEncoder;
using xpc::Object;
using xpc::Wire;

namespace {

// Each loop counts from 0 to the enumerator named in its bound and relies on that being the last
// of its enum; one added after it stays untested until the bound is moved.
std::vector<Token> everyToken() {
  std::vector<Token> tokens = {Token::literal(), Token::string(), Token::punctuation()};
  for (int i = 0; i <= static_cast<int>(Token::Keyword::type); ++i) tokens.emplace_back(Token::Keyword(i));
  for (int i = 0; i <= static_cast<int>(Token::Operator::word); ++i) tokens.emplace_back(Token::Operator(i));
  for (int i = 0; i <= static_cast<int>(Token::Comment::special); ++i) tokens.emplace_back(Token::Comment(i));
  for (int i = 0; i <= static_cast<int>(Token::Generic::traceback); ++i)
    tokens.emplace_back(Token::Generic(i));
  for (int i = 0; i <= static_cast<int>(Token::Name::Case::variable); ++i)
    tokens.emplace_back(Token::Name(Token::Name::Case(i)));
  for (int i = 0; i <= static_cast<int>(Token::Name::Builtin::pseudo); ++i)
    tokens.emplace_back(Token::Name(Token::Name::Builtin(i)));
  for (int i = 0; i <= static_cast<int>(Token::Name::Function::magic); ++i)
    tokens.emplace_back(Token::Name(Token::Name::Function(i)));
  for (int i = 0; i <= static_cast<int>(Token::Name::Variable::magic); ++i)
    tokens.emplace_back(Token::Name(Token::Name::Variable(i)));
  return tokens;
}

QString randomText(std::mt19937& random) {
  // Built on the first call only, so the number in the last piece is drawn once and that call
  // takes one draw more from the generator. Lengths differ between UTF-16 and UTF-8: é is 1 unit
  // and 2 bytes, the emoji 2 units and 4 bytes. The byte order mark and the NUL must come through
  // as ordinary characters.
  static const std::vector<QString> pieces = {QString(),
                                              QStringLiteral("Python"),
                                              QStringLiteral("C++"),
                                              QStringLiteral("é"),
                                              QStringLiteral("😀"),
                                              QStringLiteral("\uFEFFbom"),
                                              QString(QChar(0)) + QStringLiteral("after nul"),
                                              QStringLiteral("id-") + QString::number(random())};
  QString text;
  for (int i = std::uniform_int_distribution(0, 3)(random); i > 0; --i)
    text += pieces[random() % pieces.size()];
  return text;
}

// About a quarter of the results have no runs, the rest 1 to 400. The rare negative starts and
// lengths of 2^40 or more would show a coder that kept starts unsigned or lengths in 32 bits.
HighlightResultWithID randomResult(std::mt19937& random, const std::vector<Token>& tokens) {
  HighlightResultWithID result{randomText(random), {randomText(random), {}}};
  const int count =
      std::uniform_int_distribution(0, 3)(random) == 0 ? 0 : std::uniform_int_distribution(1, 400)(random);
  std::uniform_int_distribution<qint64> small(0, 2000);
  for (int i = 0; i < count; ++i) {
    const qint64 start = random() % 50 == 0 ? -small(random) : small(random);
    const qint64 length = random() % 50 == 0 ? (qint64(1) << 40) + small(random) : small(random);
    result.result.tokens.push_back({tokens[random() % tokens.size()], start, length});
  }
  return result;
}

// What the other side of the connection holds: the object read back from
// the frame's bytes, its containers still in wire form.
Object received(const Object& object) {
  return Wire::decodePayload(Wire::encodeFrame(object).mid(Wire::kHeaderLength));
}

TEST(HighlightResultCoding, WritesTheValueCodersBytesAndReadsThemBack) {
  const std::vector<Token> tokens = everyToken();
  std::mt19937 random(20261228);
  for (int round = 0; round < 300; ++round) {
    const HighlightResultWithID result = randomResult(random, tokens);
    SCOPED_TRACE(round);
    const Object coded = HighlightResultCoding::encode(result);
    // Compares frames and not Objects: the two may hold their contents differently in memory and
    // need only agree on the wire.
    ASSERT_EQ(Wire::encodeFrame(coded), Wire::encodeFrame(XPCEncoder::encode(result)));
    const Object back = received(coded);
    const HighlightReply reply = HighlightReply::read(back);
    EXPECT_EQ(reply.runCount(), result.result.tokens.size());
    EXPECT_EQ(reply.result(), XPCDecoder::decode<HighlightResultWithID>(back));
    EXPECT_EQ(HighlightReply(result).result(), reply.result());
    // The wrapper takes the same trip: its archive, with the result inside, is framed and read
    // back before unwrap decodes it.
    const std::optional<HighlightTokensWrapper> wrapper = HighlightTokensWrapper::fromArchive(
        received(HighlightTokensWrapper(QStringLiteral("pane"), result).archive()));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->unwrap(), XPCDecoder::decode<HighlightResultWithID>(back));
  }
}

// Runs written one by one as a lexer gives them, with no idea of how many
// will come, make the same bytes as the whole result coded at once.
TEST(HighlightResultWriter, WritesRunByRunTheValueCodersBytes) {
  const std::vector<Token> tokens = everyToken();
  std::mt19937 random(20261229);
  for (int round = 0; round < 300; ++round) {
    const HighlightResultWithID result = randomResult(random, tokens);
    SCOPED_TRACE(round);
    HighlightResultWriter writer(result.id, result.result.lexerName);
    for (const TokenAndRange& run : result.result.tokens) writer.append(run);
    EXPECT_EQ(writer.count(), result.result.tokens.size());
    const Object coded = writer.finish();
    ASSERT_EQ(Wire::encodeFrame(coded), Wire::encodeFrame(XPCEncoder::encode(result)));
    // ofCoded takes the object the writer finished, where the constructor used elsewhere takes a
    // plain result.
    const std::optional<HighlightTokensWrapper> wrapper = HighlightTokensWrapper::fromArchive(
        received(HighlightTokensWrapper::ofCoded(QStringLiteral("pane"), coded).archive()));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->unwrap(), XPCDecoder::decode<HighlightResultWithID>(received(coded)));
  }
}

// The writer's runs take their wire form only as the frame is written in
// parts onto the connection; the parts make the value coder's bytes, also
// for results of many parts, and the result read in this process is the
// same.
TEST(HighlightResultWriter, RunsWrittenInPartsMakeTheValueCodersBytes) {
  const std::vector<Token> tokens = everyToken();
  std::mt19937 random(20261230);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    HighlightResultWithID result = randomResult(random, tokens);
    // Some results of tens of thousands of runs: megabytes in wire form.
    const int more = round % 3 == 0 ? std::uniform_int_distribution(20000, 60000)(random) : 0;
    // Rounds 0, 3, 6 and 9 add 20000 to 60000 runs; the others keep the 400 or fewer they have.
    for (int i = 0; i < more; ++i)
      result.result.tokens.push_back(
          {tokens[random() % tokens.size()], qint64(random() % 5000), qint64(random() % 90)});
    HighlightResultWriter writer(result.id, result.result.lexerName);
    for (const TokenAndRange& run : result.result.tokens) writer.append(run);
    const Object coded = writer.finish();
    // `coded` and `frame` both stay alive until writeFrame returns, because the runs' bytes are
    // made only during that call.
    const Wire::Frame frame = Wire::prepareFrame(coded);
    QByteArray parts;
    // The callback gets lists of views and copies their bytes at once, as it does not own what
    // they point to. Joined in the order given, they must form the whole frame.
    ASSERT_TRUE(Wire::writeFrame(frame, [&](const std::vector<std::string_view>& bytes) {
      for (const std::string_view part : bytes) parts.append(part.data(), qsizetype(part.size()));
      return true;
    }));
    const QByteArray whole = Wire::encodeFrame(XPCEncoder::encode(result));
    ASSERT_EQ(parts.size(), whole.size());
    // ASSERT_TRUE on == keeps a failure from printing megabytes, as ASSERT_EQ would; the size
    // check before it gives a short first hint.
    ASSERT_TRUE(parts == whole);
    // Decodes the writer's object directly, with no frame between, as a reader in the same process
    // would.
    EXPECT_EQ(XPCDecoder::decode<HighlightResultWithID>(coded),
              XPCDecoder::decode<HighlightResultWithID>(XPCEncoder::encode(result)));
  }
}

// Runs as a lexer gives them: side by side or a few characters apart,
// mostly short, of more kinds than the short form names, among them ones
// that step back or lie far away, are empty or huge.
HighlightResultWithID lexerLikeResult(std::mt19937& random, const std::vector<Token>& tokens) {
  HighlightResultWithID result{QStringLiteral("id-%1").arg(random()), {QStringLiteral("C++"), {}}};
  // Only the first `kinds` entries of `tokens` are used, so the list must hold at least 12. The
  // caller shuffles it each round to vary which ones those are.
  const int kinds = std::uniform_int_distribution(1, 12)(random);
  const int count = std::uniform_int_distribution(0, 3000)(random);
  // About one result in four starts from an end between 0 and -9. The cast comes before the minus
  // because random() is unsigned and its negation would wrap.
  qint64 end = std::uniform_int_distribution(0, 3)(random) == 0 ? -qint64(random() % 10) : 0;
  for (int i = 0; i < count; ++i) {
    const int roll = std::uniform_int_distribution(0, 99)(random);
    // Of 100 rolls, 90 put the run 0 to 4 past the last end, 5 put it 1 to 9 before it, and 5 send
    // it up to 99999 << 39 away, which still fits in 56 bits.
    const qint64 distance = roll < 90   ? qint64(random() % 5)
                            : roll < 95 ? -qint64(random() % 9 + 1)
                                        : qint64(random() % 100'000) << (random() % 40);
    // Reuses the roll: multiples of 7 give 0 to 11; then 31, 62 and 93 give 0 to -4; the rest give
    // 1 to 7. A roll of 93 thus both steps back and has no positive length.
    const qint64 length = roll % 7 == 0    ? qint64(random() % 12)
                          : roll % 31 == 0 ? -qint64(random() % 5)
                                           : 1 + qint64(random() % 7);
    const qint64 start = end + distance;
    result.result.tokens.push_back({tokens[std::size_t(random()) % std::size_t(kinds)], start, length});
    // The next distance counts from here: end 10, distance 3 and length 5 give start 13 and a new
    // end of 18. A negative length leaves the end before the start.
    end = start + length;
  }
  return result;
}

// A result written run by run and read back in this process gives the
// value coder's bytes and the same runs, whether its runs take the short
// form or not.
TEST(HighlightResultWriter, LexerLikeRunsMakeTheValueCodersBytesAndReadBack) {
  std::vector<Token> tokens = everyToken();
  std::mt19937 random(20270102);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::shuffle(tokens.begin(), tokens.end(), random);
    const HighlightResultWithID result = lexerLikeResult(random, tokens);
    HighlightResultWriter writer(result.id, result.result.lexerName);
    // Even rounds reserve half of what will come, so append must go on correctly past an estimate
    // that was too low.
    if (round % 2 == 0) writer.reserve(result.result.tokens.size() / 2);
    for (const TokenAndRange& run : result.result.tokens) writer.append(run);
    const Object coded = writer.finish();
    ASSERT_EQ(Wire::encodeFrame(coded), Wire::encodeFrame(XPCEncoder::encode(result)));
    const HighlightReply reply = HighlightReply::read(received(coded));
    EXPECT_EQ(reply.result(), result);
    EXPECT_EQ(HighlightReply(result).result(), result);
  }
}

// A coded form of another shape is left to the value coder, so that what it
// accepts, and the errors it reports, stay the same, and a reply read from
// it holds what the value coder read.
TEST(HighlightResultCoding, OtherShapesAreLeftToTheValueCoder) {
  const HighlightResultWithID sample{
      QStringLiteral("r"),
      {QStringLiteral("Python"), {{Token(Token::Keyword::any), 0, 3}, {Token::string(), 4, 2}}}};
  const auto firstRun = [](Object& coded) {
    return *coded.dictionaryValue(QStringLiteral("result"))
                ->dictionaryValue(QStringLiteral("tokens"))
                ->arrayValue(0);
  };
  struct Case {
    const char* name;
    std::function<void(Object&)> change;
  };
  const std::vector<Case> cases = {
      {"a length sent unsigned",
       [&](Object& c) { firstRun(c).dictionarySetValue(QByteArray("length"), Object::createUInt64(3)); }},
      {"a length sent as text",
       [&](Object& c) {
         firstRun(c).dictionarySetValue(QByteArray("length"), Object::createString(QStringLiteral("3")));
       }},
      {"a run without its start", [&](Object& c) { firstRun(c).dictionaryRemove(QByteArray("startIndex")); }},
      {"a run with a key more",
       [&](Object& c) { firstRun(c).dictionarySetValue(QByteArray("extra"), Object::createInt64(1)); }},
      {"a token of two cases",
       [&](Object& c) {
         // The first run's token already has its keyword case, so this gives it two keys where one
         // is expected.
         firstRun(c)
             .dictionaryValue(QStringLiteral("token"))
             ->dictionarySetValue(QByteArray("literal"), Object::createDictionary());
       }},
      {"a token of no known case",
       [&](Object& c) { firstRun(c).dictionarySetValue(QByteArray("token"), Object::createDictionary()); }},
      {"an id that is a number",
       [](Object& c) { c.dictionarySetValue(QByteArray("id"), Object::createInt64(7)); }},
      {"the result without its lexer",
       [](Object& c) {
         c.dictionaryValue(QStringLiteral("result"))->dictionaryRemove(QByteArray("lexerName"));
       }},
      {"runs that are not a list",
       [](Object& c) {
         c.dictionaryValue(QStringLiteral("result"))
             ->dictionarySetValue(QByteArray("tokens"), Object::createDictionary());
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Object coded = XPCEncoder::encode(sample);
    test.change(coded);
    const Object back = received(coded);
    // The reference outcome: either `plain` holds a result or `plainError` the decoder's message.
    // The cases do not say which, only that the wrapper must agree.
    std::optional<HighlightResultWithID> plain;
    QString plainError;
    try {
      plain = XPCDecoder::decode<HighlightResultWithID>(back);
    } catch (const DecodingError& error) {
      plainError = error.context().debugDescription;
    }
    Object archive = Object::createDictionary();
    archive.dictionarySetValue(QByteArray("requesterId"), Object::createString(QStringLiteral("pane")));
    archive.dictionarySetValue(QByteArray("xpcObject"), coded);
    const std::optional<HighlightTokensWrapper> wrapper =
        HighlightTokensWrapper::fromArchive(received(archive));
    // Holds for each case, as fromArchive does not judge what is inside the coded result; errors
    // come up in unwrap.
    ASSERT_TRUE(wrapper);
    try {
      // When the decoder failed, `plain` is empty and equals no result, so an unwrap that succeeds
      // alone fails here. The opposite, an unwrap that throws alone, fails at the EXPECT_FALSE
      // below.
      EXPECT_EQ(wrapper->unwrap(), plain);
    } catch (const DecodingError& error) {
      EXPECT_FALSE(plain);
      EXPECT_EQ(error.context().debugDescription, plainError);
    }
  }
}

}  // namespace
