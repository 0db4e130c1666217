/*
 * Checks that a highlight reply read while its bytes are still arriving equals the one read from
 * the whole payload. The first tests run HighlightReply::readArriving over a WireStream whose
 * source cuts the payload at random places; the last two send message frames through a socket pair
 * into a Connection and look at what its exported interface received. A value that holds no usable
 * reply must give an empty optional, while broken bytes must end in Wire::Error or, on a
 * connection, in invalidation.
 */
#include "tokens/HighlightReply.h"
#include "tokens/HighlightResultCoding.h"
#include "tokens/HighlightTokensWrapper.h"
#include "tokens/VantryHighlightClientProtocol.h"

#include "Utilities/XPCEncoder.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/FrameSocket.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireStream.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/WireTestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

using vantry::HighlightReply;
using vantry::HighlightResultCoding;
using vantry::HighlightResultWithID;
using vantry::HighlightTokensWrapper;
using vantry::Token;
using vantry::TokenAndRange;
using vantry::VantryHighlightClientProtocol;
using vantry::XPCEncoder;
using xpc::Object;
using xpc::Wire;
using xpc::WireStream;
using xpc::test::payloadOf;

namespace {

// About one result in five has no runs, the others 1 to 3000. About one start in fifty is negated,
// down to -2000, and about one length in fifty is 2^40 or more, beyond what 32 bits hold.
HighlightResultWithID randomResult(std::mt19937& random) {
  static const std::vector<Token> tokens = {Token::literal(),
                                            Token::string(),
                                            Token::punctuation(),
                                            Token(Token::Keyword::type),
                                            Token(Token::Comment::special),
                                            Token(Token::Name(Token::Name::Function::magic)),
                                            Token(Token::Name(Token::Name::Case::variable))};
  HighlightResultWithID result{QStringLiteral("id-%1").arg(random()), {QStringLiteral("Python"), {}}};
  const int count =
      std::uniform_int_distribution(0, 4)(random) == 0 ? 0 : std::uniform_int_distribution(1, 3000)(random);
  std::uniform_int_distribution<qint64> small(0, 2000);
  for (int i = 0; i < count; ++i) {
    const qint64 start = random() % 50 == 0 ? -small(random) : small(random);
    const qint64 length = random() % 50 == 0 ? (qint64(1) << 40) + small(random) : small(random);
    result.result.tokens.push_back({tokens[random() % tokens.size()], start, length});
  }
  return result;
}

// Gives `bytes` in pieces of random sizes, as a socket does; ends after
// them.
WireStream::Source chunked(const QByteArray& bytes, std::mt19937& random, std::size_t largest) {
  // The position sits behind a shared pointer because a std::function may be copied, and the
  // copies must go on from the same place. `bytes` and `random` are held by reference and must
  // outlive the stream.
  auto at = std::make_shared<qsizetype>(0);
  return [&bytes, &random, at, largest](char* out, std::size_t capacity) -> std::size_t {
    const std::size_t left = std::size_t(bytes.size() - *at);
    // Gives 0 once nothing is left, which marks the end. With 10 bytes left, a capacity of 256 and
    // a draw of 7, this piece has 7 bytes and the next at most 3.
    const std::size_t piece =
        std::min({left, capacity, std::uniform_int_distribution<std::size_t>(1, largest)(random)});
    std::memcpy(out, bytes.constData() + *at, piece);
    *at += qsizetype(piece);
    return piece;
  };
}

// A coded result read as its payload's bytes arrive in random pieces.
std::optional<HighlightReply> readArriving(const QByteArray& payload, std::mt19937& random,
                                           std::size_t window, std::size_t largest) {
  WireStream stream(std::size_t(payload.size()), chunked(payload, random, largest), window);
  // The leading version byte is not part of the value, so it is taken off first; if another byte
  // stands there, nothing is consumed.
  stream.consume(stream.startsWith(std::string(1, char(Wire::kVersion))) ? 1 : 0);
  std::optional<HighlightReply> reply = HighlightReply::readArriving(stream);
  // Comes after the read, also when no reply was found, to check that nothing of the payload is
  // left behind the value.
  stream.finish();
  return reply;
}

TEST(HighlightReplyArriving, GivesTheRunsOfTheWholeReplyInPiecesOfAnySize) {
  std::mt19937 random(20261228);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const HighlightResultWithID result = randomResult(random);
    const Object coded = HighlightResultCoding::encode(result);
    const QByteArray payload = payloadOf(coded);
    const HighlightReply whole = HighlightReply::read(Wire::decodePayload(payload));
    const std::size_t window = std::uniform_int_distribution<std::size_t>(1, 1 << 16)(random);
    const std::size_t largest = std::uniform_int_distribution<std::size_t>(1, 1 << 17)(random);
    const std::optional<HighlightReply> arrived = readArriving(payload, random, window, largest);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->id(), whole.id());
    EXPECT_EQ(arrived->lexerName(), whole.lexerName());
    EXPECT_EQ(arrived->runs(), whole.runs());
    EXPECT_EQ(arrived->result(), result);
  }
}

TEST(HighlightReplyArriving, OtherShapesReadAsTheWholeReplyDoesOrAreSkipped) {
  const HighlightResultWithID sample{
      QStringLiteral("r"),
      {QStringLiteral("Python"), {{Token(Token::Keyword::any), 0, 3}, {Token::string(), 4, 2}}}};
  // Returns an Object by value, yet a change to it shows in `coded`: copies share the same
  // dictionary, which is how the cases below reach a nested run.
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
      {"a run with a key more",
       [&](Object& c) { firstRun(c).dictionarySetValue(QByteArray("extra"), Object::createInt64(1)); }},
      {"a length sent unsigned",
       [&](Object& c) { firstRun(c).dictionarySetValue(QByteArray("length"), Object::createUInt64(3)); }},
      {"a token of no known case",
       [&](Object& c) { firstRun(c).dictionarySetValue(QByteArray("token"), Object::createDictionary()); }},
      {"an id that is a number",
       [](Object& c) { c.dictionarySetValue(QByteArray("id"), Object::createInt64(7)); }},
      {"runs that are not a list",
       [](Object& c) {
         c.dictionaryValue(QStringLiteral("result"))
             ->dictionarySetValue(QByteArray("tokens"), Object::createDictionary());
       }},
      {"not a dictionary", [](Object& c) { c = Object::createString(QStringLiteral("tokens")); }},
  };
  std::mt19937 random(7);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Object coded = XPCEncoder::encode(sample);
    test.change(coded);
    const QByteArray payload = payloadOf(coded);
    // Stays empty when reading the whole payload throws, or is not tried because the value is no
    // dictionary. No case states its own outcome; this one decides what the arriving reader must
    // do.
    std::optional<std::vector<TokenAndRange>> whole;
    if (coded.isDictionary()) {
      try {
        whole = HighlightReply::read(Wire::decodePayload(payload)).runs();
      } catch (const std::exception&) {
      }
    }
    // Taken or skipped, the value is read to its end: `finish` checks it.
    std::optional<HighlightReply> arrived;
    // Pieces of at most 7 bytes are shorter than a key such as startIndex, so names arrive split
    // as well.
    ASSERT_NO_THROW(arrived = readArriving(payload, random, 256, 7));
    ASSERT_EQ(arrived.has_value(), whole.has_value());
    if (arrived) {
      EXPECT_EQ(arrived->runs(), *whole);
    }
  }
}

TEST(HighlightReplyArriving, ABrokenStreamIsAnErrorAndGivesNoReply) {
  std::mt19937 random(99);
  // Draws again until there are at least 100 runs, as a result may come out empty and the cuts
  // need runs to fall in.
  HighlightResultWithID result = randomResult(random);
  while (result.result.tokens.size() < 100) result = randomResult(random);
  const QByteArray payload = payloadOf(HighlightResultCoding::encode(result));
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const qsizetype cut = std::uniform_int_distribution<qsizetype>(1, payload.size() - 1)(random);
    {
      // The peer went away: the stream ends before the frame.
      const QByteArray sent = payload.left(cut);
      // The stream is told the full length but fed only `cut` bytes. `finish` is not called here,
      // so readArriving itself has to throw.
      WireStream stream(std::size_t(payload.size()), chunked(sent, random, 4096), 1024);
      stream.consume(stream.startsWith(std::string(1, char(Wire::kVersion))) ? 1 : 0);
      EXPECT_THROW(HighlightReply::readArriving(stream), Wire::Error);
    }
    {
      // A frame length that claims fewer bytes than the value has.
      const QByteArray sent = payload.left(cut);
      // Told the cut length and given exactly that many bytes, so the source does not fall short;
      // the value needs more than the frame allows.
      WireStream stream(std::size_t(sent.size()), chunked(sent, random, 4096), 1024);
      stream.consume(stream.startsWith(std::string(1, char(Wire::kVersion))) ? 1 : 0);
      EXPECT_THROW(HighlightReply::readArriving(stream), Wire::Error);
    }
  }
  // A frame length that claims more bytes than the value has.
  const QByteArray longer = payload + QByteArray(5, '\0');
  // Uses the helper because the value itself is whole and the extra bytes lie behind it, where
  // `finish` looks.
  EXPECT_THROW(readArriving(longer, random, 1024, 4096), Wire::Error);
  // A count that lies, past what the frame holds.
  QByteArray lying = payload;
  // Neither the id nor the lexer's name contains this word, so the first match is the key; adding
  // its 6 letters gives the offset just behind it.
  const qsizetype tokens = lying.indexOf("tokens") + 6;
  // A type byte and then the count, low byte first, follow the key. This sets the count's top
  // byte, so it reads at least 0x7f000000.
  lying[tokens + 4] = char(0x7f);
  EXPECT_THROW(readArriving(lying, random, 1024, 4096), Wire::Error);
}

// Results the exported interface received, from the connection's queue.
class Receiver final : public VantryHighlightClientProtocol {
 public:
  // Runs while the test thread polls `results`, hence the lock. If unwrap throws, nothing is
  // recorded.
  void handleTokens(const HighlightTokensWrapper& wrapper) override {
    std::lock_guard lock(m_mutex);
    m_results.push_back({wrapper.requesterId(), wrapper.unwrap()});
  }
  std::vector<std::pair<QString, HighlightResultWithID>> results() {
    std::lock_guard lock(m_mutex);
    return m_results;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<QString, HighlightResultWithID>> m_results;
};

QByteArray messageFrame(const QString& requesterId, const HighlightResultWithID& result) {
  Object arguments = Object::createArray();
  arguments.arrayAppend(HighlightTokensWrapper(requesterId, result).archive());
  Object message = Object::createDictionary();
  message.dictionarySetValue(QByteArray("arguments"), arguments);
  message.dictionarySetValue(QByteArray("selector"),
                             Object::createString(VantryHighlightClientProtocol::handleTokensSelector()));
  return Wire::encodeFrame(message);
}

struct Adopted {
  // Written by the connection's handler and polled by the test, so it is atomic. Being declared
  // first, it is destroyed after the connection.
  std::atomic<bool> invalidated = false;
  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
  std::unique_ptr<xpc::FrameSocket> peer;
  std::shared_ptr<xpc::Connection> connection;

  Adopted() {
    int pair[2];
    EXPECT_TRUE(xpc::FrameSocket::makePair(pair));
    peer = std::make_unique<xpc::FrameSocket>(pair[1]);
    connection = xpc::Connection::adopting(pair[0], QStringLiteral("test.arriving"));
    // Interface and handler are set before resume, so they are in place when the first frame or
    // hang-up comes.
    connection->setExportedInterface(VantryHighlightClientProtocol::exportedInterface(receiver));
    connection->setInvalidationHandler([this] { invalidated = true; });
    connection->resume();
  }
  ~Adopted() {
    // Ends the connection while the members its handler writes to still exist.
    connection->invalidate();
    connection.reset();
  }
  // Sends `bytes` in pieces of random sizes; false when the connection
  // went away first.
  bool send(const QByteArray& bytes, std::mt19937& random) {
    // writeFrame gets slices here, not frames. With 100000 bytes and a first draw of 70000, the
    // next piece has at most 30000.
    for (qsizetype at = 0; at < bytes.size();) {
      const qsizetype piece =
          std::min(bytes.size() - at, std::uniform_int_distribution<qsizetype>(1, 70000)(random));
      if (!peer->writeFrame(bytes.mid(at, piece))) return false;
      at += piece;
    }
    return true;
  }
};

TEST(HighlightReplyArriving, AConnectionReadsResultsAsTheyArrive) {
  std::mt19937 random(5);
  Adopted adopted;
  std::vector<HighlightResultWithID> sent;
  for (int i = 0; i < 8; ++i) {
    HighlightResultWithID result = randomResult(random);
    ASSERT_TRUE(adopted.send(messageFrame(QStringLiteral("pane %1").arg(i), result), random));
    sent.push_back(std::move(result));
  }
  // Results come in on the connection's queue, so their number is awaited before they are
  // compared. The loop below also requires them in the order they were sent.
  ASSERT_TRUE(vantry::test::waitUntil([&] { return adopted.receiver->results().size() == sent.size(); }));
  const auto results = adopted.receiver->results();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(results[i].first, QStringLiteral("pane %1").arg(i));
    EXPECT_EQ(results[i].second, sent[i]);
  }
  EXPECT_FALSE(adopted.connection->isInvalidated());
}

TEST(HighlightReplyArriving, APeerGoneMidFrameOrALyingLengthGivesNoResult) {
  std::mt19937 random(11);
  HighlightResultWithID result = randomResult(random);
  while (result.result.tokens.size() < 100) result = randomResult(random);
  const QByteArray frame = messageFrame(QStringLiteral("pane"), result);
  {
    Adopted adopted;
    ASSERT_TRUE(adopted.send(frame.left(frame.size() / 2), random));
    adopted.peer.reset();
    ASSERT_TRUE(vantry::test::waitUntil([&] { return adopted.invalidated.load(); }));
    EXPECT_TRUE(adopted.receiver->results().empty());
  }
  {
    // The header claims a few bytes more than the message; a good frame follows.
    Adopted adopted;
    QByteArray lying = frame;
    std::uint32_t length = 0;
    // Reads the length from the first four bytes, low byte first. The uint8_t cast keeps a byte of
    // 0x80 or more from being sign-extended into the upper bits where char is signed. A length of
    // 300, bytes 2c 01 00 00, becomes 303, bytes 2f 01 00 00.
    for (int i = 3; i >= 0; --i) length = length << 8 | std::uint8_t(lying[i]);
    length += 3;
    for (int i = 0; i < 4; ++i) lying[i] = char(length >> (8 * i));
    // The connection may end before all is sent.
    adopted.send(lying + frame, random);
    // The three extra bytes are the first three of the second frame, so nothing lines up after
    // them, and neither message may be delivered.
    ASSERT_TRUE(vantry::test::waitUntil([&] { return adopted.invalidated.load(); }));
    EXPECT_TRUE(adopted.receiver->results().empty());
  }
}

}  // namespace
