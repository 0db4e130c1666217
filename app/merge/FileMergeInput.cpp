#include "app/merge/FileMergeInput.h"

#include "Utilities/TextEncoding.h"
#include "app/shelf/ComparisonSideText.h"
#include "platform/RegularFileReader.h"
#include "platform/ui/Localized.h"

#include <QtConcurrent/QtConcurrentRun>

namespace vantry::app {

namespace {

using platform::ui::L;

// One side's text and the encoding it was decoded from, from one read of
// the file, so that text and encoding always belong together.
DecodedText decodedSide(const ShelfEntry& entry, const QString& sideName) {
  if (const std::optional<QString> clipping = entry.text()) return {*clipping, Encoding::utf8()};
  const auto refused = [&](const QString& why) {
    return FileMergeError(L("merge.two-file.refused", "The merge cannot start."),
                          L("merge.two-file.side-failure", "%1, \u201C%2\u201D: %3")
                              .arg(sideName, entry.url()->fileName(), why));
  };
  const platform::RegularFileReader::Result read =
      platform::RegularFileReader::read(entry.url()->toLocalFile());
  if (const auto* failure = std::get_if<platform::RegularFileReadFailure>(&read))
    throw refused(readFailureReason(*failure));
  std::optional<DecodedText> decoded = decodedText(std::get<QByteArray>(read));
  if (!decoded)
    throw refused(L("comparison.side.undecodable", "Its bytes cannot be read as text in any encoding."));
  return std::move(*decoded);
}

}  // namespace

FileMergeInput FileMergeInput::read(const ShelfEntry& aEntry, const ShelfEntry& bEntry) {
  FileMergeInput input;
  input.left = decodedSide(aEntry, L("merge.two-file.side-a", "Side A")).text;
  DecodedText right = decodedSide(bEntry, L("merge.two-file.side-b", "Side B"));
  input.right = std::move(right.text);
  input.format = MergedResultFormat::of(input.right, right.encoding);
  return input;
}

QFuture<FileMergeRead> readFileMergeInput(const ShelfEntry& aEntry, const ShelfEntry& bEntry) {
  return QtConcurrent::run([aEntry, bEntry]() -> FileMergeRead {
    try {
      return FileMergeInput::read(aEntry, bEntry);
    } catch (const FileMergeError& error) {
      return error;
    }
  });
}

}  // namespace vantry::app
