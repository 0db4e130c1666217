#pragma once

#include "GitCore/git/Blob.h"
#include "Keel2Core/compare/DiffToolData.h"
#include "Utilities/TextEncoding.h"

#include <QString>

#include <git2.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vantry {

class Repository;

// A binary side, or one whose bytes its encoding cannot decode: the pair is
// shown as binary, never compared as an empty text.
struct UndecodableSide {};

// What a comparison input builder found: nothing to compare (no difference,
// or a failure of the git layer), the input, or an undecodable side.
using DiffToolInput = std::variant<std::monostate, DiffToolData, UndecodableSide>;

// Each stops before its next pass with nothing when the calling task is
// cancelled.
//
// Two files on disk (a path that is not absolute is taken relative to the
// repository's folder; a file that cannot be read counts as empty).
DiffToolInput makeDiffToolData(const QString& leftPath, const QString& rightPath, const QString& relativePath,
                               const std::shared_ptr<Repository>& repository);
// Two revisions of one file; both absent gives nothing.
DiffToolInput makeDiffToolData(const QString& path, const std::optional<Blob>& leftBlob,
                               const std::optional<Blob>& rightBlob, bool ignoringWhitespace);
// Two texts; with `tokenizingNewlines` line endings stay apart as tokens,
// else CR LF and CR become LF.
std::optional<DiffToolData> makeDiffToolData(
    const QString& leftText, const QString& rightText, bool ignoringWhitespace, bool tokenizingNewlines,
    const std::function<void(git_diff_options&)>& optionsAdjuster = {});

// Every CR LF and then every remaining CR replaced by LF.
QString normalizingLineEndings(const QString& text);
std::map<DiffToolData::Newline, QString> makeNewlineTokens(const QString& left, const QString& right);
DiffToolData::TokenizedStrings tokenizeNewlines(const QString& left, const QString& right);

// What the gitattributes of a compared path say about reading it.
struct SideAttributes {
  std::optional<Encoding> encoding;  // "working-tree-encoding"
  bool saysText = false;             // "diff" or "text" set
};

// One side's bytes as text, with the encoding to write it back in (its
// mark, and whether the text encodes back to the bytes; a save of a side
// that does not round-trip asks first): the "working-tree-encoding"
// attribute when given, else that side's own detected encoding; a side of
// plain ASCII (no ESC, which may start an ISO-2022 escape) reads the same in
// every encoding the other side may have. None for a binary side (a NUL
// byte among the first 8,000, unless a UTF-16 or UTF-32 mark or an
// attribute says text) and for a side the attribute's encoding cannot
// decode.
std::optional<DecodedText> readSide(const QByteArray& bytes, const SideAttributes& attributes);

// Whether bytes are binary: a NUL byte among the first 8,000, unless a
// UTF-16 or UTF-32 mark says text.
bool looksBinary(const QByteArray& bytes);

// Seven-bit bytes without ESC (an ESC may start an ISO-2022 escape, whose
// text the charset's decoder must read) and, when `excludingCarriageReturn`,
// without CR: bytes that read as the same text, one character a byte, in
// every encoding detection names for them.
bool isPlainAscii(const QByteArray& bytes, bool excludingCarriageReturn);

// The text of readSide, with only the encoding attribute.
std::optional<QString> decodeSide(const QByteArray& bytes, const std::optional<Encoding>& attributeEncoding);

}  // namespace vantry
