#include "bench/BenchInputs.h"

#include "Utilities/TextEncoding.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

// A 200 MB file read as text (detection and decoding) and written back in
// its encoding, unedited, next to the same round trip through iconv
// directly (the file's charset to UTF-8 and back) in the same run. Each
// iteration reads the file from the page cache, reads its text, lets the
// bytes go as a document does once it holds the text, and encodes the text.
// Counters: "peakToFile", the peak resident memory the round trip added
// over the file's size ("iconvPeakToFile" for the peer); "iconvSeconds"
// and "timeToIconv", the peer's mean time and ours over it. State range:
// 0 UTF-8, 1 Shift_JIS.

namespace {

constexpr qsizetype kFileSize = 200 * 1024 * 1024;

// Source-like lines in UTF-8, one in three followed by a line of prose
// outside ASCII: Japanese for Shift_JIS, mixed scripts for UTF-8.
QString largeText(bool japanese) {
  const QByteArray base = vantry::bench::generatedText(400000, japanese ? 932 : 8);
  const QString prose =
      japanese ? QStringLiteral(u"// 吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n")
               : QStringLiteral(u"// café “naïve” Größe, Ελληνικά, русский, 猫 ✓\n");
  QString text;
  text.reserve(kFileSize);
  qsizetype start = 0;
  int line = 0;
  // Sized in the file's bytes, which Japanese prose takes two of a character.
  qsizetype bytes = 0;
  while (bytes < kFileSize) {
    const qsizetype end = base.indexOf('\n', start);
    if (end < 0) {
      start = 0;
      continue;
    }
    text += QString::fromLatin1(base.constData() + start, end - start + 1);
    bytes += end - start + 1;
    if (++line % 3 == 0) {
      text += prose;
      bytes += japanese ? prose.size() * 2 : prose.toUtf8().size();
    }
    start = end + 1;
  }
  return text;
}

struct Input {
  QString path;
  const char* charset;
};

const Input& input(int which) {
  static const Input inputs[] = {
      {vantry::bench::fileWithContents(QStringLiteral("round-trip-utf-8-200mb.txt"),
                                       largeText(false).toUtf8()),
       "UTF-8"},
      {vantry::bench::fileWithContents(
           QStringLiteral("round-trip-shift-jis-200mb.txt"),
           vantry::data(largeText(true), vantry::Encoding::detected(QStringLiteral("SHIFT_JIS"))).value()),
       "SHIFT_JIS"},
  };
  return inputs[which];
}

QByteArray readWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  return file.readAll();
}

// All of `in` through one iconv descriptor into a buffer of `capacity`
// bytes (grown when full); the bytes written.
std::size_t convert(iconv_t descriptor, const char* in, std::size_t length, std::unique_ptr<char[]>& out,
                    std::size_t& capacity) {
  char* input = const_cast<char*>(in);
  std::size_t inputLeft = length;
  std::size_t produced = 0;
  for (;;) {
    char* output = out.get() + produced;
    std::size_t outputLeft = capacity - produced;
    const std::size_t result = iconv(descriptor, &input, &inputLeft, &output, &outputLeft);
    produced = std::size_t(output - out.get());
    if (result != std::size_t(-1)) break;
    if (errno != E2BIG) std::abort();
    auto larger = std::unique_ptr<char[]>(new char[capacity * 2]);
    std::memcpy(larger.get(), out.get(), produced);
    out = std::move(larger);
    capacity *= 2;
  }
  return produced;
}

// The peer: decode to UTF-8 and encode back with iconv, output buffers
// sized as a plain iconv program sizes them.
std::size_t iconvRoundTrip(const QString& path, const char* charset) {
  QByteArray bytes = readWhole(path);
  const iconv_t decoder = iconv_open("UTF-8", charset);
  const iconv_t encoder = iconv_open(charset, "UTF-8");
  std::size_t utf8Capacity = std::size_t(bytes.size()) * 2;
  auto utf8 = std::unique_ptr<char[]>(new char[utf8Capacity]);
  const std::size_t utf8Length =
      convert(decoder, bytes.constData(), std::size_t(bytes.size()), utf8, utf8Capacity);
  bytes = QByteArray();
  std::size_t outCapacity = utf8Length + 16;
  auto out = std::unique_ptr<char[]>(new char[outCapacity]);
  const std::size_t written = convert(encoder, utf8.get(), utf8Length, out, outCapacity);
  iconv_close(decoder);
  iconv_close(encoder);
  return written;
}

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

}  // namespace

static void LargeFileRoundTrip(benchmark::State& state) {
  const Input& in = input(int(state.range(0)));
  const double fileKiB = double(QFile(in.path).size()) / 1024;
  double peakKiB = 0;
  double iconvPeakKiB = 0;
  double iconvTotal = 0;
  double ownTotal = 0;
  for (auto _ : state) {
    vantry::bench::resetPeakMemory();
    long before = vantry::bench::residentMemoryKiB();
    const auto ownStart = std::chrono::steady_clock::now();
    std::optional<QByteArray> written;
    {
      QByteArray bytes = readWhole(in.path);
      auto read = vantry::decodedText(bytes);
      bytes = QByteArray();
      if (!read || !read->encoding.roundTrips()) {
        state.SkipWithError("the text does not round-trip");
        break;
      }
      written = vantry::data(read->text, read->encoding);
    }
    ownTotal += seconds(std::chrono::steady_clock::now() - ownStart);
    peakKiB = std::max(peakKiB, double(vantry::bench::peakMemoryKiB() - before));
    state.PauseTiming();
    if (!written || *written != readWhole(in.path)) state.SkipWithError("the bytes changed");
    written.reset();
    vantry::bench::resetPeakMemory();
    before = vantry::bench::residentMemoryKiB();
    const auto start = std::chrono::steady_clock::now();
    const std::size_t peerBytes = iconvRoundTrip(in.path, in.charset);
    iconvTotal += seconds(std::chrono::steady_clock::now() - start);
    iconvPeakKiB = std::max(iconvPeakKiB, double(vantry::bench::peakMemoryKiB() - before));
    if (qsizetype(peerBytes) != QFile(in.path).size()) state.SkipWithError("iconv changed the bytes");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * qint64(fileKiB * 1024));
  state.counters["peakToFile"] = peakKiB / fileKiB;
  state.counters["iconvPeakToFile"] = iconvPeakKiB / fileKiB;
  state.counters["iconvSeconds"] = benchmark::Counter(iconvTotal, benchmark::Counter::kAvgIterations);
  state.counters["timeToIconv"] = iconvTotal > 0 ? ownTotal / iconvTotal : 0;
  state.SetLabel(in.charset);
}
BENCHMARK(LargeFileRoundTrip)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
