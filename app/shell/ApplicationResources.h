#pragma once

#include <QString>

#include <optional>

namespace vantry::app {

// The documents shipped with the application (release notes, licences),
// found by name and extension in one folder: the documents folder of the
// running copy (see platform::ProgramLayout).
class ApplicationResources {
 public:
  explicit ApplicationResources(QString folder) : m_folder(std::move(folder)) {}
  static ApplicationResources main();

  // The file's path, or none when the application does not ship it. A name
  // never leaves the folder: one holding a path separator is not found.
  std::optional<QString> path(const QString& name, const QString& extension) const;

 private:
  QString m_folder;
};

}  // namespace vantry::app
