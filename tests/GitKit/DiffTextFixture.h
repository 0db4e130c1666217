#pragma once

#include "GitCore/diff/Delta.h"
#include "GitKit/difftext/DeltaRichText.h"
#include "platform/AttributedString.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace vantry::test {

// A list as a diff text controller's owner gives it: shared.
inline std::shared_ptr<const std::vector<Delta>> shared(const std::vector<Delta>& deltas) {
  return std::make_shared<const std::vector<Delta>>(deltas);
}

// The delta libgit2 makes of two buffers of one file, with `contextLines`
// lines of context around each change.
Delta bufferDelta(const QByteArray& oldText, const QByteArray& newText,
                  const QString& path = QStringLiteral("f.txt"), int contextLines = 3);

// The delta of a commit that only renames `oldPath` to `newPath`, in a
// repository made for it, with rename detection.
Delta renameDelta(const QString& oldPath, const QString& newPath);

// A delta without hunks from `oldPath` to `newPath` with the given modes.
Delta pathDelta(const QString& oldPath, const QString& newPath, DeltaType type,
                std::int64_t oldMode = 0100644, std::int64_t newMode = 0100644);

// The built text of `delta`, never cancelled.
DeltaRichText built(const Delta& delta);
platform::AttributedString textOf(const DeltaRichText& text);

// Each paragraph of a built text in a word: "header", "mode", "binary",
// "truncated", "marker", "gap", "spacer", or for a diff line its origin
// character and content ("+b", "=\ No newline at end of file").
std::vector<QString> paragraphs(const platform::AttributedString& text);

// Whether `a` and `b` hold the same characters with equal attributes on
// each. Every footer carries a mark object of its own, so two texts share
// none: a mark counts as equal to any other.
bool sameText(const platform::AttributedString& a, const platform::AttributedString& b);

}  // namespace vantry::test
