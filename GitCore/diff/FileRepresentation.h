#pragma once

#include "GitCore/diff/DeltaType.h"

#include <QString>

#include <memory>
#include <vector>

namespace vantry {

// A file named by its repository-relative path; equal and hashed by path.
class FileRepresentation {
 public:
  explicit FileRepresentation(QString path) : m_path(std::move(path)) {}
  virtual ~FileRepresentation() = default;

  const QString& path() const { return m_path; }
  size_t hashValue(size_t seed = 0) const;

  // The same values in display order: by folder, then by file name, as a
  // file browser lists them.
  template <class T>
  static std::vector<std::shared_ptr<T>> sortedByDirectoryAndFilename(
      const std::vector<std::shared_ptr<T>>& files) {
    std::vector<QString> paths;
    paths.reserve(files.size());
    for (const auto& file : files) paths.push_back(file->path());
    std::vector<std::shared_ptr<T>> result;
    result.reserve(files.size());
    for (size_t index : displayOrder(paths)) result.push_back(files[index]);
    return result;
  }

  friend bool operator==(const FileRepresentation& a, const FileRepresentation& b) {
    return a.m_path == b.m_path;
  }

 private:
  static std::vector<size_t> displayOrder(const std::vector<QString>& paths);

  const QString m_path;
};

// A file of a commit with the kind of its change, which takes no part in
// equality or hashing.
class CommitFileRepresentation : public FileRepresentation {
 public:
  CommitFileRepresentation(DeltaType type, QString path)
      : FileRepresentation(std::move(path)), m_type(type) {}
  DeltaType type() const { return m_type; }

 private:
  const DeltaType m_type;
};

}  // namespace vantry
