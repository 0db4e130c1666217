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
// charset detection. Never fails; the worst case is utf8.
Encoding encoding(const QByteArray& bytes);

// `bytes` in UTF-8 after detecting their encoding.
std::optional<QByteArray> detectEncodingAndConvertToUTF8(const QByteArray& bytes);

// `bytes`, written in `from`, as UTF-8 bytes; a leading mark is converted
// like any character. No result when a byte sequence is invalid or cut off.
std::optional<QByteArray> convertedToUTF8(const QByteArray& bytes, const Encoding& from);

// `bytes`, written in the given encoding, as text without a leading
// byte-order mark. No result when a byte sequence is invalid or cut off.
std::optional<QString> string(const QByteArray& bytes, const Encoding& usingIconvEncoding);

// `bytes` decoded by the first of a fixed list of encodings that accepts them.
std::optional<QString> string(const QByteArray& bytes);

// `text` encoded into the given encoding, with that encoding's mark in front
// where it has one. No result when a character cannot be encoded.
std::optional<QByteArray> data(const QString& text, const Encoding& withIconvEncoding);

// `text` without its leading byte-order-mark characters.
QString dropBOM(const QString& text);

// The detected encoding of the file at `path`; utf8 when it is not a file
// or cannot be read.
Encoding fileEncoding(const QString& path);

}  // namespace vantry
