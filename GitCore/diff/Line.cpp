#include "GitCore/diff/Line.h"

#include "GitCore/diff/DiffHasher.h"
#include "Utilities/Coding.h"
#include "Utilities/TextEncoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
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

// UTF-8, else ISO Latin 1, decoded into the caller's buffer as lineText()
// decodes it into a string of its own: a text that is not UTF-8 is read
// again, which is rare, rather than every text checked before it is read.
class Utf8OrLatin1 {
 public:
  qsizetype requiredSpace(qsizetype bytes) const {
    return std::max(m_utf8.requiredSpace(bytes), m_latin1.requiredSpace(bytes));
  }

  QChar* appendToBuffer(QChar* out, QByteArrayView bytes) {
    // Most of a diff is ASCII, which either decoder reads as its bytes
    // widened: done here, it costs a fraction of a decoder's call.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char16_t* const widened = reinterpret_cast<char16_t*>(out);
    unsigned char seen = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      widened[i] = in[i];
      seen |= in[i];
    }
    if (seen < 0x80) return out + bytes.size();
    QChar* const end = m_utf8.appendToBuffer(out, bytes);
    if (!m_utf8.hasError()) return end;
    m_utf8.resetState();
    return m_latin1.appendToBuffer(out, bytes);
  }

 private:
  // Converting the initial mark keeps a leading U+FEFF, as lineText() does.
  QStringDecoder m_utf8{QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
  QStringDecoder m_latin1{QStringDecoder::Latin1, QStringDecoder::Flag::Stateless};
};

// lineOriginFromCharacter as a table, origins without a case as context:
// a diff's origins alternate at random, which a switch mispredicts.
const std::array<LineOrigin, 256>& lineOrigins() {
  static const std::array<LineOrigin, 256> origins = [] {
    std::array<LineOrigin, 256> table;
    for (std::size_t c = 0; c < table.size(); ++c)
      table[c] = lineOriginFromCharacter(char(c)).value_or(LineOrigin::context);
    return table;
  }();
  return origins;
}

Line withoutContent(const git_diff_line& line) {
  Line result;
  result.lineOrigin = lineOrigins()[static_cast<unsigned char>(line.origin)];
  result.oldLineNumber = line.old_lineno;
  result.newLineNumber = line.new_lineno;
  result.lineCount = line.num_lines;
  return result;
}

}  // namespace

Line Line::fromLibGit(const git_diff_line& line, const Encoding& encoding) {
  Line result = withoutContent(line);
  if (line.content != nullptr) {
    // A view of libgit2's bytes, valid for this call only.
    const QByteArray bytes = QByteArray::fromRawData(line.content, qsizetype(line.content_len));
    result.content = decodedContent(bytes, result.lineOrigin, encoding);
  }
  return result;
}

void Line::appendFromLibGit(std::span<const git_diff_line* const> lines, std::vector<Line>& to) {
  Utf8OrLatin1 decoder;
  qsizetype units = 0;
  for (const git_diff_line* line : lines) {
    if (line->content != nullptr) units += decoder.requiredSpace(qsizetype(line->content_len)) + 1;
  }
  QString block;
  QChar* out = nullptr;
  if (units > 0) {
    block = QString(units, Qt::Uninitialized);
    out = block.data();
  }
  for (const git_diff_line* line : lines) {
    Line& result = to.emplace_back(withoutContent(*line));
    if (line->content == nullptr) continue;
    const QByteArrayView bytes =
        withoutOuterAsciiNewlines(QByteArrayView(line->content, qsizetype(line->content_len)));
    if (bytes.isEmpty()) {
      result.content = QString::fromUtf8(bytes);
      continue;
    }
    QChar* start = out;
    QChar* const decodedEnd = decoder.appendToBuffer(out, bytes);
    QChar* end = decodedEnd;
    while (end > start && isNewlineCharacter(end[-1])) --end;
    while (start < end && isNewlineCharacter(*start)) ++start;
    if (start == end) {
      // Newline characters only, which other bytes than ASCII newlines
      // decode to: rare enough to be read as one line on its own is.
      result.content = trimmedOfNewlines(QString(out, decodedEnd - out));
      continue;
    }
    *end = QChar(0);
    QString::DataPointer& shared = block.data_ptr();
    shared.d_ptr()->ref();
    result.content =
        QString(QString::DataPointer(shared.d_ptr(), reinterpret_cast<char16_t*>(start), end - start));
    out = end + 1;
  }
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
