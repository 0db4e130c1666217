#pragma once

#include <QIcon>
#include <QString>

namespace vantry {

// The icon a file gets in search tokens, result rows and file lists, with
// the fallback each of them uses (FileIconImage finds the type and the
// names). Reads the file system.
class FileIcons {
 public:
  enum class Fallback {
    data,         // generic data: tokens and result rows
    genericItem,  // a generic item: file lists
  };

  static QIcon icon(const QString& path, Fallback fallback);
  // The theme name of the icon `icon()` gives (tests and pictures read it).
  static QString iconName(const QString& path, Fallback fallback);
};

}  // namespace vantry
