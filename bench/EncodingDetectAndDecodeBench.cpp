#include "bench/BenchInputs.h"

#include "Utilities/TextEncoding.h"

#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdlib>

// Detecting and decoding a large file, next to the system's iconv command
// converting the same file, measured in the same run. State ranges: 0 is the
// Windows-1252 file, 1 the UTF-16LE file.

namespace {

constexpr qsizetype kFileSize = 50 * 1024 * 1024;

// Source-like lines in Windows-1252, one in three with accented words,
// typographic quotes and a euro sign.
QByteArray windows1252Text() {
  const QByteArray base = vantry::bench::generatedText(400000, 1252);
  QByteArray text;
  text.reserve(kFileSize + 4096);
  qsizetype start = 0;
  int line = 0;
  while (text.size() < kFileSize) {
    qsizetype end = base.indexOf('\n', start);
    if (end < 0) {
      start = 0;
      continue;
    }
    text.append(base.constData() + start, end - start);
    if (++line % 3 == 0) text += " // caf\xe9 \x93na\xefve\x94 co\xfbte 5 \x80";
    text += '\n';
    start = end + 1;
  }
  text.truncate(kFileSize);
  return text;
}

// The same kind of lines in UTF-16LE with its mark, with a few characters
// outside Latin 1.
QByteArray utf16Text() {
  const QByteArray base = vantry::bench::generatedText(400000, 16);
  QString text;
  text.reserve(kFileSize / 2 + 4096);
  qsizetype start = 0;
  int line = 0;
  while (text.size() * 2 < kFileSize) {
    qsizetype end = base.indexOf('\n', start);
    if (end < 0) {
      start = 0;
      continue;
    }
    text += QString::fromLatin1(base.constData() + start, end - start);
    if (++line % 3 == 0) text += QStringLiteral(u" // café “naïve” ✓ 猫");
    text += QLatin1Char('\n');
    start = end + 1;
  }
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  bytes.truncate(kFileSize);
  return bytes;
}

struct Input {
  QString path;
  QString iconvName;
};

const Input& input(int which) {
  static const Input inputs[] = {
      {vantry::bench::fileWithContents(QStringLiteral("encoding-windows-1252-50mb.txt"), windows1252Text()),
       QStringLiteral("WINDOWS-1252")},
      {vantry::bench::fileWithContents(QStringLiteral("encoding-utf-16le-50mb.txt"), utf16Text()),
       QStringLiteral("UTF-16LE")},
  };
  return inputs[which];
}

// The file's bytes, mapped rather than copied (as the command maps or reads
// its input); valid while `file` lives.
QByteArray mappedBytes(QFile& file) {
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  uchar* data = file.map(0, file.size());
  if (!data) std::abort();
  return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(file.size()));
}

}  // namespace

// Maps the file, detects its encoding and converts it to UTF-8 bytes.
static void EncodingDetectAndDecode(benchmark::State& state) {
  const Input& in = input(int(state.range(0)));
  for (auto _ : state) {
    QFile file(in.path);
    const QByteArray bytes = mappedBytes(file);
    auto utf8 = vantry::detectEncodingAndConvertToUTF8(bytes);
    if (!utf8) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(utf8);
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
  state.SetLabel(in.iconvName.toStdString());
}
BENCHMARK(EncodingDetectAndDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// `iconv -f <charset> -t UTF-8 <file>` with its output discarded: the
// reference the detection and decoding above is measured against.
static void EncodingDetectAndDecodeIconvCommand(benchmark::State& state) {
  const Input& in = input(int(state.range(0)));
  for (auto _ : state) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), in.iconvName, QStringLiteral("-t"),
                                            QStringLiteral("UTF-8"), in.path});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) state.SkipWithError("iconv failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
  state.SetLabel(in.iconvName.toStdString());
}
BENCHMARK(EncodingDetectAndDecodeIconvCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
