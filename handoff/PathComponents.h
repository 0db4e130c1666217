#pragma once

#include <QString>

namespace vantry {

// Whether `path` is `folder` itself or lies below it, compared by whole path
// components: /work/app2 is not inside /work/app. Both are taken as given
// (absolute, standardised paths).
bool isPathInside(const QString& path, const QString& folder);

}  // namespace vantry
