#pragma once

#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Utilities/Encoding.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

// The front door of the merge engine. Each runs on the shared thread pool,
// reports the finished merge to the telemetry proxy on the main thread and
// completes after that report; nothing when the merge input cannot be built.
QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& path, std::shared_ptr<Repository> repository);
QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& left, const QString& middle, const QString& right, const Encoding& outputEncoding);
QFuture<std::optional<MergeToolAttributedStrings>> makeMergeToolAttributedStrings(
    const QString& left, const QString& middle, const QString& right, std::shared_ptr<Repository> repository,
    const std::optional<QString>& relativePath);

}  // namespace vantry
