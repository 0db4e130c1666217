#pragma once

#include "GitCore/diff/DeltaType.h"
#include "GitCore/diff/File.h"
#include "GitCore/diff/FileFlag.h"
#include "GitCore/diff/LiteDeltaKey.h"

#include <QString>

#include <optional>

namespace vantry {

// What every delta has, with or without its patch: flags, the two sides
// (absent where libgit2 gives no path), the kind of change and the
// similarity score of a rename or copy (0 to 100, else 0).
struct LiteDelta {
  FileFlag flags;
  std::optional<File> oldFile;
  std::optional<File> newFile;
  DeltaType type = DeltaType::unmodified;
  double similarity = 0;

  // The new path, else the old path, else the localised "<unknown>".
  QString displayPath() const;
  // The path the delta is shown and sorted by; none without either side.
  const QString* sortPath() const {
    if (newFile) return &newFile->path;
    if (oldFile) return &oldFile->path;
    return nullptr;
  }
  LiteDeltaKey liteDeltaKey() const;

 protected:
  LiteDelta() = default;
  bool sameLiteFields(const LiteDelta& other) const;
};

}  // namespace vantry
