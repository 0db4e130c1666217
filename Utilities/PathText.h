#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vantry {

// Path texts, compared as texts: nothing here touches the file system.

// `path` relative to `base`: none when `path` does not begin with `base`;
// otherwise `path` without `base` and its "/" at the front, or `path`
// unchanged when it equals `base` or continues it without a "/".
std::optional<QString> pathRelativeTo(const QString& path, const QString& base);

// `path` and `subpath` joined by exactly one "/": one trailing "/" of `path`
// and one leading "/" of `subpath` are dropped first.
QString addSubpath(const QString& path, const QString& subpath);

// True when the percent-encoded path of `other` equals that of `url` or lies
// below it: a folder covers itself and what is inside it, not a sibling whose
// name merely begins with the folder's name.
bool hasAncestorPath(const QUrl& url, const QUrl& other);

}  // namespace vantry
