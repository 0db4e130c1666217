#pragma once

#include "GitCore/diff/Delta.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace vantry {

// The line delta from a side's bytes to the middle bytes (patience, one line
// of context, forced text, UTF-8 lines). Identical contents give a delta of
// context lines only, so an unchanged side still has its lines. Nothing when
// the diff fails.
std::optional<Delta> mergeLineDelta(const QByteArray& side, const QByteArray& middle, const QString& path);

// The two deltas of a merge, from left to middle and from right to middle,
// computed on the pool at the same time for all but large inputs, while
// `meanwhile` runs on the calling thread; a large input runs `meanwhile`
// first and then the two diffs on the calling thread.
std::pair<std::optional<Delta>, std::optional<Delta>> mergeLineDeltas(
    const QByteArray& left, const QByteArray& middle, const QByteArray& right, const QString& path,
    const std::function<void()>& meanwhile = {});

}  // namespace vantry
