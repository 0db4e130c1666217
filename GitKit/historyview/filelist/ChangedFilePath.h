#pragma once

#include <QString>

namespace vantry {

// The parts of a repository-relative path that the changed-files list shows
// and filters by. A trailing "/" is ignored.
namespace changedFilePath {

// "src/app" for "src/app/main.cpp"; empty for a file in the root folder.
QString directory(const QString& path);
// "main.cpp" for "src/app/main.cpp".
QString fileName(const QString& path);
// The text after the last period of the file name, without the period:
// "cpp" for "main.cpp", "" for "Makefile" and "a.". A name whose only period
// is its first character (".gitignore") is a hidden file without extension.
QString extension(const QString& path);

}  // namespace changedFilePath

}  // namespace vantry
