#pragma once

#include <QUrl>

#include <optional>

namespace vantry {

// The repository document URL of a folder: its path with symbolic links
// resolved, under the scheme "repo". A path that does not exist keeps its
// links.
QUrl repoSchemeURL(const QUrl& folder);

// The folder a "repo" URL or a file URL names, symbolic links resolved;
// none for any other URL.
std::optional<QUrl> repositoryFolderURL(const QUrl& url);

}  // namespace vantry
