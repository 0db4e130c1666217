#include "Keel2Core/merge/MergeEntryPoints.h"

#include "Keel2Core/compare/EngineCancellation.h"
#include "Keel2Core/compare/Keel2CoreTelemetry.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"

#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <functional>

namespace vantry {

namespace {

using Clock = std::chrono::system_clock;

// A pool thread with the caller's token, the entry points' work.
template <class Work>
QFuture<std::optional<MergeToolAttributedStrings>> onPool(Work work) {
  return QtConcurrent::run([work = std::move(work), token = platform::CancellationToken::current()] {
    const InheritedCancellation cancellation(token);
    return work();
  });
}

}  // namespace

std::optional<MergeToolAttributedStrings> mergedAndReported(
    const std::function<std::optional<MergeToolData>()>& makeInput) {
  const Clock::time_point startTime = Clock::now();
  const std::optional<MergeToolData> input = makeInput();
  if (!input || stopsOnCancellation("three-way merge", "the panes")) return std::nullopt;
  MergeToolAttributedStrings result = buildMergeToolAttributedStrings(*input);
  // A cancelled build stopped part way: what it made is no merge.
  if (platform::CancellationToken::isCurrentCancelled()) return std::nullopt;
  Keel2CoreTelemetry::shared().report(result, startTime);
  return result;
}

QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& path, std::shared_ptr<Repository> repository) {
  return onPool([=] { return mergedAndReported([&] { return makeMergeToolData(path, repository); }); });
}

QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& left, const QString& middle, const QString& right, const Encoding& outputEncoding) {
  return onPool([=] {
    return mergedAndReported([&] {
      return buildMergeToolData(left, middle, right, ConflictMarkers::defaultMarkers(), std::nullopt,
                                outputEncoding);
    });
  });
}

QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& left, const QString& middle, const QString& right, std::shared_ptr<Repository> repository,
    const std::optional<QString>& relativePath) {
  return onPool([=] {
    return mergedAndReported(
        [&] { return buildMergeToolData(left, middle, right, repository, relativePath); });
  });
}

}  // namespace vantry
