#include "platform/xpc/FrameSocket.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireValue.h"
#include "platform/xpc/WireWriter.h"
#include "tests/platform/WireTestBytes.h"

#include <gtest/gtest.h>

#include <QByteArrayList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using xpc::Object;
using xpc::Wire;

using xpc::test::bytes;
using xpc::test::payloadOf;

namespace {

// A dictionary payload whose entries are written in the given order, each
// holding its position as an int64.
QByteArray dictionaryPayload(const QByteArrayList& keys) {
  QByteArray out = bytes({Wire::kVersion, 9});
  const auto u32 = [&out](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>(value >> (8 * i)));
  };
  u32(std::uint32_t(keys.size()));
  for (qsizetype i = 0; i < keys.size(); ++i) {
    u32(std::uint32_t(keys[i].size()));
    out += keys[i];
    out += bytes({3});
    for (int b = 0; b < 8; ++b) out.append(static_cast<char>(std::uint64_t(i) >> (8 * b)));
  }
  return out;
}

}  // namespace

TEST(XpcWire, RoundTripsEveryKind) {
  Object dictionary = Object::createDictionary();
  dictionary.dictionarySetValue(QByteArrayLiteral("null"), Object::createNull());
  dictionary.dictionarySetValue(QByteArrayLiteral("true"), Object::createBool(true));
  dictionary.dictionarySetValue(QByteArrayLiteral("false"), Object::createBool(false));
  dictionary.dictionarySetValue(QByteArrayLiteral("min"),
                                Object::createInt64(std::numeric_limits<std::int64_t>::min()));
  dictionary.dictionarySetValue(QByteArrayLiteral("max"),
                                Object::createUInt64(std::numeric_limits<std::uint64_t>::max()));
  dictionary.dictionarySetValue(QByteArrayLiteral("pi"), Object::createDouble(3.141592653589793));
  dictionary.dictionarySetValue(QByteArrayLiteral("text"), Object::createString(QStringLiteral("grüße")));
  dictionary.dictionarySetValue(QByteArrayLiteral("data"), Object::createData(QByteArray("\0\1\2", 3)));
  Object array = Object::createArray();
  array.arrayAppend(Object::createArray());
  array.arrayAppend(Object::createDictionary());
  dictionary.dictionarySetValue(QByteArrayLiteral("nested"), array);

  const QByteArray frame = Wire::encodeFrame(dictionary);
  ASSERT_EQ(Wire::payloadLength(frame.constData()), std::uint32_t(frame.size() - Wire::kHeaderLength));
  const Object back = Wire::decodePayload(frame.mid(Wire::kHeaderLength));
  EXPECT_TRUE(back.equals(dictionary)) << back.description().toStdString();
  EXPECT_TRUE(back.dictionaryValue(QByteArrayLiteral("true"))->isSameObject(Object::createBool(true)));
}

TEST(XpcWire, MalformedPayloadsAreErrors) {
  Object deep = Object::createArray();
  for (int i = 0; i < Wire::kMaxDepth + 1; ++i) {
    Object outer = Object::createArray();
    outer.arrayAppend(deep);
    deep = outer;
  }
  QByteArray tooDeep = bytes({Wire::kVersion});
  for (int i = 0; i < Wire::kMaxDepth + 2; ++i) tooDeep += bytes({8, 1, 0, 0, 0});
  tooDeep += bytes({0});

  const QByteArray good = payloadOf(Object::createString(QStringLiteral("ab")));
  struct Case {
    const char* name;
    QByteArray payload;
  };
  const std::vector<Case> cases = {
      {"empty", QByteArray()},
      {"unknown version", bytes({9, 0})},
      {"unknown tag", bytes({Wire::kVersion, 42})},
      {"truncated int64", bytes({Wire::kVersion, 3, 1, 2})},
      {"truncated string", good.left(good.size() - 1)},
      {"trailing bytes", good + bytes({0})},
      {"string length beyond payload", bytes({Wire::kVersion, 6, 0xff, 0xff, 0xff, 0x7f, 'a'})},
      {"array count beyond payload", bytes({Wire::kVersion, 8, 0xff, 0xff, 0xff, 0xff, 0})},
      {"dictionary count beyond payload", bytes({Wire::kVersion, 9, 0xff, 0xff, 0xff, 0xff})},
      {"NUL in string", bytes({Wire::kVersion, 6, 3, 0, 0, 0, 'a', 0, 'b'})},
      {"NUL in key", bytes({Wire::kVersion, 9, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0})},
      {"repeated key", bytes({Wire::kVersion, 9, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 'a', 0})},
      {"nesting too deep", tooDeep},
      {"repeated key apart", dictionaryPayload({"b", "a", "b"})},
      {"repeated key among many", dictionaryPayload({"k3", "k2", "k1", "k0", "k2", "k4"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Wire::decodePayload(c.payload), Wire::Error);
  }
  EXPECT_THROW(Wire::encodeFrame(deep), Wire::Error);
}

TEST(XpcWire, HeaderBeyondMaximumAndSelfContainingArraysAreErrors) {
  const QByteArray header = bytes({0xff, 0xff, 0xff, 0xff});
  EXPECT_THROW(Wire::payloadLength(header.constData()), Wire::Error);

  Object loop = Object::createArray();
  loop.arrayAppend(loop);
  EXPECT_THROW(Wire::encodeFrame(loop), Wire::Error);
  loop.arraySetValue(0, Object());  // breaks the cycle so the array is freed
}

// The wire may carry entries in any order; the object is the same.
TEST(XpcWire, DictionaryEntriesDecodeInAnyOrder) {
  QByteArrayList ascending;
  for (int i = 0; i < 2000; ++i) ascending << QByteArray::number(i).rightJustified(5, '0');
  QByteArrayList descending(ascending.rbegin(), ascending.rend());
  QByteArrayList shuffled;
  for (int i = 0; i < 2000; ++i) shuffled << ascending[(i * 7919) % 2000];

  for (const auto& [name, keys] : {std::pair{"ascending", ascending}, std::pair{"descending", descending},
                                   std::pair{"shuffled", shuffled}}) {
    SCOPED_TRACE(name);
    const Object decoded = Wire::decodePayload(dictionaryPayload(keys));
    ASSERT_EQ(decoded.dictionaryCount(), std::size_t(keys.size()));
    Object expected = Object::createDictionary();
    for (qsizetype i = 0; i < keys.size(); ++i) expected.dictionarySetValue(keys[i], Object::createInt64(i));
    EXPECT_TRUE(decoded.equals(expected));
    QByteArray previous;
    decoded.dictionaryApply([&](const QByteArray& key, const Object&) {
      EXPECT_LT(previous, key);
      previous = key;
      return true;
    });
  }
}

// A received container is kept in its wire form until read: passed on
// unread it must write the very bytes encoding it would, and a changed,
// reordered or too deeply nested one must not slip through as it came.
TEST(XpcWire, ReceivedContainersPassOnAsEncodingWouldWriteThem) {
  Object record = Object::createDictionary();
  record.dictionarySetValue(QByteArrayLiteral("name"), Object::createString(QStringLiteral("a")));
  record.dictionarySetValue(QByteArrayLiteral("size"), Object::createInt64(-7));
  Object list = Object::createArray();
  for (int i = 0; i < 3; ++i) list.arrayAppend(record);
  list.arrayAppend(Object::createData(QByteArray("\0x", 2)));
  const auto wrapped = [](const Object& value) {
    Object message = Object::createDictionary();
    message.dictionarySetValue(QByteArrayLiteral("result"), value);
    return message;
  };

  const Object received = Wire::decodePayload(payloadOf(list));
  EXPECT_EQ(payloadOf(wrapped(received)), payloadOf(wrapped(list)));

  Object changed = Wire::decodePayload(payloadOf(list));
  changed.arrayValue(0)->dictionarySetValue(QByteArrayLiteral("size"), Object::createInt64(1));
  Object expected = list.copy();
  expected.arrayValue(0)->dictionarySetValue(QByteArrayLiteral("size"), Object::createInt64(1));
  EXPECT_EQ(payloadOf(changed), payloadOf(expected));

  Object ascending = Object::createDictionary();
  for (int i = 0; i < 3; ++i) ascending.dictionarySetValue(QByteArray::number(i), Object::createInt64(2 - i));
  EXPECT_EQ(payloadOf(Wire::decodePayload(dictionaryPayload({"2", "1", "0"}))), payloadOf(ascending));

  QByteArray deepest = bytes({Wire::kVersion});
  for (int i = 0; i < Wire::kMaxDepth; ++i) deepest += bytes({8, 1, 0, 0, 0});
  deepest += bytes({0});
  const Object deep = Wire::decodePayload(deepest);
  EXPECT_NO_THROW(Wire::encodeFrame(deep));
  EXPECT_THROW(Wire::encodeFrame(wrapped(deep)), Wire::Error);
}

// First reads of one received container may come from several threads.
TEST(XpcWire, ReceivedContainersAreReadOnManyThreadsAtOnce) {
  Object list = Object::createArray();
  for (int i = 0; i < 1000; ++i) list.arrayAppend(Object::createString(QByteArray::number(i)));
  for (int round = 0; round < 20; ++round) {
    const Object received = Wire::decodePayload(payloadOf(list));
    std::vector<std::thread> readers;
    std::atomic<int> equal{0};
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&] { equal += received.equals(list) ? 1 : 0; });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(equal.load(), 4);
  }
}

// A frame written as it is encoded has the bytes of the frame encoded
// whole, in parts bounded however large the object; large received
// containers passed on are handed over from the bytes they came in.
TEST(XpcWire, FramesWrittenAsEncodedHaveTheWholeFramesBytes) {
  Object big = Object::createArray();
  for (int i = 0; i < 3000; ++i) big.arrayAppend(Object::createString(QByteArray(40, char('a' + i % 26))));
  const QByteArray bigPayload = payloadOf(big);
  Object small = Object::createArray();
  small.arrayAppend(Object::createInt64(1));
  Object passedOn = Object::createDictionary();
  passedOn.dictionarySetValue(QByteArrayLiteral("a"), Wire::decodePayload(bigPayload));
  passedOn.dictionarySetValue(QByteArrayLiteral("b"), Wire::decodePayload(payloadOf(small)));
  passedOn.dictionarySetValue(QByteArrayLiteral("c"), Wire::decodePayload(bigPayload));
  Object strings = Object::createArray();
  for (int size : {0, 10, 70 * 1024, 255 * 1024, 300 * 1024, 5})
    strings.arrayAppend(Object::createData(QByteArray(size, 'd')));
  Object many = Object::createArray();
  for (int i = 0; i < 100000; ++i) many.arrayAppend(Object::createUInt64(std::uint64_t(i) << 40));

  struct Case {
    const char* name;
    Object object;
    int viewsOfReceived;
  };
  const std::vector<Case> cases = {
      {"a scalar", Object::createBool(true), 0},
      {"passed-on containers", passedOn, 2},
      {"strings about the size of a part", strings, 0},
      {"many small values", many, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray whole = Wire::encodeFrame(c.object);
    QByteArray written;
    std::size_t largestPart = 0;
    int viewsOfReceived = 0;
    ASSERT_TRUE(
        Wire::writeFrame(Wire::prepareFrame(c.object), [&](const std::vector<std::string_view>& parts) {
          std::size_t part = 0;
          for (const std::string_view bytes : parts) {
            written.append(bytes.data(), qsizetype(bytes.size()));
            part += bytes.size();
            if (bytes.data() == bigPayload.constData() + 1 &&
                bytes.size() == std::size_t(bigPayload.size()) - 1)
              ++viewsOfReceived;
          }
          largestPart = std::max(largestPart, part);
          return true;
        }));
    EXPECT_EQ(written, whole);
    EXPECT_EQ(viewsOfReceived, c.viewsOfReceived);
    if (c.viewsOfReceived == 0) {
      EXPECT_LE(largestPart, std::size_t(1) << 20);
    }
  }

  // Through a socket, larger than its buffer, so the writes are partial.
  int pair[2];
  ASSERT_TRUE(xpc::FrameSocket::makePair(pair));
  xpc::FrameSocket writer(pair[0]);
  xpc::FrameSocket reader(pair[1]);
  auto sent = std::async(std::launch::async, [&] { return writer.writeFrame(Wire::prepareFrame(passedOn)); });
  const std::optional<QByteArray> payload = reader.readPayload();
  ASSERT_TRUE(sent.get());
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload, payloadOf(passedOn));
}

// Arrays written apart join into one with the bytes of the array of all
// their elements, which a frame writes from the arrays' own bytes; an array
// that is not in wire form does not join.
TEST(XpcWire, JoinedArraysAreWrittenFromTheirOwnBytes) {
  constexpr int kRuns = 3;
  constexpr std::uint32_t kEach = 2000;
  std::vector<Object> runs;
  Object all = Object::createArray();
  for (int run = 0; run < kRuns; ++run) {
    xpc::WireWriter writer;
    const std::size_t begin = writer.beginArray();
    for (std::uint32_t i = 0; i < kEach; ++i) {
      const QString text = QString(40, QChar(u'a' + run)) + QString::number(i);
      writer.writeString(text);
      all.arrayAppend(Object::createString(text));
    }
    writer.endArray(begin, kEach);
    writer.noteDepth(1);
    runs.push_back(writer.finish());
  }
  const auto holding = [](const Object& list) {
    Object message = Object::createDictionary();
    message.dictionarySetValue(QByteArrayLiteral("list"), list);
    message.dictionarySetValue(QByteArrayLiteral("more"), Object::createInt64(7));
    return message;
  };
  const std::optional<Object> joined = xpc::WireWriter::joinedArrays(runs);
  ASSERT_TRUE(joined);
  const QByteArray whole = Wire::encodeFrame(holding(all));
  EXPECT_EQ(Wire::encodeFrame(holding(*joined)), whole);

  QByteArray written;
  int viewsOfRuns = 0;
  ASSERT_TRUE(
      Wire::writeFrame(Wire::prepareFrame(holding(*joined)), [&](const std::vector<std::string_view>& parts) {
        for (const std::string_view bytes : parts) {
          written.append(bytes.data(), qsizetype(bytes.size()));
          for (const Object& run : runs) {
            const std::string_view elements = xpc::WireValue::of(run)->encoded().substr(5);
            if (bytes.data() == elements.data() && bytes.size() == elements.size()) ++viewsOfRuns;
          }
        }
        return true;
      }));
  EXPECT_EQ(written, whole);
  EXPECT_EQ(viewsOfRuns, kRuns);

  EXPECT_EQ(joined->arrayCount(), std::size_t(kRuns) * kEach);
  EXPECT_TRUE(joined->equals(all));
  EXPECT_FALSE(xpc::WireWriter::joinedArrays({runs[0], all}));
}

// A sink that stops the writing hears of nothing after.
TEST(XpcWire, AStoppedFrameWritesNothingMore) {
  Object many = Object::createArray();
  for (int i = 0; i < 100000; ++i) many.arrayAppend(Object::createInt64(i));
  int calls = 0;
  EXPECT_FALSE(Wire::writeFrame(Wire::prepareFrame(many), [&](const std::vector<std::string_view>&) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

// A large payload is checked and decoded while its bytes arrive, slowly
// and in pieces, by the reading thread (a few megabytes) or beside it
// (more): it is the object sent, and a malformed or cut-off one is an
// error as it would be once whole.
TEST(XpcWire, LargePayloadsDecodeAsTheyArrive) {
  struct Case {
    std::string name;
    Object list;
    QByteArray bytes;
    bool valid;
  };
  std::vector<Case> cases;
  for (const auto& [size, count] : {std::pair("3 MB", 30000), std::pair("11 MB", 120000)}) {
    Object list = Object::createArray();
    for (int i = 0; i < count; ++i)
      list.arrayAppend(Object::createString(QByteArray(90, char('a' + i % 26))));
    const QByteArray frame = Wire::encodeFrame(list);
    QByteArray withNul = frame;
    withNul[frame.size() - 3] = '\0';
    cases.push_back({std::string(size) + ", whole", list, frame, true});
    cases.push_back({std::string(size) + ", a NUL near its end", list, withNul, false});
    cases.push_back({std::string(size) + ", cut off", list, frame.left(frame.size() - 1000), false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pair[2];
    ASSERT_TRUE(xpc::FrameSocket::makePair(pair));
    xpc::FrameSocket writer(pair[0]);
    xpc::FrameSocket reader(pair[1]);
    auto written = std::async(std::launch::async, [&] {
      constexpr qsizetype kPiece = 1 << 20;
      for (qsizetype at = 0; at < c.bytes.size(); at += kPiece) {
        if (!writer.writeFrame(c.bytes.mid(at, kPiece))) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      writer.shutdown();
      return true;
    });
    if (c.valid) {
      const std::optional<Object> object = reader.readObject();
      ASSERT_TRUE(object);
      EXPECT_TRUE(object->equals(c.list));
    } else {
      EXPECT_THROW(reader.readObject(), Wire::Error);
    }
    EXPECT_TRUE(written.get());
  }
}

// The checker reads what has arrived without a check of the stream at each
// read, and waits where it runs out: fed a few bytes at a time, the same
// generated payloads, valid or corrupted anywhere (the corruption often at
// the edge of what has arrived), get the verdict they get whole.
TEST(XpcWire, PayloadsFedInStepsGetTheVerdictOfTheWholePayload) {
  std::mt19937 random(20261231);
  const auto pick = [&](std::size_t bound) { return std::size_t(random() % bound); };
  // Lists of diff line records, whose keys, tags and counts are noted for
  // corrupting.
  struct Written {
    QByteArray payload;
    std::vector<qsizetype> keys, tags, counts;
  };
  const auto write = [&](int records) {
    Written out;
    const auto u32 = [&](std::uint32_t value) {
      for (int i = 0; i < 4; ++i) out.payload.append(char(value >> (8 * i)));
    };
    const auto tag = [&](int value) {
      out.tags.push_back(out.payload.size());
      out.payload.append(char(value));
    };
    const auto count = [&](std::uint32_t value) {
      out.counts.push_back(out.payload.size());
      u32(value);
    };
    out.payload.append(char(Wire::kVersion));
    tag(8);
    count(std::uint32_t(records));
    for (int r = 0; r < records; ++r) {
      QByteArrayList keys = {"content", "lineCount", "lineOrigin", "newLineNumber", "oldLineNumber"};
      // Now and then unsorted, or with a key repeated.
      if (pick(50) == 0) {
        const std::size_t a = pick(5);
        std::swap(keys[qsizetype(a)], keys[qsizetype(pick(5))]);
      }
      if (pick(100) == 0) {
        const std::size_t a = pick(5);
        keys[qsizetype(a)] = keys[qsizetype(pick(5))];
      }
      tag(9);
      count(5);
      for (const QByteArray& key : keys) {
        u32(std::uint32_t(key.size()));
        out.keys.push_back(out.payload.size());
        out.payload += key;
        if (key == "content" || key == "lineOrigin") {
          const QByteArray text(key == "content" ? 40 + qsizetype(pick(81)) : 1, char('a' + pick(26)));
          tag(6);
          u32(std::uint32_t(text.size()));
          out.payload += text;
        } else {
          tag(3);
          out.payload += QByteArray(8, char(pick(256)));
        }
      }
    }
    return out;
  };
  const auto corrupted = [&](const Written& written) {
    QByteArray payload = written.payload;
    const auto at = [&](const std::vector<qsizetype>& places) { return places[pick(places.size())]; };
    switch (pick(6)) {
      case 0:
        return payload.left(qsizetype(pick(std::size_t(payload.size()))));
      case 1:
        payload[at(written.tags)] = char(pick(256));
        return payload;
      case 2:
        payload[at(written.keys) + qsizetype(pick(7))] = '\0';
        return payload;
      case 3: {
        const qsizetype count = at(written.counts);
        payload[count + 3] = char(0x40 + pick(0xc0));
        return payload;
      }
      case 4:
        payload[qsizetype(pick(std::size_t(payload.size())))] = char(pick(256));
        return payload;
      default:
        return payload + QByteArray(1, '\0');
    }
  };
  struct Verdict {
    std::string error;
    bool inWireForm = false;
    QByteArray encoded;
    bool operator==(const Verdict&) const = default;
  };
  const auto verdictOf = [](const std::function<Object()>& decode) {
    try {
      const Object object = decode();
      return Verdict{{}, xpc::WireValue::of(object).has_value(), payloadOf(object)};
    } catch (const Wire::Error& error) {
      return Verdict{error.what(), false, {}};
    }
  };

  int rejected = 0;
  int notInWireForm = 0;
  for (int round = 0; round < 200; ++round) {
    const Written written = write(1 + int(pick(round % 10 == 0 ? 600 : 40)));
    const QByteArray payload = round % 4 == 0 ? written.payload : corrupted(written);
    SCOPED_TRACE(round);
    const Verdict whole = verdictOf([&] { return Wire::decodePayload(payload); });
    // Bytes not yet there read as a tag and lengths no payload has.
    QByteArray buffer(payload.size(), char(0xff));
    char* const out = buffer.data();
    Wire::Arrival arrival{0};
    std::thread feeding([&] {
      for (std::size_t arrived = 0; arrived < std::size_t(payload.size());) {
        const std::size_t step = std::min(std::size_t(payload.size()) - arrived, 1 + pick(64));
        std::memcpy(out + arrived, payload.constData() + arrived, step);
        arrived += step;
        arrival.store(arrived, std::memory_order_release);
        arrival.notify_all();
      }
    });
    const Verdict fed = verdictOf([&] { return Wire::decodeArriving(std::as_const(buffer), arrival); });
    feeding.join();
    EXPECT_EQ(fed.error, whole.error);
    EXPECT_EQ(fed.inWireForm, whole.inWireForm);
    EXPECT_EQ(fed.encoded, whole.encoded);
    rejected += whole.error.empty() ? 0 : 1;
    notInWireForm += !whole.error.empty() || whole.inWireForm ? 0 : 1;
  }
  // Both kinds of verdict, and both kinds of accepted payload, were tried.
  EXPECT_GT(rejected, 50);
  EXPECT_LT(rejected, 190);
  EXPECT_GT(notInWireForm, 0);
}

// A header that claims the largest frame takes memory only for the bytes
// that really come before the stream ends, read as bytes or as an object
// (whose buffer's pages are taken ahead of its bytes).
TEST(XpcWire, AClaimedLengthCostsOnlyTheBytesThatArrive) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer writes shadow memory for the whole allocation: the
  // resident size says nothing about the buffer here.
  GTEST_SKIP() << "resident size is not measured under AddressSanitizer";
#endif
  // The peak resident size in KiB, since the last reset.
  const auto peakKiB = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0L;
  };
  QByteArray array;
  array.append(char(Wire::kVersion)).append(char(8));  // an array
  array += QByteArray("\0\0\0\x10", 4);                // of 2^28 elements
  array += QByteArray(1000, char(0));                  // nulls, then the end
  struct Case {
    const char* name;
    QByteArray arriving;
    std::function<void(xpc::FrameSocket&)> read;
  };
  const std::vector<Case> cases = {
      {"as bytes", QByteArray(1000, 'x'), [](xpc::FrameSocket& reader) { reader.readPayload(); }},
      {"as an object", array, [](xpc::FrameSocket& reader) { reader.readObject(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pair[2];
    ASSERT_TRUE(xpc::FrameSocket::makePair(pair));
    xpc::FrameSocket writer(pair[0]);
    xpc::FrameSocket reader(pair[1]);
    QByteArray start(4, '\0');
    for (int i = 0; i < 4; ++i) start[i] = char(Wire::kMaxFrameLength >> (8 * i));
    ASSERT_TRUE(writer.writeFrame(start + c.arriving));
    writer.shutdown();
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = peakKiB();
    EXPECT_THROW(c.read(reader), Wire::Error);
    EXPECT_LT(peakKiB() - before, 64L * 1024);
  }
}

// Large payloads read in turn: each keeps the bytes that came for it,
// whatever was held or released before.
TEST(XpcWire, LargePayloadsReadInTurnKeepTheirOwnBytes) {
  int pair[2];
  ASSERT_TRUE(xpc::FrameSocket::makePair(pair));
  xpc::FrameSocket writer(pair[0]);
  xpc::FrameSocket reader(pair[1]);
  const auto frame = [](qsizetype size, char fill) {
    QByteArray bytes(4 + size, fill);
    for (int i = 0; i < 4; ++i) bytes[i] = char(std::uint32_t(size) >> (8 * i));
    return bytes;
  };
  const qsizetype large = 6 * 1024 * 1024;
  struct Case {
    const char* name;
    qsizetype size;
    char fill;
    bool keep;  // the payload is still held when the next is read
  };
  const std::vector<Case> cases = {
      {"large, kept", large, 'a', true},
      {"large, while the first is held", large, 'b', false},
      {"large, into a released buffer", large, 'c', false},
      {"somewhat smaller", large * 3 / 4, 'd', false},
      {"much smaller", 1000, 'e', false},
      {"larger than any before", 2 * large, 'f', false},
  };
  std::vector<QByteArray> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto written = std::async(std::launch::async, [&] { return writer.writeFrame(frame(c.size, c.fill)); });
    std::optional<QByteArray> payload = reader.readPayload();
    ASSERT_TRUE(written.get());
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, QByteArray(c.size, c.fill));
    if (c.keep) kept.push_back(*payload);
  }
  EXPECT_EQ(kept.front(), QByteArray(large, 'a'));
}

// A payload handed on is its reader's alone: once the reader lets it go,
// its memory goes with it rather than waiting in the socket for the next.
TEST(XpcWire, APayloadHandedOnIsNotHeldByTheSocket) {
  int pair[2];
  ASSERT_TRUE(xpc::FrameSocket::makePair(pair));
  xpc::FrameSocket writer(pair[0]);
  xpc::FrameSocket reader(pair[1]);
  for (const qsizetype size : {qsizetype(1000), qsizetype(6 * 1024 * 1024), qsizetype(40 * 1024 * 1024)}) {
    SCOPED_TRACE(size);
    QByteArray bytes(4 + size, 'p');
    for (int i = 0; i < 4; ++i) bytes[i] = char(std::uint32_t(size) >> (8 * i));
    auto written = std::async(std::launch::async, [&] { return writer.writeFrame(bytes); });
    const std::optional<QByteArray> payload = reader.readPayload();
    ASSERT_TRUE(written.get());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->size(), size);
    EXPECT_TRUE(payload->isDetached());
  }
}
