#pragma once

#include "GitCore/git/Blob.h"
#include "Keel2Core/compare/DiffToolData.h"

#include <QString>

#include <git2.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vantry {

class Repository;

// A side whose bytes decode in no encoding: the pair is shown as binary,
// never compared as an empty text.
struct UndecodableSide {};

// What a comparison input builder found: nothing to compare (no difference,
// or a failure of the git layer), the input, or an undecodable side.
using DiffToolInput = std::variant<std::monostate, DiffToolData, UndecodableSide>;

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

// Each side's bytes as text: the "working-tree-encoding" attribute when given,
// else that side's own detected encoding; a side of plain ASCII reads the
// same in every encoding the other side may have. None for a side that the
// chosen encoding cannot decode.
std::optional<QString> decodeSide(const QByteArray& bytes, const std::optional<Encoding>& attributeEncoding);

}  // namespace vantry
