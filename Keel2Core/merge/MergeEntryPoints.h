#pragma once

#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Utilities/Encoding.h"

#include <QFuture>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

struct MergeToolData;

// The front door of the merge engine. Each runs on the shared thread pool,
// reports the finished merge to the telemetry proxy on the main thread and
// completes after that report; nothing when the merge input cannot be built.
// The token current where an entry is called goes with the work: once it
// is cancelled the engine stops between passes and gives nothing.
QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& path, std::shared_ptr<Repository> repository);
QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& left, const QString& middle, const QString& right, const Encoding& outputEncoding);
QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& left, const QString& middle, const QString& right, std::shared_ptr<Repository> repository,
    const std::optional<QString>& relativePath);

// The same on the calling thread (a pool thread: the report waits for the
// main thread) from the input `makeInput` builds; nothing when the calling
// task is cancelled.
std::optional<MergeToolAttributedStrings> mergedAndReported(
    const std::function<std::optional<MergeToolData>()>& makeInput);

}  // namespace vantry
