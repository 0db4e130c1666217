#include "Keel2Core/compare/ComparisonInput.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/PatchGenerator.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/WorkTreeAttributes.h"
#include "Keel2Core/compare/BothSides.h"
#include "Keel2Core/compare/EngineCancellation.h"
#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/LibGitSetUp.h"
#include "Utilities/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <limits>

namespace vantry {

namespace {

using Newline = DiffToolData::Newline;

// The kinds in the order in which tokens are made and replaced: a CR LF pair
// must become its own token before its halves are looked at.
constexpr std::array kTokenOrder{Newline::crlf, Newline::cr, Newline::lf};

constexpr const char* kEngine = "two-way compare";

// The line delta of two prepared texts, computed on their UTF-8 bytes so that
// its lines are the lines the builders cut; none when they do not differ.
// The segments read its lines' numbers and origins only, so the lines
// need not carry their text.
std::optional<Delta> lineDelta(const QByteArray& leftUtf8, const QByteArray& rightUtf8, const QString& path,
                               bool patience, bool ignoringWhitespace,
                               const std::function<void(git_diff_options&)>& optionsAdjuster = {}) {
  keepLibGitSetUp();
  try {
    return Diff::withTextDiffOptions(path, patience, ignoringWhitespace,
                                     [&](git_diff_options* options) -> std::optional<Delta> {
                                       git_diff_options adjusted = *options;
                                       if (optionsAdjuster) optionsAdjuster(adjusted);
                                       std::vector<Delta> deltas = PatchGenerator::lineNumbersForBuffers(
                                           leftUtf8, rightUtf8, path, path, adjusted, Encoding::utf8());
                                       if (deltas.empty()) return std::nullopt;
                                       return std::move(deltas.front());
                                     });
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

}  // namespace

// git's rule: a NUL byte among the first 8,000 makes the content binary,
// unless a UTF-16 or UTF-32 mark (whose text holds NUL bytes) says text.
bool looksBinary(const QByteArray& bytes) {
  constexpr qsizetype kBinaryProbeLength = 8000;
  if (!bytes.left(kBinaryProbeLength).contains('\0')) return false;
  static const char* const kWideMarks[] = {"\xFF\xFE", "\xFE\xFF", "\x00\x00\xFE\xFF"};
  for (const char* mark : kWideMarks)
    if (bytes.startsWith(QByteArrayView(mark, mark[0] == 0 ? 4 : 2))) return false;
  return true;
}

// Large files are mostly read to their end, so blocks of bytes are checked
// whole, many bytes at once.
bool isPlainAscii(const QByteArray& bytes, bool excludingCarriageReturn) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype size = bytes.size();
  // Without CR the second byte looked for is ESC once more.
  const unsigned char carriageReturn = excludingCarriageReturn ? '\r' : 0x1B;
  qsizetype index = 0;
#if defined(__SSE2__)
  const __m128i escapes = _mm_set1_epi8(0x1B);
  const __m128i returns = _mm_set1_epi8(char(carriageReturn));
  for (constexpr qsizetype kBlock = 64; index + kBlock <= size; index += kBlock) {
    __m128i odd = _mm_setzero_si128();
    for (qsizetype part = 0; part < kBlock; part += 16) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + index + part));
      // The top bit of a byte marks it above seven bits, and each match sets all its bits.
      odd = _mm_or_si128(odd, _mm_or_si128(units, _mm_or_si128(_mm_cmpeq_epi8(units, escapes),
                                                               _mm_cmpeq_epi8(units, returns))));
    }
    if (_mm_movemask_epi8(odd) != 0) return false;
  }
#endif
  for (; index < size; ++index) {
    const unsigned char byte = data[index];
    if (byte >= 0x80 || byte == 0x1B || byte == carriageReturn) return false;
  }
  return true;
}

namespace {

std::optional<Encoding> workingTreeEncoding(const Repository& repository, const QString& relativePath) {
  return repository.withLock([&]() -> std::optional<Encoding> {
    const char* value = nullptr;
    const QByteArray path = relativePath.toUtf8();
    const int status =
        git_attr_get(&value, repository.handle(), 0, path.constData(), "working-tree-encoding");
    if (status != 0) {
      LibGitError::fromFailedCall(status);
      return std::nullopt;
    }
    if (!value || git_attr_value(value) != GIT_ATTR_VALUE_STRING) return std::nullopt;
    return Encoding::attribute(QString::fromUtf8(value));
  });
}

// What the repository's attributes say about reading a path as text.
SideAttributes sideAttributes(const std::shared_ptr<Repository>& repository, const QString& relativePath) {
  SideAttributes attributes;
  if (!repository) return attributes;
  attributes.encoding = workingTreeEncoding(*repository, relativePath);
  for (const char* name : {"diff", "text"}) {
    if (WorkTreeAttributes::attributeValue(*repository, QString::fromLatin1(name), relativePath) == true)
      attributes.saysText = true;
  }
  return attributes;
}

QByteArray readFile(const QString& path, const Repository& repository) {
  const QString absolute =
      QDir::isAbsolutePath(path) ? path : QDir(repository.url().toLocalFile()).filePath(path);
  QFile file(absolute);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // The bytes are held through the line diff: a file whose size is known is
  // read into a buffer of just that size, without growing or shrinking one.
  const qint64 size = file.size();
  if (size > 0 && size < std::numeric_limits<qsizetype>::max()) {
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const qint64 read = file.read(bytes.data(), size);
    if (read < 0) return {};
    bytes.truncate(qsizetype(read));
    // A file that grew while it was read gives the rest as it is now.
    if (!file.atEnd()) bytes += file.readAll();
    return bytes;
  }
  // Without a size (a pipe, a special file) reading grows the buffer in
  // doubling steps, and the spare room goes back.
  QByteArray bytes = file.readAll();
  bytes.squeeze();
  return bytes;
}

// Plain ASCII that no encoding is named for and that holds no CR reads as
// its own bytes as text, and those bytes are already that text's UTF-8.
bool readsAsItIs(const QByteArray& bytes, const SideAttributes& attributes) {
  return !bytes.isEmpty() && !attributes.encoding && (attributes.saysText || !looksBinary(bytes)) &&
         isPlainAscii(bytes, true);
}

// Both sides decoded and prepared, then their delta; undecodable sides and
// undifferent texts as the variant says.
DiffToolInput prepareBytes(const QByteArray& left, const QByteArray& right, const QString& path,
                           bool patience, bool ignoringWhitespace, const SideAttributes& attributes) {
  const bool leftAsItIs = readsAsItIs(left, attributes);
  const bool rightAsItIs = readsAsItIs(right, attributes);
  // Such sides go to the line diff as they are and become text after it: a
  // large comparison then holds neither a second copy of a side nor its
  // text through the diff.
  if (leftAsItIs && rightAsItIs) {
    if (stopsOnCancellation(kEngine, "the line diff")) return std::monostate{};
    auto delta = lineDelta(left, right, path, patience, ignoringWhitespace);
    if (!delta) return std::monostate{};
    // The built texts get a placeholder line feed for each run of lines the
    // other side alone has, and the realignment some more, in all about one
    // for each line of the delta's hunks at most: room for them is made now,
    // so that the texts grow where they are instead of being moved.
    qsizetype deltaLines = 0;
    for (const Hunk& hunk : delta->patch.hunks) deltaLines += qsizetype(hunk.lines.size());
    const qsizetype room = 2 * deltaLines + 2;
    const SideArray<const QByteArray*> bytes{{&left, &right}};
    SideArray<QString> texts;
    forBothSides(left.size() + right.size(), [&](Side side) {
      texts[side].reserve(bytes[side]->size() + room);
      texts[side].append(QLatin1StringView(*bytes[side]));
    });
    return DiffToolData{std::move(texts[Side::left]), std::move(texts[Side::right]), std::nullopt,
                        std::move(*delta)};
  }
  if (stopsOnCancellation(kEngine, "the decode")) return std::monostate{};
  std::optional<DecodedText> leftSide = readSide(left, attributes);
  if (!leftSide) return UndecodableSide{};
  if (stopsOnCancellation(kEngine, "the decode")) return std::monostate{};
  std::optional<DecodedText> rightSide = readSide(right, attributes);
  if (!rightSide) return UndecodableSide{};
  if (stopsOnCancellation(kEngine, "the line diff")) return std::monostate{};
  QString leftContents = normalizingLineEndings(leftSide->text);
  QString rightContents = normalizingLineEndings(rightSide->text);
  // The conversion reserves three bytes a character; both sides are held
  // through the diff.
  const auto utf8Of = [](const QByteArray& bytes, bool asItIs, const QString& contents) {
    if (asItIs) return bytes;
    QByteArray utf8 = contents.toUtf8();
    utf8.squeeze();
    return utf8;
  };
  auto delta = lineDelta(utf8Of(left, leftAsItIs, leftContents), utf8Of(right, rightAsItIs, rightContents),
                         path, patience, ignoringWhitespace);
  if (!delta) return std::monostate{};
  return DiffToolData{std::move(leftContents), std::move(rightContents), std::nullopt, std::move(*delta)};
}

// The UTF-8 bytes of a text in a buffer of their length: the conversion
// reserves three bytes a character, and ASCII is its own UTF-8.
QByteArray utf8Of(const QString& text) {
  if (isAscii(text)) return text.toLatin1();
  QByteArray utf8 = text.toUtf8();
  utf8.squeeze();
  return utf8;
}

}  // namespace

std::optional<DecodedText> readSide(const QByteArray& bytes, const SideAttributes& attributes) {
  if (bytes.isEmpty()) return DecodedText{QString(), attributes.encoding.value_or(Encoding::utf8())};
  if (attributes.encoding) return decodedText(bytes, *attributes.encoding);
  if (!attributes.saysText && looksBinary(bytes)) return std::nullopt;
  // Plain ASCII bytes read alike in every ASCII-based encoding; reading them
  // in the other side's UTF-16 or UTF-32 would garble them.
  if (isPlainAscii(bytes, false))
    return DecodedText{QString::fromLatin1(bytes), Encoding::utf8().withByteOrderMark({})};
  // Detection and decoding in one pass; none for a mark its bytes do not follow.
  return decodedText(bytes);
}

std::optional<QString> decodeSide(const QByteArray& bytes, const std::optional<Encoding>& attributeEncoding) {
  std::optional<DecodedText> side = readSide(bytes, SideAttributes{attributeEncoding, false});
  if (!side) return std::nullopt;
  return std::move(side->text);
}

QString normalizingLineEndings(const QString& text) {
  if (!text.contains(u'\r')) return text;
  QString result = text;
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(u'\r', u'\n');
  return result;
}

std::map<Newline, QString> makeNewlineTokens(const QString& left, const QString& right) {
  std::map<Newline, QString> tokens;
  for (Newline kind : kTokenOrder) {
    const QString raw = rawValue(kind);
    if (!left.contains(raw) && !right.contains(raw)) continue;
    QString token;
    do {
      token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    } while (left.contains(token) || right.contains(token));
    tokens[kind] = token;
  }
  return tokens;
}

DiffToolData::TokenizedStrings tokenizeNewlines(const QString& left, const QString& right) {
  DiffToolData::TokenizedStrings result{left, right, makeNewlineTokens(left, right)};
  for (Newline kind : kTokenOrder) {
    const auto found = result.tokens.find(kind);
    if (found == result.tokens.end()) continue;
    result.left.replace(rawValue(kind), found->second);
    result.right.replace(rawValue(kind), found->second);
  }
  for (Newline kind : kTokenOrder) {
    const auto found = result.tokens.find(kind);
    if (found == result.tokens.end()) continue;
    const QString withBreak = found->second + u'\n';
    result.left.replace(found->second, withBreak);
    result.right.replace(found->second, withBreak);
  }
  return result;
}

DiffToolInput makeDiffToolData(const QString& leftPath, const QString& rightPath, const QString& relativePath,
                               const std::shared_ptr<Repository>& repository) {
  if (!repository) return std::monostate{};
  if (stopsOnCancellation(kEngine, "the reads")) return std::monostate{};
  const QByteArray left = readFile(leftPath, *repository);
  const QByteArray right = readFile(rightPath, *repository);
  return prepareBytes(left, right, relativePath, true, false, sideAttributes(repository, relativePath));
}

DiffToolInput makeDiffToolData(const QString& path, const std::optional<Blob>& leftBlob,
                               const std::optional<Blob>& rightBlob, bool ignoringWhitespace) {
  if (!leftBlob && !rightBlob) return std::monostate{};
  const auto bytesOf = [](const std::optional<Blob>& blob) {
    if (!blob) return QByteArray();
    // A deep copy: the blob's data is a view of libgit2's buffer.
    return blob->withLock(
        [&] { return QByteArray(blob->unlockedData().constData(), blob->unlockedData().size()); });
  };
  // git keeps blobs in UTF-8 whatever the work tree's encoding: only
  // whether the path is text applies to them.
  const std::optional<Blob>& either = leftBlob ? leftBlob : rightBlob;
  SideAttributes attributes = sideAttributes(either->repository(), path);
  attributes.encoding.reset();
  return prepareBytes(bytesOf(leftBlob), bytesOf(rightBlob), path, true, ignoringWhitespace, attributes);
}

std::optional<DiffToolData> makeDiffToolData(const QString& leftText, const QString& rightText,
                                             bool ignoringWhitespace, bool tokenizingNewlines,
                                             const std::function<void(git_diff_options&)>& optionsAdjuster) {
  QString left;
  QString right;
  std::optional<std::map<DiffToolData::Newline, QString>> tokens;
  if (tokenizingNewlines) {
    DiffToolData::TokenizedStrings tokenized = tokenizeNewlines(leftText, rightText);
    left = std::move(tokenized.left);
    right = std::move(tokenized.right);
    tokens = std::move(tokenized.tokens);
  }
  // Each side's bytes for the line diff on a thread of its own.
  SideArray<QByteArray> utf8;
  const SideArray<const QString*> given{{&leftText, &rightText}};
  const SideArray<QString*> prepared{{&left, &right}};
  forBothSides(leftText.size() + rightText.size(), [&](Side side) {
    if (!tokenizingNewlines) *prepared[side] = normalizingLineEndings(*given[side]);
    utf8[side] = utf8Of(*prepared[side]);
  });
  if (stopsOnCancellation(kEngine, "the line diff")) return std::nullopt;
  auto delta = lineDelta(utf8[Side::left], utf8[Side::right], QStringLiteral("path"), false,
                         ignoringWhitespace, optionsAdjuster);
  if (!delta) return std::nullopt;
  return DiffToolData{std::move(left), std::move(right), std::move(tokens), std::move(*delta)};
}

}  // namespace vantry
