#pragma once

#include <QString>

#include <optional>

namespace vantry {

// How the tool turns typed paths into the paths it hands over, and finds
// the repository around them.
class RepositoryLocator {
 public:
  static bool isDirectory(const QString& path);
  // A folder whose ".git" is a folder, or a file that points to the
  // repository (a linked work tree's or a submodule's).
  static bool isGitRepository(const QString& path);
  // Walks up from `path` itself (links resolved at every step) to the first
  // git repository; never the file-system root.
  static std::optional<QString> repositoryRoot(const QString& path);

  // Whether `path`, taken as resolvedFilePath takes it, names a file or
  // folder (a link only when its target exists).
  static bool exists(const QString& path);

  // Tilde expanded, standardised, absolute against the current directory,
  // symbolic links resolved (as far as the path exists).
  static QString resolvedFilePath(const QString& path);
  // As resolvedFilePath, but links are resolved in the folders only: a file
  // that is a link is named by its own path, never by its target's.
  static QString resolvedFolderPath(const QString& path);
  // The repository root around `repo` (the current directory by default);
  // throws ToolError::noRepository.
  static QString repositoryPath(const std::optional<QString>& repo);
};

}  // namespace vantry
