#pragma once

#include "Keel2Kit/documents/MergedResultEncoder.h"
#include "app/shelf/ComparisonSideText.h"
#include "app/shelf/ShelfEntry.h"
#include "platform/ui/document/DocumentError.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <variant>

namespace vantry::app {

// A two-file merge that cannot start: the message says so, the reason names
// the side and why it gave no text.
class FileMergeError : public platform::ui::DocumentError {
 public:
  using DocumentError::DocumentError;
};

// What a two-file merge starts from: side A's text (left), side B's text
// (right, and the first version of the merged text), and how the merged
// file is written: in side B's encoding and line endings, or UTF-8 when B
// is a clipping. Side A never decides how the result is written.
struct FileMergeInput {
  QString left;
  QString right;
  MergedResultFormat format;
  // What the file the merge stands for (B's, A's when B is a clipping) held
  // when it was read; none when both sides are clippings.
  std::optional<QByteArray> referenceBytes;

  // Reads both sides now: a clipping's text, or the file (a regular file
  // within the reader's bound only, so that a pipe or a device never holds
  // the caller) read whole and decoded in its detected encoding. Throws
  // FileMergeError for a side that cannot be read or decoded, rather than
  // merge it as an empty text whose save would write over a file. A file
  // of bytes that are no text, as a comparison decides (looksBinary), gives
  // that side, A's first, and nothing to merge. Any thread.
  static std::variant<FileMergeInput, BinarySide> read(const ShelfEntry& aEntry, const ShelfEntry& bEntry);
};

// What reading a merge's sides gave: its input, a side that is no text (the
// pair is shown as binary), or why the merge cannot start.
using FileMergeRead = std::variant<FileMergeInput, BinarySide, FileMergeError>;

}  // namespace vantry::app
