#include "Keel2Core/merge/MergeEntryPoints.h"

#include "Keel2Core/compare/Keel2CoreTelemetry.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"

#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <functional>

namespace vantry {

namespace {

using Clock = std::chrono::system_clock;

// Runs on a pool thread. The report waits for the main thread, so the
// caller sees the result only after the proxy has.
std::optional<MergeToolAttributedStrings> mergedAndReported(
    const std::function<std::optional<MergeToolData>()>& makeInput) {
  const Clock::time_point startTime = Clock::now();
  const std::optional<MergeToolData> input = makeInput();
  if (!input) return std::nullopt;
  MergeToolAttributedStrings result = buildMergeToolAttributedStrings(*input);
  Keel2CoreTelemetry::shared().report(result, startTime);
  return result;
}

}  // namespace

QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& path, std::shared_ptr<Repository> repository) {
  return QtConcurrent::run(
      [=] { return mergedAndReported([&] { return makeMergeToolData(path, repository); }); });
}

QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& left, const QString& middle, const QString& right, const Encoding& outputEncoding) {
  return QtConcurrent::run([=] {
    return mergedAndReported([&] {
      return buildMergeToolData(left, middle, right, ConflictMarkers::defaultMarkers(), std::nullopt,
                                outputEncoding);
    });
  });
}

QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& left, const QString& middle, const QString& right, std::shared_ptr<Repository> repository,
    const std::optional<QString>& relativePath) {
  return QtConcurrent::run([=] {
    return mergedAndReported(
        [&] { return buildMergeToolData(left, middle, right, repository, relativePath); });
  });
}

}  // namespace vantry
