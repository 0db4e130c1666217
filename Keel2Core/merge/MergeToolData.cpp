#include "Keel2Core/merge/MergeToolData.h"

#include "GitCore/git/Blob.h"
#include "GitCore/git/EncodingDetectable.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/WorkTreeAttributes.h"
#include "Keel2Core/compare/EngineCancellation.h"
#include "Keel2Core/compare/LibGitSetUp.h"
#include "Keel2Core/merge/ConflictMarkerScan.h"
#include "Keel2Core/merge/MergeLineDelta.h"
#include "Utilities/TextEncoding.h"
#include "platform/CancellationToken.h"

#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>

#include <git2.h>

namespace vantry {

namespace {

constexpr const char* kEngine = "three-way merge";

QString placeholderPath() { return QString::fromLatin1(kPlaceholderMergePath); }

// The UTF-8 length of `text`, and whether it holds a surrogate code unit:
// one byte below U+0080, two below U+0800 and for each half of a pair,
// three otherwise. Fixed stretches are summed in counters as wide as a code
// unit, so that the compiler takes many units at a time.
struct Utf8Length {
  qsizetype bytes = 0;
  bool hasSurrogates = false;
};

Utf8Length utf8Length(QStringView text) {
  constexpr qsizetype kStretch = 256;
  const char16_t* units = text.utf16();
  const qsizetype size = text.size();
  Utf8Length length{size, false};
  for (qsizetype from = 0; from < size; from += kStretch) {
    const qsizetype to = std::min(size, from + kStretch);
    std::uint16_t extra = 0;
    std::uint16_t surrogates = 0;
    for (qsizetype index = from; index < to; ++index) {
      const char16_t unit = units[index];
      const std::uint16_t surrogate = std::uint16_t((unit & 0xF800) == 0xD800);
      extra += std::uint16_t(std::uint16_t(unit >= 0x80) + std::uint16_t(unit >= 0x800) - surrogate);
      surrogates += surrogate;
    }
    length.bytes += extra;
    length.hasSurrogates = length.hasSurrogates || surrogates != 0;
  }
  return length;
}

// A lone surrogate has no UTF-8 form; converting it would change the text.
// The three sides are held through both line diffs, so the bytes are
// written into a buffer of their exact size rather than into room for three
// a character that is given back afterwards.
std::optional<QByteArray> utf8Bytes(const QString& text) {
  const Utf8Length length = utf8Length(text);
  if (length.hasSurrogates && !text.isValidUtf16()) return std::nullopt;
  QByteArray bytes(length.bytes, Qt::Uninitialized);
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  const char* end = encoder.appendToBuffer(bytes.data(), text);
  Q_ASSERT(end == bytes.constData() + bytes.size());
  Q_UNUSED(end);
  return bytes;
}

std::optional<QString> utf8Text(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// The merge text of one side: no byte-order mark, LF line ends.
QString sideText(const QByteArray& utf8) { return replacingCRLF(dropBOM(QString::fromUtf8(utf8))); }

std::optional<Blob> entryBlob(const Repository& repository, const std::optional<IndexEntry>& entry) {
  if (!entry) return std::nullopt;
  try {
    return repository.blob(*entry);
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

git_merge_file_input mergeInput(const QByteArray& bytes) {
  git_merge_file_input input;
  git_merge_file_input_init(&input, GIT_MERGE_FILE_INPUT_VERSION);
  input.ptr = bytes.constData();
  input.size = size_t(bytes.size());
  return input;
}

// An empty text is cut as one empty line without a line end.
bool endsItsLastLine(const QString& text) { return text.endsWith(QLatin1Char('\n')); }

// The middle text with its last line ended like every other line, so that
// its segments line up with those of the sides, which are cut that way; an
// empty text is one empty line. A final CR LF already ends the last line;
// another LF would add a blank line.
QString endedText(const QString& text) {
  return text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n');
}

// git's file merge of the UTF-8 stages, its markers as long as the ones the
// middle text is parsed with.
std::optional<QByteArray> mergedBytes(const QByteArray& ancestor, const QByteArray& ours,
                                      const QByteArray& theirs, const ConflictMarkers& markers,
                                      const QString& path) {
  if (platform::CancellationToken::isCurrentCancelled()) return std::nullopt;
  keepLibGitSetUp();
  const git_merge_file_input ancestorInput = mergeInput(ancestor);
  const git_merge_file_input oursInput = mergeInput(ours);
  const git_merge_file_input theirsInput = mergeInput(theirs);
  git_merge_file_options options;
  git_merge_file_options_init(&options, GIT_MERGE_FILE_OPTIONS_VERSION);
  options.marker_size = unsigned(markers.start.size());
  // Without labels the markers would name a file of libgit2's own.
  const QByteArray label = path.toUtf8();
  if (path != placeholderPath()) {
    options.ancestor_label = label.constData();
    options.our_label = label.constData();
    options.their_label = label.constData();
  }
  git_merge_file_result result{};
  git_merge_file(&result, &ancestorInput, &oursInput, &theirsInput, &options);
  std::optional<QByteArray> bytes;
  if (result.ptr && result.len > 0) bytes = QByteArray(result.ptr, qsizetype(result.len));
  git_merge_file_result_free(&result);
  if (platform::CancellationToken::isCurrentCancelled()) return std::nullopt;
  return bytes;
}

// What a merge input takes from its repository: read while the line deltas
// are computed.
struct MergeSettings {
  ConflictMarkers conflictMarkers;
  Encoding outputEncoding;
};

// The input without its deltas; a marker found in a side is noted but not
// yet warned of.
MergeToolData assembleMergeToolData(const QString& left, const QString& middle, const QString& right,
                                    const MergeSettings& settings) {
  MergeToolData data;
  data.conflictMarkers = settings.conflictMarkers;
  data.leftContents = replacingCRLF(dropBOM(left));
  data.middleContents = replacingCRLF(dropBOM(middle));
  data.rightContents = replacingCRLF(dropBOM(right));
  data.hasPrexistingConflictMarkers =
      holdsConflictMarkers(data.leftContents, data.rightContents, settings.conflictMarkers);
  data.outputEncoding = settings.outputEncoding;
  return data;
}

std::optional<MergeToolData> buildFromBytes(const QString& left, const QString& middle, const QString& right,
                                            const QByteArray& leftData, const QByteArray& middleData,
                                            const QByteArray& rightData, const QString& path,
                                            const std::function<MergeSettings()>& settings) {
  if (stopsOnCancellation(kEngine, "the line deltas")) return std::nullopt;
  const QString endedMiddle = endedText(middle);
  MergeToolData data;
  auto [middleFromLeft, middleFromRight] = mergeLineDeltas(leftData, middleData, rightData, path, [&] {
    data = assembleMergeToolData(left, endedMiddle, right, settings());
    data.middleEndsWithNewline = endsItsLastLine(middle);
  });
  if (!middleFromLeft) return std::nullopt;
  if (data.hasPrexistingConflictMarkers) warnOfConflictMarkers();
  data.middleFromLeft = std::move(middleFromLeft);
  data.middleFromRight = std::move(middleFromRight);
  return data;
}

struct TextBytes {
  QByteArray left;
  QByteArray middle;
  QByteArray right;
};

std::optional<TextBytes> textBytes(const QString& left, const QString& middle, const QString& right) {
  if (stopsOnCancellation(kEngine, "the decode")) return std::nullopt;
  std::optional<QByteArray> leftData = utf8Bytes(left);
  if (!leftData) return std::nullopt;
  if (stopsOnCancellation(kEngine, "the decode")) return std::nullopt;
  std::optional<QByteArray> middleData = utf8Bytes(middle);
  if (!middleData) return std::nullopt;
  if (stopsOnCancellation(kEngine, "the decode")) return std::nullopt;
  std::optional<QByteArray> rightData = utf8Bytes(right);
  if (!rightData) return std::nullopt;
  return TextBytes{std::move(*leftData), std::move(*middleData), std::move(*rightData)};
}

// The merge of three stages as git merges a conflicted path.
std::optional<MergeToolData> fromStages(const QByteArray& ancestorData, const QByteArray& leftData,
                                        const QByteArray& rightData, const ConflictMarkers& markers,
                                        const QString& path,
                                        const std::function<Encoding()>& outputEncoding) {
  const QString left = sideText(leftData);
  const QString right = sideText(rightData);
  const bool hasPrexistingConflictMarkers = scanForConflictMarkers(left, right, markers);

  const std::optional<QByteArray> merged = mergedBytes(ancestorData, leftData, rightData, markers, path);
  if (!merged) return std::nullopt;
  const std::optional<QString> middle = utf8Text(*merged);
  if (!middle) return std::nullopt;

  if (stopsOnCancellation(kEngine, "the line deltas")) return std::nullopt;
  MergeToolData data;
  data.conflictMarkers = markers;
  data.hasPrexistingConflictMarkers = hasPrexistingConflictMarkers;
  data.leftContents = left;
  data.rightContents = right;
  auto [middleFromLeft, middleFromRight] = mergeLineDeltas(leftData, *merged, rightData, path, [&] {
    data.outputEncoding = outputEncoding();
    data.middleContents = replacingCRLF(dropBOM(endedText(*middle)));
    data.middleEndsWithNewline = endsItsLastLine(*middle);
  });
  if (!middleFromLeft || !middleFromRight) return std::nullopt;
  data.middleFromLeft = std::move(middleFromLeft);
  data.middleFromRight = std::move(middleFromRight);
  return data;
}

bool isLink(const std::optional<IndexEntry>& entry) {
  return entry && entry->gitIndexEntry().mode == GIT_FILEMODE_LINK;
}

std::optional<MergeToolData> makeFromEntries(const ConflictEntries& entries, const Repository& repository,
                                             const QString& path) {
  const ConflictMarkers markers = conflictMarkers(repository, path);
  const std::optional<Blob> leftBlob = entryBlob(repository, entries.ours);
  const std::optional<Blob> rightBlob = entryBlob(repository, entries.theirs);
  const std::optional<Blob> ancestorBlob = entryBlob(repository, entries.ancestor);
  // A side that does not convert to UTF-8 gives no merge rather than an
  // empty pane whose save would drop that side's text.
  const auto bytesOf = [](const std::optional<Blob>& blob) -> std::optional<QByteArray> {
    if (!blob) return QByteArray();
    return blob->utf8Data();
  };
  const std::optional<QByteArray> leftData = bytesOf(leftBlob);
  const std::optional<QByteArray> rightData = bytesOf(rightBlob);
  const std::optional<QByteArray> ancestorData = bytesOf(ancestorBlob);
  if (!leftData || !rightData || !ancestorData) return std::nullopt;
  const std::optional<QString> attributeEncoding =
      WorkTreeAttributes::attribute(repository, QStringLiteral("working-tree-encoding"), path);
  const auto sideFile = [&](const std::optional<IndexEntry>& entry, const std::optional<Blob>& blob,
                            const QByteArray& utf8) -> std::optional<MergeSideFile> {
    if (!entry || !blob) return std::nullopt;
    MergeSideFile file;
    file.setText(sideText(utf8));
    file.isLink = isLink(entry);
    if (file.isLink) {
      file.setCheckedOut(blob->withLock([&] {
        QByteArray target = blob->unlockedData();
        target.detach();  // libgit2's buffer lives only as long as the blob
        return target;
      }));
    } else if (attributeEncoding) {
      file.encoding = Encoding::attribute(*attributeEncoding);
    } else {
      file.encoding = blob->encoding();
      try {
        file.setCheckedOut(blob->checkedOutData(path));
      } catch (const LibGitError&) {
        // Written from its text in its encoding instead.
      }
    }
    return file;
  };
  // Ours and theirs as files (git's checkout of each, compressed) are made
  // on the pool while the merge runs, off the way to the window.
  std::exception_ptr sidesFailure;
  QFuture<SideArray<std::optional<MergeSideFile>>> sideFiles = QtConcurrent::run([&] {
    SideArray<std::optional<MergeSideFile>> files;
    try {
      files[Side::left] = sideFile(entries.ours, leftBlob, *leftData);
      files[Side::right] = sideFile(entries.theirs, rightBlob, *rightData);
    } catch (...) {
      sidesFailure = std::current_exception();
    }
    return files;
  });
  // It reads this call's locals: every way out waits for it.
  const auto waited = qScopeGuard([&] { sideFiles.waitForFinished(); });
  std::optional<MergeToolData> data = fromStages(*ancestorData, *leftData, *rightData, markers, path, [&] {
    // A link's blob is the path text git writes back as it is; the work
    // tree's file, which the detection would read, is where the link leads.
    if (isLink(entries.ancestor) || isLink(entries.ours) || isLink(entries.theirs)) return Encoding::utf8();
    QList<std::shared_ptr<const EncodingDetectable>> sources;
    for (const std::optional<Blob>* blob : {&leftBlob, &rightBlob}) {
      sources.append(*blob ? std::make_shared<const EncodingDetectableValue<Blob>>(**blob) : nullptr);
    }
    return WorkTreeAttributes::textEncoding(repository, path, sources);
  });
  if (!data) return std::nullopt;
  data->sideFiles.sides = sideFiles.result();
  if (sidesFailure) std::rethrow_exception(sidesFailure);
  if (data->sideFiles.isLink())
    data->sideFiles.base = sideFile(entries.ancestor, ancestorBlob, *ancestorData);
  return data;
}

}  // namespace

std::optional<MergeToolData> buildMergeToolDataFromStages(const QByteArray& ancestor, const QByteArray& ours,
                                                          const QByteArray& theirs,
                                                          const ConflictMarkers& conflictMarkers,
                                                          const Encoding& outputEncoding) {
  return fromStages(ancestor, ours, theirs, conflictMarkers, placeholderPath(),
                    [&] { return outputEncoding; });
}

QString replacingCRLF(const QString& text) {
  // Most texts hold no CR at all; a shared copy then costs nothing.
  if (!text.contains(QLatin1Char('\r'))) return text;
  QString result = text;
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

std::optional<MergeToolData> makeMergeToolData(const QString& path,
                                               const std::shared_ptr<Repository>& repository) {
  if (!repository) return std::nullopt;
  try {
    const std::optional<Index> index = repository->index();
    if (!index) return std::nullopt;
    // The repository keeps one index object; the stages on disk may be newer.
    index->read(false);
    const std::optional<ConflictEntries> entries = index->conflictEntries(path);
    if (!entries || (!entries->ancestor && !entries->ours && !entries->theirs)) return std::nullopt;
    return makeFromEntries(*entries, *repository, path);
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

std::optional<MergeToolData> buildMergeToolData(const QString& left, const QString& middle,
                                                const QString& right, const ConflictMarkers& conflictMarkers,
                                                const std::optional<QString>& path,
                                                const Encoding& outputEncoding) {
  const std::optional<TextBytes> bytes = textBytes(left, middle, right);
  if (!bytes) return std::nullopt;
  return buildFromBytes(left, middle, right, bytes->left, bytes->middle, bytes->right,
                        path.value_or(placeholderPath()), [&] {
                          return MergeSettings{conflictMarkers, outputEncoding};
                        });
}

QFuture<std::optional<MergeToolData>> makeMergeToolData(const QString& left, const QString& middle,
                                                        const QString& right,
                                                        const ConflictMarkers& conflictMarkers,
                                                        const std::optional<QString>& path,
                                                        const Encoding& outputEncoding) {
  return QtConcurrent::run([=, token = platform::CancellationToken::current()] {
    const InheritedCancellation cancellation(token);
    return buildMergeToolData(left, middle, right, conflictMarkers, path, outputEncoding);
  });
}

std::optional<MergeToolData> buildMergeToolData(const QString& left, const QString& middle,
                                                const QString& right,
                                                const std::shared_ptr<Repository>& repository,
                                                const std::optional<QString>& relativePath) {
  const std::optional<TextBytes> bytes = textBytes(left, middle, right);
  if (!bytes) return std::nullopt;
  const QString path = relativePath.value_or(placeholderPath());
  return buildFromBytes(left, middle, right, bytes->left, bytes->middle, bytes->right, path, [&] {
    return MergeSettings{repository ? conflictMarkers(*repository, path) : ConflictMarkers::defaultMarkers(),
                         repository && relativePath
                             ? WorkTreeAttributes::textEncoding(*repository, *relativePath)
                             : Encoding::utf8()};
  });
}

QFuture<std::optional<MergeToolData>> makeMergeToolData(const QString& left, const QString& middle,
                                                        const QString& right,
                                                        const std::shared_ptr<Repository>& repository,
                                                        const std::optional<QString>& relativePath) {
  return QtConcurrent::run([=, token = platform::CancellationToken::current()] {
    const InheritedCancellation cancellation(token);
    return buildMergeToolData(left, middle, right, repository, relativePath);
  });
}

}  // namespace vantry
