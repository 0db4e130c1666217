#pragma once

#include "Utilities/Encoding.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantry {

// Text inside the system is UTF-8; these find the encoding of bytes and
// convert between it and UTF-8. Every operation is synchronous, keeps no
// state between calls and may run on any thread. The iconv conversions give
// no result when the calling task (platform::CancellationToken::current())
// is cancelled.

// The detected encoding of `bytes`: byte-order mark, then strict UTF-8, then
// charset detection, each answer confirmed by decoding all of the bytes.
// Never fails; bytes nothing names give unknown, never utf8. The result
// carries the bytes' mark and whether their text encodes back to them.
Encoding encoding(const QByteArray& bytes);

// A text read from bytes, and the encoding to write it back in: the mark
// the bytes had (the text holds none of it) and whether encoding the text
// gives the very bytes again (Encoding::roundTrips). A save of a text whose
// encoding does not round-trip asks the user before writing.
struct DecodedText {
  QString text;
  Encoding encoding;
};

// `bytes` detected and decoded in one pass over them. Bytes that no
// encoding can be found for read as Encoding::unknown, which keeps every
// byte. No result only when a UTF-16 or UTF-32 mark is followed by bytes
// that do not decode in its encoding.
std::optional<DecodedText> decodedText(const QByteArray& bytes);

// `bytes` decoded in the given encoding, with what they say about writing
// the text back. No result when a byte sequence is invalid or cut off.
std::optional<DecodedText> decodedText(const QByteArray& bytes, const Encoding& encoding);

// `bytes` in UTF-8 after detecting their encoding.
std::optional<QByteArray> detectEncodingAndConvertToUTF8(const QByteArray& bytes);

// `bytes`, written in `from`, as UTF-8 bytes; a leading mark is converted
// like any character. No result when a byte sequence is invalid or cut off.
std::optional<QByteArray> convertedToUTF8(const QByteArray& bytes, const Encoding& from);

// `bytes`, written in the given encoding, as text without the byte-order
// mark they begin with (a U+FEFF after it is text). No result when a byte
// sequence is invalid or cut off; a buffer that is only a mark is the
// empty text.
std::optional<QString> string(const QByteArray& bytes, const Encoding& usingIconvEncoding);

// `bytes` decoded by the first of a fixed list of encodings that accepts them.
std::optional<QString> string(const QByteArray& bytes);

// `text` encoded into the given encoding, with a mark in front: the one the
// bytes the encoding was read from had (none when they had none), else the
// one the encoding's name gives. Characters of the text, a leading U+FEFF
// too, are written as they are. An empty text read from a file that was
// only a mark gives the mark. No result when a character cannot be encoded.
std::optional<QByteArray> data(const QString& text, const Encoding& withIconvEncoding);

// `text` without a leading U+FEFF, the character a byte-order mark decodes
// to; every other character stays.
QString dropBOM(const QString& text);

// The detected encoding of the file at `path`; utf8 when it is not a file
// or cannot be read.
Encoding fileEncoding(const QString& path);

}  // namespace vantry
