#include "bench/BenchInputs.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/FrameSocket.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireWriter.h"

#include <QByteArrayList>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <map>
#include <memory>
#include <string_view>

// A message of `bytes` of text spread over a dictionary of 16 arrays of
// 100-byte strings, the shape of a large diff result.
static const xpc::Object& dictionaryOfArrays(std::int64_t bytes) {
  static std::map<std::int64_t, xpc::Object> made;
  auto it = made.find(bytes);
  if (it != made.end()) return it->second;
  const QList<QByteArray> lines = vantry::bench::generatedText(4000, 7).split('\n');
  constexpr int kKeys = 16;
  constexpr int kElementBytes = 100;
  const std::int64_t perKey = bytes / kKeys / kElementBytes;
  xpc::Object message = xpc::Object::createDictionary();
  int line = 0;
  for (int key = 0; key < kKeys; ++key) {
    xpc::Object array = xpc::Object::createArray();
    for (std::int64_t i = 0; i < perKey; ++i) {
      QByteArray text;
      while (text.size() < kElementBytes) text += lines[line++ % lines.size()] + ' ';
      array.arrayAppend(xpc::Object::createString(text.left(kElementBytes)));
    }
    message.dictionarySetValue(QByteArray("key-") + QByteArray::number(key), array);
  }
  return made.emplace(bytes, message).first->second;
}

// A call to the peer service that answers with its arguments: encoding,
// two socket transfers and decoding on both sides.
static void XpcRoundTrip(benchmark::State& state) {
  const xpc::Object& message = dictionaryOfArrays(state.range(0));
  const std::int64_t frameBytes = xpc::Wire::encodeFrame(message).size();
  auto connection = xpc::Connection::toService(QStringLiteral("com.quendar.vantry.XpcRoundTripPeer"));
  connection->resume();
  const auto roundTrip = [&] {
    std::promise<bool> done;
    connection->sendWithReply(
        QStringLiteral("echo:"), message,
        [&](const xpc::Object& result) {
          done.set_value(result.dictionaryCount() == message.dictionaryCount());
        },
        [&](const xpc::ConnectionError& error) {
          state.SkipWithError(error.description.toStdString().c_str());
          done.set_value(false);
        });
    return done.get_future().get();
  };
  // Starting the peer process is not part of a round trip.
  if (!roundTrip()) return;
  for (auto _ : state) {
    if (!roundTrip()) break;
  }
  state.SetBytesProcessed(state.iterations() * frameBytes);
  state.counters["frame_bytes"] = static_cast<double>(frameBytes);
}
BENCHMARK(XpcRoundTrip)->Arg(1 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under XpcRoundTrip: the same frame bytes copied to a child
// process over a plain socketpair and back, with no encoding; with
// `largeBuffers`, over a pair with the buffers a service connection asks for.
static void plainSocketpairRoundTrip(benchmark::State& state, bool largeBuffers) {
  const QByteArray frame = xpc::Wire::encodeFrame(dictionaryOfArrays(state.range(0)));
  int pair[2];
  if (!xpc::FrameSocket::makePair(pair)) {
    state.SkipWithError("socketpair failed");
    return;
  }
  if (largeBuffers) {
    for (const int end : pair) xpc::FrameSocket::enlargeBuffers(end);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // Only system calls here: the parent has other threads.
    ::close(pair[0]);
    static char buffer[1 << 20];
    for (;;) {
      std::int64_t left = frame.size();
      while (left > 0) {
        const ssize_t got = ::read(pair[1], buffer, std::min<std::int64_t>(left, sizeof buffer));
        if (got <= 0) ::_exit(0);
        for (ssize_t sent = 0; sent < got;) {
          const ssize_t n = ::write(pair[1], buffer + sent, static_cast<size_t>(got - sent));
          if (n <= 0) ::_exit(0);
          sent += n;
        }
        left -= got;
      }
    }
  }
  ::close(pair[1]);
  xpc::FrameSocket socket(pair[0]);
  QByteArray back(frame.size(), Qt::Uninitialized);
  for (auto _ : state) {
    // Reading runs beside writing, or both sides would fill their buffers.
    auto reader = std::async(std::launch::async, [&] {
      std::int64_t have = 0;
      while (have < back.size()) {
        const ssize_t got =
            ::read(socket.descriptor(), back.data() + have, static_cast<size_t>(back.size() - have));
        if (got <= 0) return false;
        have += got;
      }
      return true;
    });
    const bool written = socket.writeFrame(frame);
    if (!reader.get() || !written) {
      state.SkipWithError("copy failed");
      break;
    }
  }
  socket.shutdown();
  ::waitpid(child, nullptr, 0);
  state.SetBytesProcessed(state.iterations() * frame.size());
}
static void XpcRoundTripPlainSocketpair(benchmark::State& state) { plainSocketpairRoundTrip(state, false); }
BENCHMARK(XpcRoundTripPlainSocketpair)
    ->Arg(1 << 20)
    ->Arg(100 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void XpcRoundTripPlainSocketpairLargeBuffers(benchmark::State& state) {
  plainSocketpairRoundTrip(state, true);
}
BENCHMARK(XpcRoundTripPlainSocketpairLargeBuffers)
    ->Arg(1 << 20)
    ->Arg(100 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The payload of one dictionary of `count` entries, each a 7-digit key and
// a null, written in ascending or descending key order. Encoding always
// writes ascending order; a peer may write any.
static QByteArray dictionaryPayload(std::int64_t count, bool descending) {
  QByteArray payload;
  const auto u32 = [&payload](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) payload.append(static_cast<char>(value >> (8 * i)));
  };
  payload.append(static_cast<char>(xpc::Wire::kVersion));
  payload.append(char(9));  // dictionary
  u32(static_cast<std::uint32_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const QByteArray key = QByteArray::number(descending ? count - 1 - i : i).rightJustified(7, '0');
    u32(static_cast<std::uint32_t>(key.size()));
    payload += key;
    payload.append(char(0));  // null
  }
  return payload;
}

// Decoding one wide dictionary; both orders grow as n log n.
static void WireDecodeDictionary(benchmark::State& state) {
  const QByteArray payload = dictionaryPayload(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    const xpc::Object object = xpc::Wire::decodePayload(payload);
    benchmark::DoNotOptimize(object.dictionaryCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel(state.range(1) ? "descending" : "ascending");
}
BENCHMARK(WireDecodeDictionary)
    ->ArgsProduct({{4000, 40000}, {0, 1}})
    ->ArgNames({"keys", "descending"})
    ->Unit(benchmark::kMillisecond);

// The payload of a working copy's diff as the diff service writes it: a
// dictionary holding a list of 1,000 deltas, each with two file records
// and three hunks of 100 line records, a line being a dictionary of five
// keys, its text 40 to 120 bytes long: about 59 MB, as a large working
// copy's diff.
static QByteArray diffShapedPayload() {
  using namespace std::string_view_literals;
  const QList<QByteArray> texts = vantry::bench::generatedText(4000, 11).split('\n');
  constexpr int kDeltas = 1000;
  constexpr int kHunks = 3;
  constexpr std::int64_t kLinesPerHunk = 100;
  xpc::WireWriter writer;
  const auto writeFile = [&writer](int delta) {
    const std::size_t begin = writer.beginDictionary();
    writer.writeKey("flags"sv);
    writer.writeInt64(0);
    writer.writeKey("mode"sv);
    writer.writeInt64(0100644);
    writer.writeKey("oid"sv);
    writer.writeString(QByteArray::number(delta * 7919, 16).rightJustified(40, '0').toStdString());
    writer.writeKey("path"sv);
    writer.writeString("src/module/file-"sv);
    writer.writeKey("size"sv);
    writer.writeInt64(delta * 131);
    writer.endDictionary(begin, 5);
  };
  const std::size_t message = writer.beginDictionary();
  writer.writeKey("deltas"sv);
  const std::size_t deltas = writer.beginArray();
  int line = 0;
  for (int delta = 0; delta < kDeltas; ++delta) {
    const std::size_t begin = writer.beginDictionary();
    writer.writeKey("flags"sv);
    writer.writeInt64(0);
    writer.writeKey("isTruncated"sv);
    writer.writeBool(false);
    writer.writeKey("lineCount"sv);
    writer.writeInt64(kHunks * kLinesPerHunk);
    writer.writeKey("newFile"sv);
    writeFile(delta);
    writer.writeKey("oldFile"sv);
    writeFile(delta + 1);
    writer.writeKey("patch"sv);
    const std::size_t patch = writer.beginDictionary();
    writer.writeKey("hashString"sv);
    writer.writeString(QByteArray::number(delta, 16).rightJustified(40, 'f').toStdString());
    writer.writeKey("hunks"sv);
    const std::size_t hunks = writer.beginArray();
    for (int hunk = 0; hunk < kHunks; ++hunk) {
      const std::size_t hunkBegin = writer.beginDictionary();
      writer.writeKey("lines"sv);
      const std::size_t lines = writer.beginArray();
      for (std::int64_t i = 0; i < kLinesPerHunk; ++i, ++line) {
        QByteArray text;
        const int length = 40 + (line * 37) % 81;
        while (text.size() < length) text += texts[line % texts.size()] + ' ';
        const std::size_t lineBegin = writer.beginDictionary();
        writer.writeKey("content"sv);
        writer.writeString(std::string_view(text.constData(), std::size_t(length)));
        writer.writeKey("lineCount"sv);
        writer.writeInt64(1);
        writer.writeKey("lineOrigin"sv);
        writer.writeString(i % 3 == 0 ? "+"sv : i % 3 == 1 ? "-"sv : " "sv);
        writer.writeKey("newLineNumber"sv);
        writer.writeInt64(i % 3 == 1 ? -1 : i);
        writer.writeKey("oldLineNumber"sv);
        writer.writeInt64(i % 3 == 0 ? -1 : i);
        writer.endDictionary(lineBegin, 5);
      }
      writer.endArray(lines, static_cast<std::uint32_t>(kLinesPerHunk));
      writer.writeKey("newLines"sv);
      writer.writeInt64(kLinesPerHunk);
      writer.writeKey("newStart"sv);
      writer.writeInt64(hunk * 1000);
      writer.writeKey("oldLines"sv);
      writer.writeInt64(kLinesPerHunk);
      writer.writeKey("oldStart"sv);
      writer.writeInt64(hunk * 1000);
      writer.endDictionary(hunkBegin, 5);
    }
    writer.endArray(hunks, kHunks);
    writer.endDictionary(patch, 2);
    writer.writeKey("similarity"sv);
    writer.writeDouble(0);
    writer.writeKey("type"sv);
    writer.writeInt64(delta % 4);
    writer.endDictionary(begin, 8);
  }
  writer.endArray(deltas, kDeltas);
  writer.endDictionary(message, 1);
  writer.noteDepth(8);
  return xpc::Wire::encodeFrame(writer.finish()).mid(xpc::Wire::kHeaderLength);
}

// Checking a diff-shaped payload, which is all decoding does with it: its
// containers stay in wire form until read.
static void WireCheckDiffShapedPayload(benchmark::State& state) {
  static const QByteArray payload = diffShapedPayload();
  for (auto _ : state) {
    const xpc::Object object = xpc::Wire::decodePayload(payload);
    benchmark::DoNotOptimize(object.type());
  }
  state.SetBytesProcessed(state.iterations() * payload.size());
  state.counters["payload_bytes"] = static_cast<double>(payload.size());
}
BENCHMARK(WireCheckDiffShapedPayload)->Unit(benchmark::kMillisecond);
