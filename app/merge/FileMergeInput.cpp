/*
 * Turns two entries into a merge's input: file sides are read whole, checked for binary content,
 * then decoded. A side that cannot be read or decoded throws an error naming it, while binary
 * content is an ordinary result.
 */
#include "app/merge/FileMergeInput.h"

#include "Keel2Core/compare/ComparisonInput.h"
#include "Utilities/TextEncoding.h"
#include "platform/RegularFileReader.h"
#include "platform/ui/Localized.h"

namespace vantry::app {

namespace {

using platform::ui::L;

// Needs an entry with a URL; both callers have ruled out clippings before they get here.
FileMergeError refused(const ShelfEntry& entry, const QString& sideName, const QString& why) {
  return FileMergeError(
      L("merge.two-file.refused", "The merge cannot start."),
      L("merge.two-file.side-failure", "%1, \u201C%2\u201D: %3").arg(sideName, entry.url()->fileName(), why));
}

// What a file side holds, read whole; none for a clipping.
std::optional<QByteArray> sideBytes(const ShelfEntry& entry, const QString& sideName) {
  if (entry.text()) return std::nullopt;
  platform::RegularFileReader::Result read = platform::RegularFileReader::read(entry.url()->toLocalFile());
  if (const auto* failure = std::get_if<platform::RegularFileReadFailure>(&read))
    throw refused(entry, sideName, readFailureReason(*failure));
  return std::move(std::get<QByteArray>(read));
}

// One side's text and the encoding it was decoded from, both from the one
// read of the file (`bytes`), so that text and encoding always belong
// together.
DecodedText decodedSide(const ShelfEntry& entry, const QString& sideName,
                        const std::optional<QByteArray>& bytes) {
  // No bytes means a clipping, so its text is there; as side B it makes the merge's encoding
  // UTF-8.
  if (!bytes) return {*entry.text(), Encoding::utf8()};
  std::optional<DecodedText> decoded = decodedText(*bytes);
  if (!decoded)
    throw refused(entry, sideName,
                  L("comparison.side.undecodable", "Its bytes cannot be read as text in any encoding."));
  return std::move(*decoded);
}

}  // namespace

std::variant<FileMergeInput, BinarySide> FileMergeInput::read(const ShelfEntry& aEntry,
                                                              const ShelfEntry& bEntry) {
  const QString aName = L("merge.two-file.side-a", "Side A");
  const QString bName = L("merge.two-file.side-b", "Side B");
  std::optional<QByteArray> aBytes = sideBytes(aEntry, aName);
  std::optional<QByteArray> bBytes = sideBytes(bEntry, bName);
  // Both sides are read by now, so an unreadable B throws even when A is binary. When both are
  // binary, A is named.
  if (aBytes && looksBinary(*aBytes)) return BinarySide{aEntry.url()->fileName()};
  if (bBytes && looksBinary(*bBytes)) return BinarySide{bEntry.url()->fileName()};
  FileMergeInput input;
  input.left = decodedSide(aEntry, aName, aBytes).text;
  DecodedText right = decodedSide(bEntry, bName, bBytes);
  input.right = std::move(right.text);
  // Only B's encoding reaches the format; A's was dropped with its decoded result.
  input.format = MergedResultFormat::of(input.right, right.encoding);
  // Comes after decoding, since the move empties the source. With two clippings it stays unset.
  input.referenceBytes = bBytes ? std::move(bBytes) : std::move(aBytes);
  return input;
}

}  // namespace vantry::app
