/*
 * Turns one side of a comparison into text, or into the reason there is none. `readSideText`
 * returns at the first case that applies: no entry, a clipping, a failed read, binary bytes, plain
 * ASCII, then decoded text. `readFailureReason` words the failed reads.
 */
#include "app/shelf/ComparisonSideText.h"

#include "Keel2Core/compare/ComparisonInput.h"
#include "Utilities/TextEncoding.h"
#include "platform/ui/Localized.h"

namespace vantry::app {

using platform::ui::L;

QString readFailureReason(const platform::RegularFileReadFailure& failure) {
  using Kind = platform::RegularFileReadFailure::Kind;
  switch (failure.kind) {
    case Kind::isFolder:
      return L("comparison.side.folder", "It is a folder, not a file.");
    case Kind::isLink:  // links are followed
    case Kind::notRegularFile:
      return L("comparison.side.not-regular", "It is not a regular file (a pipe, a socket or a device).");
    case Kind::tooLarge:
      return L("comparison.side.too-large", "It is larger than %1 MB.")
          .arg(platform::RegularFileReader::kMaximumSize / (1024 * 1024));
    // These two leave the switch for the shared return below, which adds the system's own message.
    case Kind::cannotOpen:
    case Kind::readFailed:
      break;
  }
  return L("comparison.side.unreadable", "It cannot be read: %1").arg(failure.systemMessage());
}

SideText readSideText(const std::optional<ShelfEntry>& entry) {
  // A missing entry is kept distinct from an empty text, which is a valid side to compare.
  if (!entry) return std::monostate{};
  if (const std::optional<QString> clipping = entry->text()) return *clipping;
  // An entry without text is taken to have a URL: it is dereferenced unchecked.
  const QString name = entry->url()->fileName();
  const platform::RegularFileReader::Result read =
      platform::RegularFileReader::read(entry->url()->toLocalFile());
  if (const auto* failure = std::get_if<platform::RegularFileReadFailure>(&read))
    return SideReadFailure{name, readFailureReason(*failure)};
  const QByteArray& bytes = std::get<QByteArray>(read);
  // Tested before decoding, because some encodings accept almost any bytes and would yield
  // meaningless text.
  if (looksBinary(bytes)) return BinarySide{name};
  // Such bytes are the same text whatever the detection names: they are
  // read without a pass to detect and one to decode.
  if (isPlainAscii(bytes, false)) return QString::fromLatin1(bytes);
  const std::optional<QString> text = string(bytes, encoding(bytes));
  if (!text)
    return SideReadFailure{
        name, L("comparison.side.undecodable", "Its bytes cannot be read as text in any encoding.")};
  return *text;
}

}  // namespace vantry::app
