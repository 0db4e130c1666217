#include "GitCore/diff/CommitDiffDeltaCoding.h"

#include "Utilities/ParallelMap.h"
#include "platform/xpc/WireReader.h"
#include "platform/xpc/WireValue.h"
#include "platform/xpc/WireWriter.h"

#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <git2.h>

#include <algorithm>
#include <string_view>

namespace vantry {

namespace {

using namespace std::string_view_literals;

// Deltas coded together on one thread of the parallel pool, at most.
constexpr std::size_t kRunLength = 256;
// A list shorter than two runs is coded on the pool only when it writes at
// least this much: a few megabytes take one thread less time than handing
// them to others does.
constexpr std::size_t kParallelBytes = 8 * 1024 * 1024;
// Deltas read together on one thread of the parallel pool: a working copy's
// thousand files make enough runs to keep every thread of the pool busy.
constexpr std::size_t kReadRunLength = 32;

// About what a delta without lines takes, two paths included, and what a
// hunk and a line take besides their texts.
constexpr std::size_t kDeltaBytes = 640;
constexpr std::size_t kHunkBytes = 120;
constexpr std::size_t kLineBytes = 100;

// Counts come from another process: room is made for at most this many
// elements ahead, the rest as they are read.
constexpr std::uint32_t kMaxReserved = 65536;

// Nesting of the containers, the list being 1, as the value coder notes it.
constexpr int kFileDepth = 3;
constexpr int kHunkListDepth = 4;
constexpr int kHunkDepth = 5;
constexpr int kLineListDepth = 6;
constexpr int kLineDepth = 7;

// Every record is written with its keys in ascending order, as the value
// coder sorts them.

void writeFile(xpc::WireWriter& writer, const std::optional<File>& file) {
  if (!file) return writer.writeNull();
  const std::size_t begin = writer.beginDictionary();
  writer.writeKey("flags"sv);
  writer.writeInt64(file->flags.rawValue());
  writer.writeKey("mode"sv);
  writer.writeInt64(file->mode);
  writer.writeKey("oid"sv);
  // In lowercase, as git_oid_tostr writes it, without its checks for each
  // of the list's ids.
  static constexpr char kDigits[] = "0123456789abcdef";
  char oid[GIT_OID_HEXSZ];
  const unsigned char* const raw = file->oid.get()->id;
  for (int i = 0; i < GIT_OID_RAWSZ; ++i) {
    oid[2 * i] = kDigits[raw[i] >> 4];
    oid[2 * i + 1] = kDigits[raw[i] & 0xF];
  }
  writer.writeString(std::string_view(oid, GIT_OID_HEXSZ));
  writer.writeKey("path"sv);
  writer.writeString(file->path);
  writer.writeKey("size"sv);
  writer.writeInt64(file->size);
  writer.endDictionary(begin, 5);
  writer.noteDepth(kFileDepth);
}

void writeLine(xpc::WireWriter& writer, const Line& line) {
  const std::size_t begin = writer.beginDictionary();
  writer.writeKey("content"sv);
  writer.writeString(line.content);
  writer.writeKey("lineCount"sv);
  writer.writeInt64(line.lineCount);
  writer.writeKey("lineOrigin"sv);
  const char origin = originCharacter(line.lineOrigin);
  writer.writeString(std::string_view(&origin, 1));
  writer.writeKey("newLineNumber"sv);
  writer.writeInt64(line.newLineNumber);
  writer.writeKey("oldLineNumber"sv);
  writer.writeInt64(line.oldLineNumber);
  writer.endDictionary(begin, 5);
}

void writeHunk(xpc::WireWriter& writer, const Hunk& hunk) {
  const std::size_t begin = writer.beginDictionary();
  writer.writeKey("lines"sv);
  const std::size_t lines = writer.beginArray();
  for (const Line& line : hunk.lines) writeLine(writer, line);
  writer.endArray(lines, static_cast<std::uint32_t>(hunk.lines.size()));
  writer.noteDepth(hunk.lines.empty() ? kLineListDepth : kLineDepth);
  writer.writeKey("newLines"sv);
  writer.writeInt64(hunk.newLines);
  writer.writeKey("newStart"sv);
  writer.writeInt64(hunk.newStart);
  writer.writeKey("oldLines"sv);
  writer.writeInt64(hunk.oldLines);
  writer.writeKey("oldStart"sv);
  writer.writeInt64(hunk.oldStart);
  writer.endDictionary(begin, 5);
}

// A delta's failure, the DiffFailure's four strings.
void writeFailure(xpc::WireWriter& writer, const DiffFailure& failure) {
  const std::size_t begin = writer.beginDictionary();
  writer.writeKey("kind"sv);
  writer.writeString(rawValue(failure.kind()));
  writer.writeKey("object"sv);
  writer.writeString(failure.object());
  writer.writeKey("path"sv);
  writer.writeString(failure.path());
  writer.writeKey("reason"sv);
  writer.writeString(failure.reason());
  writer.endDictionary(begin, 4);
  writer.noteDepth(kFileDepth);
}

void writeDelta(xpc::WireWriter& writer, const Delta& delta) {
  const std::size_t begin = writer.beginDictionary();
  if (delta.failure) {
    writer.writeKey("failure"sv);
    writeFailure(writer, *delta.failure);
  }
  writer.writeKey("flags"sv);
  writer.writeInt64(delta.flags.rawValue());
  writer.writeKey("isTruncated"sv);
  writer.writeBool(delta.isTruncated());
  writer.writeKey("lineCount"sv);
  writer.writeInt64(delta.lineCount());
  writer.writeKey("newFile"sv);
  writeFile(writer, delta.newFile);
  writer.writeKey("oldFile"sv);
  writeFile(writer, delta.oldFile);
  writer.writeKey("patch"sv);
  const std::size_t patch = writer.beginDictionary();
  writer.writeKey("hashString"sv);
  writer.writeString(delta.patch.hashString);
  writer.writeKey("hunks"sv);
  const std::size_t hunks = writer.beginArray();
  for (const Hunk& hunk : delta.patch.hunks) writeHunk(writer, hunk);
  writer.endArray(hunks, static_cast<std::uint32_t>(delta.patch.hunks.size()));
  writer.noteDepth(delta.patch.hunks.empty() ? kHunkListDepth : kHunkDepth);
  writer.endDictionary(patch, 2);
  writer.writeKey("similarity"sv);
  writer.writeDouble(delta.similarity);
  writer.writeKey("type"sv);
  writer.writeInt64(rawValue(delta.type));
  writer.endDictionary(begin, delta.failure ? 9 : 8);
}

// About the bytes the deltas take written, so that a writer is sized once.
std::size_t estimatedBytes(const Delta* first, std::size_t count) {
  std::size_t bytes = 0;
  for (const Delta* delta = first; delta != first + count; ++delta) {
    bytes += kDeltaBytes;
    if (delta->failure) bytes += kDeltaBytes + 3 * std::size_t(delta->failure->reason().size());
    for (const Hunk& hunk : delta->patch.hunks) {
      bytes += kHunkBytes;
      for (const Line& line : hunk.lines) bytes += kLineBytes + std::size_t(line.content.size());
    }
  }
  return bytes;
}

xpc::Object encodeRun(const Delta* first, std::size_t count, std::size_t estimate) {
  xpc::WireWriter writer;
  writer.reserve(estimate);
  const std::size_t begin = writer.beginArray();
  for (std::size_t i = 0; i < count; ++i) writeDelta(writer, first[i]);
  writer.endArray(begin, static_cast<std::uint32_t>(count));
  writer.noteDepth(1);
  return writer.finish();
}

// Ill-formed UTF-8 becomes U+FFFD, as in QString::fromUtf8, but a leading
// U+FEFF stays: it was written as text (a diff line that begins with one).
QString text(std::string_view utf8) {
  const QByteArrayView bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // The two agree on any other text, and a decoder costs twice as much to
  // set up as a short line takes to read.
  if (!bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

// The readers answer false for anything but the shape the writers above
// write, and for a value the value coder would refuse.

bool readOID(xpc::WireReader& reader, OID& oid) {
  std::string_view hex;
  if (!reader.readString(hex)) return false;
  const std::optional<OID> read = OID::fromHex(hex);
  if (!read) return false;
  oid = *read;
  return true;
}

// The text of the bytes last read for one field, for the next read of the
// same bytes: a delta's two sides mostly have one path, and placeholders
// one digest. The values are equal either way; shared, they cost no
// allocation each.
struct RecentText {
  bool known = false;
  std::string_view bytes;  // in the payload, which outlives the reading
  QString value;

  const QString& of(std::string_view utf8) {
    if (!known || utf8 != bytes) {
      known = true;
      bytes = utf8;
      value = text(utf8);
    }
    return value;
  }
};

bool readFile(xpc::WireReader& reader, std::optional<File>& file, RecentText& paths) {
  if (reader.readNull()) return true;
  File read;
  std::int64_t flags = 0;
  std::string_view path;
  if (!reader.readDictionary(5) || !reader.readKey("flags"sv) || !reader.readInt64(flags) ||
      !reader.readKey("mode"sv) || !reader.readInt64(read.mode) || !reader.readKey("oid"sv) ||
      !readOID(reader, read.oid) || !reader.readKey("path"sv) || !reader.readString(path) ||
      !reader.readKey("size"sv) || !reader.readInt64(read.size))
    return false;
  read.flags = FileFlag(flags);
  read.path = paths.of(path);
  file = std::move(read);
  return true;
}

// The texts of a hunk's lines, decoded into one block that the lines'
// strings share, each followed by a NUL as a string's own text is: the
// hundreds of lines of a hunk cost one allocation instead of one each.
// Ill-formed UTF-8 and a leading U+FEFF read as text() reads them.
class LineTexts {
 public:
  void add(std::string_view utf8) { m_texts.push_back(utf8); }

  // Gives the texts added since the last call to `lines`, one each.
  void assignTo(std::vector<Line>& lines) {
    if (m_texts.empty()) return;
    qsizetype units = 0;
    for (const std::string_view utf8 : m_texts) units += m_decoder.requiredSpace(qsizetype(utf8.size())) + 1;
    QString block(units, Qt::Uninitialized);
    QString::DataPointer& shared = block.data_ptr();
    QChar* out = block.data();
    for (std::size_t index = 0; index < m_texts.size(); ++index) {
      const std::string_view utf8 = m_texts[index];
      if (utf8.empty()) {
        lines[index].content = text(utf8);
        continue;
      }
      QChar* const start = out;
      out = m_decoder.appendToBuffer(out, QByteArrayView(utf8.data(), qsizetype(utf8.size())));
      const qsizetype length = out - start;
      *out++ = QChar(0);
      shared.d_ptr()->ref();
      lines[index].content =
          QString(QString::DataPointer(shared.d_ptr(), reinterpret_cast<char16_t*>(start), length));
    }
    m_texts.clear();
  }
  // Forgets the texts added since the last assignTo().
  void drop() { m_texts.clear(); }

 private:
  QStringDecoder m_decoder{QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
  std::vector<std::string_view> m_texts;  // in the payload, which outlives the reading
};

// Reads a line but its text, which goes to `texts`.
bool readLine(xpc::WireReader& reader, Line& line, LineTexts& texts) {
  std::string_view content;
  std::string_view origin;
  if (!reader.readDictionary(5) || !reader.readKey("content"sv) || !reader.readString(content) ||
      !reader.readKey("lineCount"sv) || !reader.readInt64(line.lineCount) ||
      !reader.readKey("lineOrigin"sv) || !reader.readString(origin) || !reader.readKey("newLineNumber"sv) ||
      !reader.readInt64(line.newLineNumber) || !reader.readKey("oldLineNumber"sv) ||
      !reader.readInt64(line.oldLineNumber))
    return false;
  // A single byte below 0x80 is the one UTF-8 text of one ASCII character.
  if (origin.size() != 1 || static_cast<unsigned char>(origin[0]) >= 0x80) return false;
  const std::optional<LineOrigin> lineOrigin = lineOriginFromCharacter(origin[0]);
  if (!lineOrigin) return false;
  line.lineOrigin = *lineOrigin;
  texts.add(content);
  return true;
}

bool readHunk(xpc::WireReader& reader, Hunk& hunk, LineTexts& texts) {
  std::uint32_t lines = 0;
  if (!reader.readDictionary(5) || !reader.readKey("lines"sv) || !reader.readArray(lines)) return false;
  hunk.lines.reserve(std::min(lines, kMaxReserved));
  for (std::uint32_t i = 0; i < lines; ++i) {
    if (!readLine(reader, hunk.lines.emplace_back(), texts)) {
      texts.drop();
      return false;
    }
  }
  texts.assignTo(hunk.lines);
  return reader.readKey("newLines"sv) && reader.readInt64(hunk.newLines) && reader.readKey("newStart"sv) &&
         reader.readInt64(hunk.newStart) && reader.readKey("oldLines"sv) && reader.readInt64(hunk.oldLines) &&
         reader.readKey("oldStart"sv) && reader.readInt64(hunk.oldStart);
}

// The "failure" entry of a delta, its key and its four strings.
bool readFailure(xpc::WireReader& reader, std::optional<DiffFailure>& failure) {
  std::string_view kind, object, path, reason;
  if (!reader.readKey("failure"sv) || !reader.readDictionary(4) || !reader.readKey("kind"sv) ||
      !reader.readString(kind) || !reader.readKey("object"sv) || !reader.readString(object) ||
      !reader.readKey("path"sv) || !reader.readString(path) || !reader.readKey("reason"sv) ||
      !reader.readString(reason))
    return false;
  failure.emplace(diffFailureKindFromRawValue(text(kind)).value_or(DiffFailure::Kind::other), text(object),
                  text(path), text(reason));
  return true;
}

// Reads the delta at the reader, which is left at what follows it.
std::optional<Delta> readDelta(xpc::WireReader& reader, RecentText& paths, RecentText& digests,
                               LineTexts& texts) {
  DeltaLite lite;
  std::int64_t flags = 0;
  bool isTruncated = false;
  std::int64_t lineCount = 0;
  std::string_view hashString;
  std::uint32_t hunkCount = 0;
  std::optional<DiffFailure> failure;
  if (!reader.readDictionary(8) && (!reader.readDictionary(9) || !readFailure(reader, failure)))
    return std::nullopt;
  if (!reader.readKey("flags"sv) || !reader.readInt64(flags) || !reader.readKey("isTruncated"sv) ||
      !reader.readBool(isTruncated) || !reader.readKey("lineCount"sv) || !reader.readInt64(lineCount) ||
      !reader.readKey("newFile"sv) || !readFile(reader, lite.newFile, paths) ||
      !reader.readKey("oldFile"sv) || !readFile(reader, lite.oldFile, paths) || !reader.readKey("patch"sv) ||
      !reader.readDictionary(2) || !reader.readKey("hashString"sv) || !reader.readString(hashString) ||
      !reader.readKey("hunks"sv) || !reader.readArray(hunkCount))
    return std::nullopt;
  std::vector<Hunk> hunks;
  hunks.reserve(std::min(hunkCount, kMaxReserved));
  for (std::uint32_t i = 0; i < hunkCount; ++i) {
    if (!readHunk(reader, hunks.emplace_back(), texts)) return std::nullopt;
  }
  std::int64_t type = 0;
  if (!reader.readKey("similarity"sv) || !reader.readDouble(lite.similarity) || !reader.readKey("type"sv) ||
      !reader.readInt64(type))
    return std::nullopt;
  const std::optional<DeltaType> deltaType = deltaTypeFromRawValue(type);
  if (!deltaType) return std::nullopt;
  lite.flags = FileFlag(flags);
  lite.type = *deltaType;
  std::optional<Delta> delta(std::in_place, lite, std::move(hunks), digests.of(hashString), isTruncated);
  delta->setLineCount(lineCount);
  if (failure) delta->failure = std::make_shared<const DiffFailure>(std::move(*failure));
  return delta;
}

// The `count` deltas from `first` on, all or none.
std::optional<std::vector<Delta>> readRun(const xpc::WireValue& first, std::size_t count) {
  xpc::WireReader reader(first);
  RecentText paths;
  RecentText digests;
  LineTexts texts;
  std::vector<Delta> deltas;
  deltas.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<Delta> delta = readDelta(reader, paths, digests, texts);
    if (!delta) return std::nullopt;
    deltas.push_back(std::move(*delta));
  }
  return deltas;
}

}  // namespace

xpc::Object CommitDiffDeltaCoding::encode(std::span<const Delta> deltas) {
  if (deltas.size() < 2 * kRunLength) {
    const std::size_t total = estimatedBytes(deltas.data(), deltas.size());
    if (total < kParallelBytes || deltas.size() < 2) return encodeRun(deltas.data(), deltas.size(), total);
  }
  // Enough runs to keep every thread busy: a working copy's thousand files
  // in runs of the most would leave all but four idle.
  const auto threads = std::size_t(std::max(1, ParallelPool::instance().maxThreadCount()));
  const std::size_t runLength = std::clamp<std::size_t>(deltas.size() / (2 * threads), 1, kRunLength);
  std::vector<std::size_t> starts;
  for (std::size_t begin = 0; begin < deltas.size(); begin += runLength) starts.push_back(begin);
  std::vector<xpc::Object> runs(starts.size());
  std::vector<std::size_t> indexes(starts.size());
  for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
  parallelMap(indexes, [&](std::size_t index) {
    const std::size_t begin = starts[index];
    const std::size_t length = std::min(runLength, deltas.size() - begin);
    runs[index] = encodeRun(deltas.data() + begin, length, estimatedBytes(deltas.data() + begin, length));
  });
  // Runs written here are in wire form; only a list beyond the wire's
  // count would not join.
  if (std::optional<xpc::Object> joined = xpc::WireWriter::joinedArrays(std::move(runs))) return *joined;
  return encodeOnThisThread(deltas);
}

xpc::Object CommitDiffDeltaCoding::encodeOnThisThread(std::span<const Delta> deltas) {
  return encodeRun(deltas.data(), deltas.size(), estimatedBytes(deltas.data(), deltas.size()));
}

std::optional<std::vector<Delta>> CommitDiffDeltaCoding::decode(const xpc::Object& object) {
  const std::optional<xpc::WireValue> list = xpc::WireValue::of(object);
  if (!list || list->type() != xpc::Type::array) return std::nullopt;
  const std::uint32_t count = list->count();
  if (count == 0) return std::vector<Delta>();
  if (count < 2 * kReadRunLength) return readRun(list->firstElement(), count);

  // A run is read on the pool as soon as its first delta is found, while
  // this thread steps over the run to the next one.
  const std::size_t runCount = (count + kReadRunLength - 1) / kReadRunLength;
  std::vector<std::optional<std::vector<Delta>>> runs(runCount);
  std::vector<QFuture<void>> reading;
  reading.reserve(runCount);
  xpc::WireValue first = list->firstElement();
  for (std::size_t run = 0; run < runCount; ++run) {
    const std::size_t begin = run * kReadRunLength;
    const std::size_t length = std::min<std::size_t>(kReadRunLength, count - begin);
    reading.push_back(QtConcurrent::run(&ParallelPool::instance(),
                                        [&runs, run, first, length] { runs[run] = readRun(first, length); }));
    if (run + 1 == runCount) break;
    for (std::size_t i = 0; i < length; ++i) first = first.following();
  }
  for (QFuture<void>& future : reading) future.waitForFinished();
  std::vector<Delta> deltas;
  deltas.reserve(count);
  for (std::optional<std::vector<Delta>>& run : runs) {
    if (!run) return std::nullopt;
    std::move(run->begin(), run->end(), std::back_inserter(deltas));
  }
  return deltas;
}

}  // namespace vantry
