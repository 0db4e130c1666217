#pragma once

#include <QList>
#include <QUrl>

namespace vantry::app {

// What the application asks of a comparison document when it hands it files:
// the comparison document adopts it, so that the document controller can
// group opened files into one comparison without knowing its window.
class FileComparison {
 public:
  virtual ~FileComparison() = default;

  // Appends one file entry per URL, in order, as one addition.
  virtual void addFileEntries(const QList<QUrl>& files) = 0;
  virtual int entryCount() const = 0;
};

}  // namespace vantry::app
