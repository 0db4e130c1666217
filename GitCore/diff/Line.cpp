#include "GitCore/diff/Line.h"

#include "GitCore/diff/DiffHasher.h"
#include "Utilities/Coding.h"
#include "Utilities/TextEncoding.h"

#include <QStringDecoder>

#include <optional>

namespace vantry {

namespace {

bool isNewlineCharacter(QChar c) {
  switch (c.unicode()) {
    case 0x0a:
    case 0x0b:
    case 0x0c:
    case 0x0d:
    case 0x85:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

QString trimmedOfNewlines(QString text) {
  qsizetype end = text.size();
  while (end > 0 && isNewlineCharacter(text.at(end - 1))) --end;
  qsizetype start = 0;
  while (start < end && isNewlineCharacter(text.at(start))) ++start;
  if (start == 0 && end == text.size()) return text;
  return text.mid(start, end - start);
}

// A diff line is decoded on its own, so a U+FEFF at its start is the line's
// own character, never a mark in front of the whole text: it is kept, on the
// file's first line too. (QString::fromUtf8, and the text decoders that drop
// a leading mark, would lose it.)
std::optional<QString> utf8KeepingLeadingFEFF(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// The bytes without the ASCII newlines at either end, which decode to
// newline characters whichever way the line is read: the text then need not
// be copied again to drop them.
QByteArrayView withoutOuterAsciiNewlines(QByteArrayView bytes) {
  const auto isNewline = [](char byte) { return byte >= 0x0a && byte <= 0x0d; };
  while (!bytes.isEmpty() && isNewline(bytes.back())) bytes.chop(1);
  while (!bytes.isEmpty() && isNewline(bytes.front())) bytes = bytes.sliced(1);
  return bytes;
}

// UTF-8 first, then ISO Latin 1, which gives every byte a character.
QString lineText(QByteArrayView bytes) {
  // Without a leading U+FEFF the plain decoder reads the same text, and
  // costs half as much for a short line as setting up another.
  if (!bytes.startsWith("\xEF\xBB\xBF"))
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
  if (std::optional<QString> text = utf8KeepingLeadingFEFF(bytes)) return *std::move(text);
  return QString::fromLatin1(bytes);
}

QString decodedContent(const QByteArray& bytes, LineOrigin origin, const Encoding& encoding) {
  if (isEndOfFileMarker(origin) || encoding.isUtf8())
    return trimmedOfNewlines(lineText(withoutOuterAsciiNewlines(bytes)));
  // Converted to UTF-8 first, which turns a leading mark into U+FEFF like
  // any other character.
  const std::optional<QByteArray> utf8 = convertedToUTF8(bytes, encoding);
  return utf8 ? trimmedOfNewlines(lineText(withoutOuterAsciiNewlines(*utf8))) : QString();
}

}  // namespace

Line Line::fromLibGit(const git_diff_line& line, const Encoding& encoding) {
  Line result;
  result.lineOrigin = lineOriginFromCharacter(line.origin).value_or(LineOrigin::context);
  if (line.content != nullptr) {
    // A view of libgit2's bytes, valid for this call only.
    const QByteArray bytes = QByteArray::fromRawData(line.content, qsizetype(line.content_len));
    result.content = decodedContent(bytes, result.lineOrigin, encoding);
  }
  result.oldLineNumber = line.old_lineno;
  result.newLineNumber = line.new_lineno;
  result.lineCount = line.num_lines;
  return result;
}

void Line::hash(DiffHasher& hasher) const {
  hasher.feed(content);
  hasher.feed(oldLineNumber);
  hasher.feed(newLineNumber);
  hasher.feed(rawValue(lineOrigin));
  hasher.feed(lineCount);
}

size_t qHash(const Line& line, size_t seed) {
  DiffHasher hasher;
  line.hash(hasher);
  return size_t(hasher.finalize()) ^ seed;
}

namespace {

constexpr auto kLineFields = std::tuple{
    requiredField("content", &Line::content),
    requiredField("oldLineNumber", &Line::oldLineNumber),
    requiredField("newLineNumber", &Line::newLineNumber),
    requiredField("lineOrigin", &Line::lineOrigin),
    requiredField("lineCount", &Line::lineCount),
};

}  // namespace

void Line::encode(Encoder& encoder) const { encodeFields(encoder, *this, kLineFields); }

Line Line::decode(Decoder& decoder) { return decodeFields<Line>(decoder, kLineFields); }

}  // namespace vantry
