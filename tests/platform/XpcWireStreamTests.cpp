/*
 * Feeds payloads to WireStream in random pieces and checks what reading or skipping a value
 * accepts and rejects. randomObject makes the values, chunked plays the source, and readArriving
 * takes a stream from its version byte to finish(). Two producers serve the arrays made during
 * writing: Elements replays real element bytes, to be compared with an ordinary array's frame, and
 * Claimed gives only a size, to reach the length limits without the memory.
 */
#include "platform/xpc/ArrayProducer.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireStream.h"
#include "tests/platform/WireTestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using xpc::Object;
using xpc::Wire;
using xpc::WireStream;

using xpc::test::bytes;
using xpc::test::payloadOf;

namespace {

// Containers are drawn only at depths 0 to 3; from depth 4 the draw stops at case 4, so the
// recursion ends. Both bounds of the distribution are included, and 6 lands in default.
Object randomObject(std::mt19937& random, int depth) {
  switch (std::uniform_int_distribution(0, depth > 3 ? 4 : 6)(random)) {
    case 0:
      return Object::createNull();
    case 1:
      // Widening to 64 bits before the subtraction lets small draws go negative: a draw of 0 gives
      // -2^30.
      return Object::createInt64(std::int64_t(random()) - (1 << 30));
    case 2:
      return Object::createString(QString(std::uniform_int_distribution(0, 300)(random), QChar(u'é')));
    case 3:
      return Object::createData(QByteArray(std::uniform_int_distribution(0, 3000)(random), '\0'));
    case 4:
      return Object::createBool(random() % 2 == 0);
    case 5: {
      Object array = Object::createArray();
      for (int i = std::uniform_int_distribution(0, 40)(random); i > 0; --i)
        array.arrayAppend(randomObject(random, depth + 1));
      return array;
    }
    default: {
      Object dictionary = Object::createDictionary();
      for (int i = std::uniform_int_distribution(0, 12)(random); i > 0; --i)
        dictionary.dictionarySetValue(QByteArray("k") + QByteArray::number(i),
                                      randomObject(random, depth + 1));
      return dictionary;
    }
  }
}

// Gives `bytes` in pieces of random sizes, as a socket does.
WireStream::Source chunked(const QByteArray& bytes, std::mt19937& random) {
  // The position is shared because std::function may copy the lambda, and the copies must advance
  // together. The bytes and the generator are held by reference, so both must outlive the stream.
  auto at = std::make_shared<qsizetype>(0);
  const std::size_t largest = std::uniform_int_distribution<std::size_t>(1, 5000)(random);
  return [&bytes, &random, at, largest](char* out, std::size_t capacity) -> std::size_t {
    // Once everything is given the first term is 0, so the source answers 0 from then on, which
    // marks its end.
    const std::size_t piece = std::min({std::size_t(bytes.size() - *at), capacity,
                                        std::uniform_int_distribution<std::size_t>(1, largest)(random)});
    std::memcpy(out, bytes.constData() + *at, piece);
    *at += qsizetype(piece);
    return piece;
  };
}

// Reads the one value of `payload` as it arrives.
std::string readArriving(const QByteArray& payload, std::mt19937& random, bool skip) {
  WireStream stream(std::size_t(payload.size()), chunked(payload, random),
                    std::uniform_int_distribution<std::size_t>(1, 4096)(random));
  // The version byte is not part of the value, so it is checked and consumed here before the
  // stream reads.
  if (!stream.startsWith(std::string(1, char(Wire::kVersion)))) throw Wire::Error("unknown wire version");
  stream.consume(1);
  std::string value;
  if (skip) {
    stream.skipValue();
  } else {
    stream.readEncoded(value);
  }
  // Bytes left after the one value are an error only found at the end, so finish() must follow
  // both ways of reading.
  stream.finish();
  return value;
}

// Gives the elements of an ordinary array, for an array made as it is written.
class Elements final : public xpc::ArrayProducer {
 public:
  explicit Elements(const Object& array) : m_payload(payloadOf(array)) {}
  std::uint32_t count() const override {
    std::uint32_t count = 0;
    // The payload starts with the version byte and the array tag, so the count is at bytes 2 to 5,
    // low byte first, and the elements begin at 6.
    std::memcpy(&count, m_payload.constData() + 2, 4);
    return count;
  }
  std::uint64_t encodedSize() const override { return std::uint64_t(m_payload.size() - 6); }
  // An upper bound, not the exact height: the test's elements come from randomObject at depth 1,
  // which nests at most three containers.
  int height() const override { return 8; }
  bool write(const std::function<bool(std::string_view)>& out) const override {
    // Slices of 999 bytes cut through values, so the receiver cannot count on whole ones. A
    // payload of 2006 bytes goes out as 999, 999 and 2; an empty array makes no call and still
    // succeeds.
    for (qsizetype at = 6; at < m_payload.size(); at += 999) {
      if (!out(std::string_view(m_payload.constData() + at,
                                std::size_t(std::min<qsizetype>(999, m_payload.size() - at)))))
        return false;
    }
    return true;
  }

 private:
  QByteArray m_payload;
};

// Claims a size only, for the limits of a frame.
class Claimed final : public xpc::ArrayProducer {
 public:
  explicit Claimed(std::uint64_t size) : m_size(size) {}
  std::uint32_t count() const override { return 1; }
  std::uint64_t encodedSize() const override { return m_size; }
  int height() const override { return 0; }
  // No bytes are ever given, so the limit test passes only if prepareFrame takes the length from
  // encodedSize().
  bool write(const std::function<bool(std::string_view)>&) const override { return false; }

 private:
  std::uint64_t m_size;
};

}  // namespace

// A frame read as it arrives takes memory only for what its reader makes of
// it, so one carrying an array made as it is written may be longer than a
// frame read whole; both keep a bound.
TEST(XpcWireStream, AFrameReadAsItArrivesMayBeLongerButIsBounded) {
  const auto holding = [](std::uint64_t size) {
    Object holder = Object::createDictionary();
    holder.dictionarySetValue(QByteArray("list"),
                              Object::createProducedArray(std::make_shared<Claimed>(size)));
    return holder;
  };
  // The sum is 19: tag and count take 5 bytes for each container, and the key is a 4-byte length
  // followed by the 4 bytes of "list".
  const std::uint64_t around = 1 + 5 + 4 + 4 + 5;  // version, dictionary, key, array
  EXPECT_EQ(Wire::prepareFrame(holding(Wire::kMaxFrameLength)).payloadLength, Wire::kMaxFrameLength + around);
  EXPECT_EQ(Wire::prepareFrame(holding(Wire::kMaxArrivingFrameLength - around)).payloadLength,
            Wire::kMaxArrivingFrameLength);
  // One byte more than the case above, which lands exactly on the limit and is still accepted.
  EXPECT_THROW(Wire::prepareFrame(holding(Wire::kMaxArrivingFrameLength - around + 1)), Wire::Error);

  char header[Wire::kHeaderLength];
  const std::uint32_t longer = Wire::kMaxFrameLength + 1;
  for (int i = 0; i < 4; ++i) header[i] = char(longer >> (8 * i));
  EXPECT_THROW(Wire::payloadLength(header), Wire::Error);
  EXPECT_EQ(Wire::payloadLength(header, Wire::kMaxArrivingFrameLength), longer);
  for (int i = 0; i < 4; ++i) header[i] = char(0xff);
  EXPECT_THROW(Wire::payloadLength(header, Wire::kMaxArrivingFrameLength), Wire::Error);
}

TEST(XpcWireStream, ReadsEveryValueInPiecesOfAnySize) {
  // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(20261228);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const QByteArray payload = payloadOf(randomObject(random, 0));
    // readArriving consumes the version byte itself, so the value it returns is compared with the
    // payload from its second byte.
    EXPECT_EQ(readArriving(payload, random, false), payload.mid(1).toStdString());
    // Skipping returns no bytes to compare; that it ended at the right place shows in finish() not
    // throwing.
    EXPECT_NO_THROW(readArriving(payload, random, true));
  }
}

TEST(XpcWireStream, MalformedOrBrokenPayloadsAreErrors) {
  QByteArray tooDeep = bytes({Wire::kVersion});
  // Each step opens an array (tag 8) with a count of 1, so the arrays nest two levels beyond
  // kMaxDepth around a single null.
  for (int i = 0; i < Wire::kMaxDepth + 2; ++i) tooDeep += bytes({8, 1, 0, 0, 0});
  tooDeep += bytes({0});
  const QByteArray good = payloadOf(Object::createString(QStringLiteral("ab")));
  struct Case {
    const char* name;
    QByteArray payload;
  };
  // Lengths and counts are four bytes, low byte first: ff ff ff 7f claims 2147483647 bytes of
  // string where one follows. Each case must fail when skipped as well as when read.
  const std::vector<Case> cases = {
      {"empty", QByteArray()},
      {"unknown tag", bytes({Wire::kVersion, 42})},
      {"truncated int64", bytes({Wire::kVersion, 3, 1, 2})},
      {"truncated string", good.left(good.size() - 1)},
      {"trailing bytes", good + bytes({0})},
      {"string length beyond payload", bytes({Wire::kVersion, 6, 0xff, 0xff, 0xff, 0x7f, 'a'})},
      {"array count beyond payload", bytes({Wire::kVersion, 8, 0xff, 0xff, 0xff, 0xff, 0})},
      {"dictionary count beyond payload", bytes({Wire::kVersion, 9, 0xff, 0xff, 0xff, 0xff})},
      {"NUL in string", bytes({Wire::kVersion, 6, 3, 0, 0, 0, 'a', 0, 'b'})},
      {"NUL in key", bytes({Wire::kVersion, 9, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0})},
      {"nesting too deep", tooDeep},
  };
  std::mt19937 random(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(readArriving(c.payload, random, false), Wire::Error);
    EXPECT_THROW(readArriving(c.payload, random, true), Wire::Error);
  }
  // The source ends before the frame does.
  Object list = Object::createArray();
  for (int i = 0; i < 100; ++i) list.arrayAppend(randomObject(random, 1));
  const QByteArray payload = payloadOf(list);
  const QByteArray sent = payload.left(payload.size() / 2);
  // The stream is told the full size while its source dries up halfway, so it must report an error
  // rather than wait for more. The half is a named variable because chunked only refers to it.
  WireStream stream(std::size_t(payload.size()), chunked(sent, random), 512);
  stream.consume(stream.startsWith(std::string(1, char(Wire::kVersion))) ? 1 : 0);
  EXPECT_THROW(stream.skipValue(), Wire::Error);
}

TEST(XpcWireStream, AnArrayMadeAsItIsWrittenHasTheBytesOfTheArray) {
  std::mt19937 random(41);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Object array = Object::createArray();
    for (int i = std::uniform_int_distribution(0, 300)(random); i > 0; --i)
      array.arrayAppend(randomObject(random, 1));
    Object holder = Object::createDictionary();
    holder.dictionarySetValue(QByteArray("list"),
                              Object::createProducedArray(std::make_shared<Elements>(array)));
    Object expected = Object::createDictionary();
    expected.dictionarySetValue(QByteArray("list"), array);
    const QByteArray whole = Wire::encodeFrame(expected);
    // The length goes into the header before any element is written, so it must follow from the
    // producer's count and size alone.
    ASSERT_EQ(Wire::prepareFrame(holder).payloadLength, std::uint32_t(whole.size() - Wire::kHeaderLength));
    QByteArray parts;
    ASSERT_TRUE(Wire::writeFrame(Wire::prepareFrame(holder), [&](const std::vector<std::string_view>& bytes) {
      for (const std::string_view part : bytes) parts.append(part.data(), qsizetype(part.size()));
      return true;
    }));
    EXPECT_TRUE(parts == whole);
    EXPECT_TRUE(Wire::encodeFrame(holder) == whole);
    // Read here, it is made once from the same bytes.
    EXPECT_TRUE(holder.equals(expected));
    // Encoded again after equals() has read the elements, the holder must still give the same
    // frame.
    EXPECT_TRUE(Wire::encodeFrame(holder) == whole);
  }
}
