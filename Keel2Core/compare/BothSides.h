#pragma once

#include "Keel2Core/compare/Panes.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace vantry {

// The texts, in UTF-16 units both sides together, from which a side's walk
// is handed to the pool: below it the hand-over costs more than it saves (a
// merge works through hundreds of small regions).
inline constexpr qsizetype kParallelSidesLength = 64 * 1024;

// Calls `work(Side::left)` and `work(Side::right)`, the right one on the
// shared pool while this thread does the left one when `length` is at least
// kParallelSidesLength. The two calls must share nothing they change.
template <class Work>
void forBothSides(qsizetype length, Work work) {
  if (length < kParallelSidesLength) {
    for (const Side side : kSides) work(side);
    return;
  }
  QFuture<void> right = QtConcurrent::run([&work] { work(Side::right); });
  try {
    work(Side::left);
  } catch (...) {
    right.waitForFinished();
    throw;
  }
  // Rethrows what the right side's call threw.
  right.waitForFinished();
}

}  // namespace vantry
