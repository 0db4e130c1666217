#pragma once

#include <QString>

#include <stdexcept>

namespace vantry {

// A failure of the tool itself; `what()` is the text after "Error: ".
class ToolError : public std::runtime_error {
 public:
  static ToolError noRepository(const QString& path) {
    return ToolError(QStringLiteral("No repository found at: ") + path);
  }
  // `path` as the user typed it.
  static ToolError noSuchPath(const QString& path) {
    return ToolError(path + QStringLiteral(": no such file or folder"));
  }
  static ToolError invalidPath(const QString& path) {
    return ToolError(QStringLiteral("Invalid path: ") + path);
  }

 private:
  explicit ToolError(const QString& description) : std::runtime_error(description.toStdString()) {}
};

}  // namespace vantry
