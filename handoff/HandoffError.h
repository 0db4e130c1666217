#pragma once

#include <QString>

#include <stdexcept>

namespace vantry {

// A failure of the session hand-off: a folder, a metadata file, a side-file
// copy or the connection to the application. `what()` is the description
// shown to the user (UTF-8).
class HandoffError : public std::runtime_error {
 public:
  explicit HandoffError(const QString& description)
      : std::runtime_error(description.toStdString()), m_description(description) {}
  const QString& description() const { return m_description; }

 private:
  QString m_description;
};

}  // namespace vantry
