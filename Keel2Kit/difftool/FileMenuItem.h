#pragma once

#include "GitCore/diff/DeltaType.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QIcon>
#include <QSize>
#include <QString>

#include <vector>

namespace vantry {

// One changed file as the file switcher lists it: the file's icon and a
// two-tone title, the folder part in the secondary label colour and the
// file name in the label colour. Immutable. Main thread only (the icon and
// type caches are not locked).
class FileMenuItem {
 public:
  static constexpr QSize kIconSize{16, 16};

  struct Run {
    QString text;
    platform::ui::SystemColor colour;
    bool operator==(const Run&) const = default;
  };

  // `path`: the absolute path (work tree and relative path joined), whose
  // extension gives the file type; `relativePath`: the path the title shows.
  FileMenuItem(const QString& path, const QString& relativePath, DeltaType deltaType);

  const QString& relativePath() const { return m_relativePath; }
  DeltaType deltaType() const { return m_deltaType; }
  // "docs/guide/" of docs/guide/intro.md; empty for a file at the top.
  const QString& folderPart() const { return m_folderPart; }
  const QString& fileName() const { return m_fileName; }
  QString title() const { return m_folderPart + m_fileName; }
  // The folder part, then the file name; an empty part is left out.
  std::vector<Run> titleRuns() const;
  // The file type's icon, worked out once per extension.
  QIcon icon() const;

 private:
  QString m_path;
  QString m_relativePath;
  DeltaType m_deltaType;
  QString m_folderPart;
  QString m_fileName;
};

}  // namespace vantry
