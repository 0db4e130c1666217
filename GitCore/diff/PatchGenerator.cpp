/*
 * Turns two contents, held in memory or as blobs, into at most one delta with its hunks and
 * numbered lines. Two buffers whose options name a plain forced-text diff are handled here: the
 * texts are split into line classes, the changes between them are grouped into hunks, the hunks
 * are numbered as libgit2 would number them, and a file record is built by hand. Other buffer
 * diffs, and those with a blob, run through libgit2, whose callbacks fill a shared Payload that is
 * read once the call has returned. The buffer entry points differ just in whether blob ids are
 * hashed and line texts are kept.
 */
#include "GitCore/diff/PatchGenerator.h"

#include "GitCore/diff/LineClasses.h"
#include "GitCore/diff/LineDiff.h"
#include "GitCore/diff/Payload.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitScope.h"
#include "GitCore/git/Repository.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <system_error>
#include <thread>

namespace vantry {

namespace {

constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();

// The callback given here does nothing: the deltas are collected with finishedDeltas after the
// diff call instead of being handed over while it runs.
std::shared_ptr<Payload> makePayload(const Encoding& encoding) {
  return std::make_shared<Payload>(kUnlimited, kUnlimited, encoding, nullptr, std::nullopt,
                                   [](const std::vector<Delta>&, std::int64_t, DiffResolverStatus) {});
}

// The UTF-8 bytes of a path for the call; a null pointer for no path.
struct CPath {
  // The UTF-8 copy lives in this object, so a pointer from get() is good only as long as the CPath
  // is. Callers therefore keep it in a named local across the whole libgit2 call.
  explicit CPath(const std::optional<QString>& path) {
    if (path) m_bytes = path->toUtf8();
    m_present = path.has_value();
  }
  const char* get() const { return m_present ? m_bytes.constData() : nullptr; }

 private:
  QByteArray m_bytes;
  // Kept apart from the bytes so that an empty path still gives a pointer to an empty string,
  // while an absent one gives null.
  bool m_present = false;
};

// An absent content goes to libgit2 as an empty one: a null pointer would
// make that side a missing file, and the delta an addition or deletion.
const char* bytesOf(const std::optional<QByteArray>& data) { return data ? data->constData() : ""; }
// Must agree with bytesOf: an absent content is the literal "" with length 0, the same as an empty
// buffer.
size_t lengthOf(const std::optional<QByteArray>& data) { return data ? size_t(data->size()) : 0; }

// The callbacks receive the address of the caller's shared_ptr, not of the Payload itself, so that
// shared_ptr has to stay in place until the call returns. No binary callback is given.
void diffBuffers(const std::optional<QByteArray>& oldData, const std::optional<QByteArray>& newData,
                 const std::optional<QString>& oldPath, const std::optional<QString>& newPath,
                 const git_diff_options& options, std::shared_ptr<Payload>& payload) {
  const CPath oldName(oldPath), newName(newPath);
  LibGitError::check(git_diff_buffers(bytesOf(oldData), lengthOf(oldData), oldName.get(), bytesOf(newData),
                                      lengthOf(newData), newName.get(), &options, Payload::fileCallback,
                                      nullptr, Payload::hunkCallback, Payload::lineCallback, &payload));
}

void diffBlobToBuffer(const git_blob* oldBlob, const std::optional<QByteArray>& newData,
                      const std::optional<QString>& oldPath, const std::optional<QString>& newPath,
                      const git_diff_options& options, std::shared_ptr<Payload>& payload) {
  const CPath oldName(oldPath), newName(newPath);
  LibGitError::check(git_diff_blob_to_buffer(oldBlob, oldName.get(), bytesOf(newData), lengthOf(newData),
                                             newName.get(), &options, Payload::fileCallback, nullptr,
                                             Payload::hunkCallback, Payload::lineCallback, &payload));
}

// Either blob may be null. Unlike an absent buffer, which is sent as empty content, a null blob
// makes libgit2 report its side as missing, so the delta becomes an addition or a deletion.
void diffBlobs(const git_blob* oldBlob, const git_blob* newBlob, const std::optional<QString>& oldPath,
               const std::optional<QString>& newPath, const git_diff_options& options,
               std::shared_ptr<Payload>& payload) {
  const CPath oldName(oldPath), newName(newPath);
  LibGitError::check(git_diff_blobs(oldBlob, oldName.get(), newBlob, newName.get(), &options,
                                    Payload::fileCallback, nullptr, Payload::hunkCallback,
                                    Payload::lineCallback, &payload));
}

// The option sets whose result the own line diff gives exactly as libgit2
// would; any other flag goes to libgit2.
std::optional<LineDiff::Options> ownLineDiffOptions(const git_diff_options& options) {
  if (options.version != GIT_DIFF_OPTIONS_VERSION) return std::nullopt;
  // The flags are compared as one whole value, so a single extra bit, such as one that ignores
  // whitespace, leads to the default case. Minimal without patience goes there too.
  switch (options.flags) {
    case GIT_DIFF_FORCE_TEXT:
      return LineDiff::Options{false, false};
    case GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE:
      return LineDiff::Options{true, false};
    case GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE | GIT_DIFF_MINIMAL:
      return LineDiff::Options{true, true};
    default:
      return std::nullopt;
  }
}

// libgit2 takes a content above this size for binary whatever the flags say.
constexpr size_t kLargestTextBytes = size_t(1024) * 1024 * 1023;
// Past this many bytes in all the blob ids are worked out beside the diff.
constexpr size_t kThreadedIdBytes = 256 * 1024;

// The text begins and ends with LF, which is where the marker's count of two lines comes from.
constexpr std::string_view kNoNewlineMarker = "\n\\ No newline at end of file\n";

// Collects the lines of one hunk with libgit2's numbering: a line counts its
// LF characters, and the marker after a last line without LF counts two.
class HunkLines {
 public:
  // The two numbers are those the next old and new line will get. The list and the encoding are
  // held by reference and must outlive this object.
  HunkLines(std::vector<Line>& lines, const Encoding& encoding, std::int64_t oldLine, std::int64_t newLine,
            bool withText)
      : m_lines(lines), m_encoding(encoding), m_oldLine(oldLine), m_newLine(newLine), m_withText(withText) {}

  // Appends one line and, if its record does not end in LF, the end-of-file marker after it. Such
  // a line counts zero LFs, so the marker gets the same number as the line it follows.
  void add(char origin, std::string_view record) {
    git_diff_line line{};
    line.origin = origin;
    line.content = record.data();
    line.content_len = record.size();
    line.num_lines = !record.empty() && record.back() == '\n' ? 1 : 0;
    // The text is dropped after num_lines has been read from the record, so numbers come out the
    // same with or without text.
    if (!m_withText) line.content_len = 0;
    number(line);
    m_lines.push_back(Line::fromLibGit(line, m_encoding));
    if (record.empty() || record.back() == '\n') return;
    git_diff_line marker{};
    // libgit2 names these origins by what happened to the newline: an added line without LF means
    // the newline was deleted, and a deleted line without LF means it was added. The names
    // therefore look crossed.
    marker.origin = origin == GIT_DIFF_LINE_ADDITION   ? GIT_DIFF_LINE_DEL_EOFNL
                    : origin == GIT_DIFF_LINE_DELETION ? GIT_DIFF_LINE_ADD_EOFNL
                                                       : GIT_DIFF_LINE_CONTEXT_EOFNL;
    marker.content = kNoNewlineMarker.data();
    marker.content_len = kNoNewlineMarker.size();
    marker.num_lines = 2;
    if (!m_withText) marker.content_len = 0;
    number(marker);
    m_lines.push_back(Line::fromLibGit(marker, m_encoding));
  }

 private:
  void number(git_diff_line& line) {
    const bool onOld = line.origin != GIT_DIFF_LINE_ADDITION && line.origin != GIT_DIFF_LINE_DEL_EOFNL;
    const bool onNew = line.origin != GIT_DIFF_LINE_DELETION && line.origin != GIT_DIFF_LINE_ADD_EOFNL;
    line.old_lineno = onOld ? int(m_oldLine) : -1;
    line.new_lineno = onNew ? int(m_newLine) : -1;
    if (onOld) m_oldLine += line.num_lines;
    if (onNew) m_newLine += line.num_lines;
  }

  std::vector<Line>& m_lines;
  const Encoding& m_encoding;
  std::int64_t m_oldLine;
  std::int64_t m_newLine;
  const bool m_withText;
};

// Changes that lie within twice the context plus the inter-hunk distance of
// each other share a hunk; each hunk has up to `context` lines around it.
std::vector<Hunk> hunksOf(const LineClasses& lines, const std::vector<LineDiff::Change>& changes,
                          std::int64_t context, std::int64_t interhunk, const Encoding& encoding,
                          bool withText) {
  // Positions in the changes are 0-based line indexes, and each range ends just before start plus
  // count. No changes give no hunks.
  std::vector<Hunk> hunks;
  using Side = LineClasses::Side;
  const std::int64_t oldCount = lines.lineCount(Side::old), newCount = lines.lineCount(Side::updated);
  // With context 3 and inter-hunk distance 0 this is 6: a change ending at old index 12 shares its
  // hunk with one starting at 18, but not with one starting at 19.
  const std::int64_t maxCommon = 2 * context + interhunk;
  for (size_t first = 0; first < changes.size();) {
    size_t last = first;
    // The gap is measured on the old side alone, which is enough because the lines between two
    // changes are common to both sides.
    while (last + 1 < changes.size() &&
           changes[last + 1].oldStart - (changes[last].oldStart + changes[last].oldCount) <= maxCommon)
      ++last;
    const LineDiff::Change& head = changes[first];
    const LineDiff::Change& tail = changes[last];
    // The clamp matters near the start of the file: a change at index 1 with context 3 starts its
    // hunk at 0, not -2.
    const std::int64_t s1 = std::max<std::int64_t>(head.oldStart - context, 0);
    const std::int64_t s2 = std::max<std::int64_t>(head.newStart - context, 0);
    const std::int64_t after = std::min(
        {context, oldCount - (tail.oldStart + tail.oldCount), newCount - (tail.newStart + tail.newCount)});
    const std::int64_t e1 = tail.oldStart + tail.oldCount + after;
    const std::int64_t e2 = tail.newStart + tail.newCount + after;
    // The reference holds until the next emplace_back, which comes on the next pass, when the
    // HunkLines writing into this hunk is already gone.
    Hunk& hunk = hunks.emplace_back();
    hunk.oldLines = e1 - s1;
    hunk.newLines = e2 - s2;
    hunk.oldStart = hunk.oldLines ? s1 + 1 : s1;
    hunk.newStart = hunk.newLines ? s2 + 1 : s2;

    // At most every line of both ranges and two end-of-file markers: a large
    // hunk then never holds twice its lines while its list grows.
    hunk.lines.reserve(size_t(hunk.oldLines + hunk.newLines) + 2);
    HunkLines out(hunk.lines, encoding, hunk.oldStart, hunk.newStart, withText);
    // Context text is read from the new side. The option sets that reach this code ignore no
    // differences between lines, so the old side's text is the same.
    for (std::int64_t line = s2; line < head.newStart; ++line)
      out.add(GIT_DIFF_LINE_CONTEXT, lines.line(Side::updated, line));
    for (size_t index = first; index <= last; ++index) {
      const LineDiff::Change& change = changes[index];
      if (index > first) {
        const LineDiff::Change& before = changes[index - 1];
        for (std::int64_t o = before.oldStart + before.oldCount, n = before.newStart + before.newCount;
             o < change.oldStart && n < change.newStart; ++o, ++n)
          out.add(GIT_DIFF_LINE_CONTEXT, lines.line(Side::updated, n));
      }
      // Within one change the old lines come before the new ones, the order of a unified diff.
      for (std::int64_t line = change.oldStart; line < change.oldStart + change.oldCount; ++line)
        out.add(GIT_DIFF_LINE_DELETION, lines.line(Side::old, line));
      for (std::int64_t line = change.newStart; line < change.newStart + change.newCount; ++line)
        out.add(GIT_DIFF_LINE_ADDITION, lines.line(Side::updated, line));
    }
    for (std::int64_t line = tail.newStart + tail.newCount; line < e2; ++line)
      out.add(GIT_DIFF_LINE_CONTEXT, lines.line(Side::updated, line));
    // The outer loop has no step of its own; this moves it past the whole group.
    first = last + 1;
  }
  return hunks;
}

// The file record libgit2 gives two buffers: paths defaulting to each other
// (then to "file"), blob mode, the blob ids when worked out, text forced.
git_diff_delta bufferDelta(const char* oldPath, const char* newPath, std::string_view oldText,
                           std::string_view newText, const std::optional<std::array<git_oid, 2>>& ids) {
  // The old path is settled first because the new one falls back to it: with neither given, both
  // become "file".
  if (!oldPath) oldPath = newPath ? newPath : "file";
  if (!newPath) newPath = oldPath;
  // The zeroed record leaves the ids zero when none are given. Both path pointers are borrowed, so
  // the names must outlive the record's use.
  git_diff_delta delta{};
  delta.status = GIT_DELTA_MODIFIED;
  delta.flags = GIT_DIFF_FLAG_NOT_BINARY;
  delta.nfiles = 2;
  const auto fill = [&ids](git_diff_file& file, const char* path, std::string_view text, size_t side) {
    file.path = path;
    file.size = git_object_size_t(text.size());
    file.flags = GIT_DIFF_FLAG_NOT_BINARY;
    if (ids) {
      file.id = (*ids)[side];
      file.flags |= GIT_DIFF_FLAG_VALID_ID;
    }
    file.mode = GIT_FILEMODE_BLOB;
    file.id_abbrev = GIT_OID_HEXSZ;
  };
  fill(delta.old_file, oldPath, oldText, 0);
  fill(delta.new_file, newPath, newText, 1);
  return delta;
}

// The id git gives the text as a blob.
git_oid blobId(std::string_view text) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  // Git hashes a header before the content: a text of 6 bytes is hashed as "blob 6", a NUL, then
  // the 6 bytes. The NUL is added as a char, since as a string literal it would add nothing.
  const QByteArray header = "blob " + QByteArray::number(qulonglong(text.size())) + '\0';
  hash.addData(header);
  hash.addData(QByteArrayView(text.data(), qsizetype(text.size())));
  git_oid id{};
  const QByteArrayView digest = hash.resultView();
  std::copy(digest.begin(), digest.end(), id.id);
  return id;
}

enum class FileIds { hashed, skipped };
enum class LineTexts { kept, dropped };

// The own line diff of two buffers in libgit2's form.
std::vector<Delta> ownPatchForBuffers(std::string_view oldText, std::string_view newText,
                                      const CPath& oldName, const CPath& newName,
                                      const git_diff_options& options, LineDiff::Options lineDiffOptions,
                                      const Encoding& encoding, FileIds fileIds, LineTexts lineTexts) {
  // The comparison is of bytes, so an absent content and an empty one are equal here and give no
  // delta.
  if (oldText == newText) return {};
  // The blob ids cost about as much as the diff itself: for large texts
  // each is hashed on a thread of its own beside it.
  std::optional<std::array<git_oid, 2>> ids;
  // The array has to exist before a thread starts, as each hasher writes straight into its own
  // element.
  if (fileIds == FileIds::hashed) ids.emplace();
  const std::array<std::string_view, 2> texts{oldText, newText};
  std::optional<LineClasses> lines;
  std::vector<LineDiff::Change> changes;
  {
    // Leaving this block joins both threads, even when the line diff throws. They are declared
    // after the ids and texts they refer to, so neither can be destroyed under a running hasher,
    // and the ids are complete before the file record reads them.
    std::array<std::jthread, 2> hashers;
    const bool threaded = oldText.size() + newText.size() > kThreadedIdBytes;
    for (size_t side = 0; ids && side < texts.size(); ++side) {
      const auto hash = [&ids, &texts, side] { (*ids)[side] = blobId(texts[side]); };
      // Without a thread to spare the id is worked out here.
      try {
        if (threaded) hashers[side] = std::jthread(hash);
      } catch (const std::system_error&) {
      }
      // Covers both a text too small for threads and a thread that could not be started: in either
      // case the slot holds no thread and the hash runs inline.
      if (!hashers[side].joinable()) hash();
    }
    lines.emplace(oldText, newText);
    changes = LineDiff::changes(*lines, lineDiffOptions);
  }
  std::vector<Hunk> hunks = hunksOf(*lines, changes, options.context_lines, options.interhunk_lines, encoding,
                                    lineTexts == LineTexts::kept);
  // Taken before the hunks are moved into the delta below, which would leave nothing to hash.
  QString digest = Hunk::hashText(hunks);
  std::vector<Delta> result;
  result.emplace_back(DeltaLite::fromLibGit(bufferDelta(oldName.get(), newName.get(), oldText, newText, ids)),
                      std::move(hunks), std::move(digest), false);
  return result;
}

// Chooses the engine for two buffers. The own diff needs a known option set and both contents
// within the size limit; otherwise libgit2 decides, and then the choices about ids and line texts
// have no effect.
std::vector<Delta> buffersPatch(const std::optional<QByteArray>& oldData,
                                const std::optional<QByteArray>& newData,
                                const std::optional<QString>& oldPath, const std::optional<QString>& newPath,
                                const git_diff_options& options, const Encoding& encoding, FileIds fileIds,
                                LineTexts lineTexts = LineTexts::kept) {
  const LibGitScope library;
  if (const auto own = ownLineDiffOptions(options);
      own && lengthOf(oldData) <= kLargestTextBytes && lengthOf(newData) <= kLargestTextBytes) {
    const CPath oldName(oldPath), newName(newPath);
    return ownPatchForBuffers({bytesOf(oldData), lengthOf(oldData)}, {bytesOf(newData), lengthOf(newData)},
                              oldName, newName, options, *own, encoding, fileIds, lineTexts);
  }
  return PatchGenerator::libGitPatchForBuffers(oldData, newData, oldPath, newPath, options, encoding);
}

}  // namespace

std::vector<Delta> PatchGenerator::patchForBuffers(const std::optional<QByteArray>& oldData,
                                                   const std::optional<QByteArray>& newData,
                                                   const std::optional<QString>& oldPath,
                                                   const std::optional<QString>& newPath,
                                                   const git_diff_options& options,
                                                   const Encoding& encoding) {
  return buffersPatch(oldData, newData, oldPath, newPath, options, encoding, FileIds::hashed);
}

std::vector<Delta> PatchGenerator::patchForBuffersWithoutIds(const std::optional<QByteArray>& oldData,
                                                             const std::optional<QByteArray>& newData,
                                                             const std::optional<QString>& oldPath,
                                                             const std::optional<QString>& newPath,
                                                             const git_diff_options& options,
                                                             const Encoding& encoding) {
  return buffersPatch(oldData, newData, oldPath, newPath, options, encoding, FileIds::skipped);
}

std::vector<Delta> PatchGenerator::lineNumbersForBuffers(const std::optional<QByteArray>& oldData,
                                                         const std::optional<QByteArray>& newData,
                                                         const std::optional<QString>& oldPath,
                                                         const std::optional<QString>& newPath,
                                                         const git_diff_options& options,
                                                         const Encoding& encoding) {
  return buffersPatch(oldData, newData, oldPath, newPath, options, encoding, FileIds::skipped,
                      LineTexts::dropped);
}

// Also the fallback of buffersPatch, so it must call libgit2 directly and never go back through
// that function.
std::vector<Delta> PatchGenerator::libGitPatchForBuffers(const std::optional<QByteArray>& oldData,
                                                         const std::optional<QByteArray>& newData,
                                                         const std::optional<QString>& oldPath,
                                                         const std::optional<QString>& newPath,
                                                         const git_diff_options& options,
                                                         const Encoding& encoding) {
  const LibGitScope library;
  auto payload = makePayload(encoding);
  diffBuffers(oldData, newData, oldPath, newPath, options, payload);
  return payload->finishedDeltas();
}

std::vector<Delta> PatchGenerator::patchForBlobAndBuffer(const std::optional<Blob>& oldBlob,
                                                         const std::optional<QByteArray>& newData,
                                                         const std::optional<QString>& oldPath,
                                                         const std::optional<QString>& newPath,
                                                         const git_diff_options& options,
                                                         const Encoding& encoding) {
  // Made before the blob is checked, so that without one the untouched payload supplies the empty
  // result.
  auto payload = makePayload(encoding);
  if (oldBlob) {
    oldBlob->repository()->withLock([&] {
      diffBlobToBuffer(oldBlob->libgitObject().object(), newData, oldPath, newPath, options, payload);
    });
  }
  return payload->finishedDeltas();
}

std::vector<Delta> PatchGenerator::patchForBlobs(const std::optional<Blob>& oldBlob,
                                                 const std::optional<Blob>& newBlob,
                                                 const std::optional<QString>& oldPath,
                                                 const std::optional<QString>& newPath,
                                                 const git_diff_options& options, const Encoding& encoding) {
  // A repository handle serves one thread at a time, so a caller sharing the blobs' repository
  // between threads has to hold its lock around this call.
  auto payload = makePayload(encoding);
  diffBlobs(oldBlob ? oldBlob->libgitObject().object() : nullptr,
            newBlob ? newBlob->libgitObject().object() : nullptr, oldPath, newPath, options, payload);
  return payload->finishedDeltas();
}

}  // namespace vantry
