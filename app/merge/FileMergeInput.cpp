#include "app/merge/FileMergeInput.h"

#include "Utilities/TextEncoding.h"
#include "app/shelf/ComparisonSideText.h"
#include "platform/RegularFileReader.h"
#include "platform/ui/Localized.h"

namespace vantry::app {

namespace {

using platform::ui::L;

// One side's text and the encoding it was decoded from, from one read of
// the file, so that text and encoding always belong together; `bytes`
// gets what the file held.
DecodedText decodedSide(const ShelfEntry& entry, const QString& sideName, std::optional<QByteArray>& bytes) {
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
  bytes = std::get<QByteArray>(read);
  std::optional<DecodedText> decoded = decodedText(*bytes);
  if (!decoded)
    throw refused(L("comparison.side.undecodable", "Its bytes cannot be read as text in any encoding."));
  return std::move(*decoded);
}

}  // namespace

FileMergeInput FileMergeInput::read(const ShelfEntry& aEntry, const ShelfEntry& bEntry) {
  FileMergeInput input;
  std::optional<QByteArray> aBytes;
  std::optional<QByteArray> bBytes;
  input.left = decodedSide(aEntry, L("merge.two-file.side-a", "Side A"), aBytes).text;
  DecodedText right = decodedSide(bEntry, L("merge.two-file.side-b", "Side B"), bBytes);
  input.right = std::move(right.text);
  input.format = MergedResultFormat::of(input.right, right.encoding);
  input.referenceBytes = bBytes ? std::move(bBytes) : std::move(aBytes);
  return input;
}

}  // namespace vantry::app
