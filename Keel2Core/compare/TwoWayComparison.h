#pragma once

#include "Keel2Core/compare/ComparisonInput.h"
#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <variant>

namespace vantry {

class Repository;

// A comparison of files or revisions: nothing to show (no difference or no
// input), the two texts, or a pair shown as binary because a side decodes in
// no encoding.
using DiffToolResult =
    std::variant<std::monostate, DiffToolAttributedStrings, BinaryAttributedStringsProvider>;

// The comparison entries. Each runs on the shared thread pool, builds the
// input, the two segment-attributed texts (realigned by the resplit pass),
// gives them back their line endings, and reports the finished result to
// the telemetry proxy on the main thread before it completes. The token
// current where an entry is called goes with the work: once it is
// cancelled the engine stops between passes with nothing to show.
QFuture<DiffToolResult> makeDiffToolAttributedStrings(const QString& leftPath, const QString& rightPath,
                                                      const QString& relativePath,
                                                      std::shared_ptr<Repository> repository);
QFuture<DiffToolResult> makeDiffToolAttributedStrings(const QString& path, std::optional<Blob> leftBlob,
                                                      std::optional<Blob> rightBlob, bool ignoringWhitespace);
QFuture<std::optional<DiffToolAttributedStrings>> makeDiffToolAttributedStrings(const QString& leftText,
                                                                                const QString& rightText,
                                                                                bool ignoringWhitespace,
                                                                                bool tokenizingNewlines,
                                                                                bool resplitting);

// The same, on the calling thread; they stop early with nothing to show
// (none, or std::monostate) when the calling task is cancelled.
DiffToolResult compareFiles(const QString& leftPath, const QString& rightPath, const QString& relativePath,
                            const std::shared_ptr<Repository>& repository);
DiffToolResult compareBlobs(const QString& path, const std::optional<Blob>& leftBlob,
                            const std::optional<Blob>& rightBlob, bool ignoringWhitespace);
std::optional<DiffToolAttributedStrings> compareTexts(const QString& leftText, const QString& rightText,
                                                      bool ignoringWhitespace, bool tokenizingNewlines,
                                                      bool resplitting);

// The two finished texts of one input, on the calling thread. An input
// handed over (moved) lets its texts go as each side is built. None when
// the calling task is cancelled.
std::optional<DiffToolAttributedStrings> buildDiffToolAttributedStrings(DiffToolData data, bool resplitting);

// `text` with every newline token deleted and the LF after it marked with
// its kind under "NewlineType".
platform::AttributedString restoreLineEndings(
    platform::AttributedString text, const std::optional<std::map<DiffToolData::Newline, QString>>& tokens);

}  // namespace vantry
