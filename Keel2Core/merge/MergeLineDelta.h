#pragma once

#include "GitCore/diff/Delta.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace vantry {

// The line delta from a side's bytes to the middle bytes (patience, one line
// of context, forced text, UTF-8 lines). Identical contents give a delta of
// context lines only, so an unchanged side still has its lines. Nothing when
// the diff fails.
std::optional<Delta> mergeLineDelta(const QByteArray& side, const QByteArray& middle, const QString& path);

// The two deltas of a merge, from left to middle and from right to middle,
// computed at the same time for all but large inputs.
std::pair<std::optional<Delta>, std::optional<Delta>> mergeLineDeltas(const QByteArray& left,
                                                                      const QByteArray& middle,
                                                                      const QByteArray& right,
                                                                      const QString& path);

}  // namespace vantry
