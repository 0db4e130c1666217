#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vantry {

// Finding the repository that holds a file or folder, and a file's path
// inside it. They read the file system and keep no state; none fails.
//
// Paths are compared as cleaned absolute paths ("." and ".." resolved as
// text), and one path lies inside another only at a component boundary:
// /work/repo2 is not inside /work/repo.

// A file URL whose path is a folder (symbolic links followed).
bool isDirectory(const QUrl& url);

// A folder URL holding an item named ".git", folder or file (a linked
// working tree or a submodule keeps a ".git" file).
bool containsGitDirectory(const QUrl& url);

// The nearest folder at or above `url` that contains ".git". `url` itself is
// tested first and answered unchanged when it qualifies; the root folder is
// never tested.
std::optional<QUrl> enclosingRepositoryURL(const QUrl& url);

// The path of `url` relative to the folder `base`: for an item that does not
// exist, by its plain path; otherwise by both paths with symbolic links
// resolved, falling back to the plain paths. A path outside `base` is
// answered whole and absolute.
QString pathRelativeTo(const QUrl& url, const QUrl& base);

// The path of `url` relative to its enclosing repository; the empty text
// outside every repository.
QString repositoryRelativePath(const QUrl& url);

// `text` without the first of `prefixes` (in list order) it begins with;
// unchanged when none matches. Only one prefix is removed.
QString droppingPrefix(const QString& text, const QStringList& prefixes);

}  // namespace vantry
