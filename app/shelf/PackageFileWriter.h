#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <variant>

namespace vantry::app {

// What one file of a saved comparison package holds: bytes (the record, a
// clipping's text) or a symbolic link's destination (a compared file).
struct PackageLink {
  QString destination;
};
using PackageFileContent = std::variant<QByteArray, PackageLink>;

class PackageWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Puts `content` at `path`: written whole under a temporary name beside it,
// then renamed over it, so that `path` holds either what it held or all of
// the new content, and a failure leaves nothing behind. The one place that
// writes a package's files. Throws PackageWriteError naming the path and the
// system's reason.
void writePackageFile(const QString& path, const PackageFileContent& content);

}  // namespace vantry::app
