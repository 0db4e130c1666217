// Detection and decoding of bytes of any kind, and the promise a read
// makes: a text whose encoding says it round-trips writes back the very
// bytes it was read from.
#include "Utilities/TextEncoding.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Charsets named from outside the bytes, as an attribute names them: the
// stateful, the order-less and the multi-byte ones are where marks and
// shift sequences go wrong.
const char* const kAttributeNames[] = {
    "UTF-8",    "UTF-16",      "UTF-16LE", "UTF-16BE", "UTF-32",      "UTF-32LE",     "UTF-32BE",
    "utf-16le", "SHIFT_JIS",   "CP932",    "EUC-JP",   "ISO-2022-JP", "GB18030",      "BIG5",
    "UHC",      "ISO-2022-KR", "UTF-7",    "KOI8-R",   "ISO-8859-1",  "WINDOWS-1252", "MAC-CENTRALEUROPE",
    "TIS-620",
};

void requireWritesBack(const vantry::DecodedText& read, const QByteArray& bytes) {
  if (!read.encoding.roundTrips()) return;
  const std::optional<QByteArray> written = vantry::data(read.text, read.encoding);
  if (!written || *written != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

  const vantry::Encoding detected = vantry::encoding(bytes);
  if (const auto read = vantry::decodedText(bytes)) {
    // The one-pass read and the detection agree on the encoding.
    if (!(read->encoding == detected) || read->encoding.roundTrips() != detected.roundTrips()) std::abort();
    requireWritesBack(*read, bytes);
  }
  (void)vantry::detectEncodingAndConvertToUTF8(bytes);
  (void)vantry::string(bytes);
  (void)vantry::dropBOM(vantry::string(bytes).value_or(QString()));

  if (size > 0) {
    // The first byte picks a charset for the rest, as an attribute would.
    const QByteArray rest = bytes.mid(1);
    const auto name = QString::fromLatin1(kAttributeNames[data[0] % std::size(kAttributeNames)]);
    const vantry::Encoding attribute = vantry::Encoding::attribute(name);
    if (const auto read = vantry::decodedText(rest, attribute)) {
      requireWritesBack(*read, rest);
      if (vantry::string(rest, attribute) != read->text) std::abort();
    }
    (void)vantry::convertedToUTF8(rest, attribute);
  }
  return 0;
}
