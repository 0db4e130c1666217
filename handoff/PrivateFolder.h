#pragma once

#include <QString>

#include <optional>

namespace vantry {

// The user's private folder that holds the session folders and the hand-off
// socket: "vantry" under XDG_RUNTIME_DIR, or "vantry-" and the user id in
// the temporary directory when there is no usable runtime folder. The tool
// and the application compute the same path from the same environment.
class PrivateFolder {
 public:
  // The folder's path; nothing is created or checked.
  static QString path();

  // Creates the folder (mode 0700) when missing and checks it with lstat: a
  // real folder (not a link), owned by this user, closed to everyone else.
  // Answers its path; throws HandoffError otherwise.
  static QString ensure();
  // As ensure; absent where ensure throws.
  static std::optional<QString> tryEnsure();

  // Creates `folder` (a path inside the private folder) with mode 0700, or
  // accepts it when it is already such a folder of this user; throws
  // HandoffError otherwise.
  static void ensureSubfolder(const QString& folder);
};

}  // namespace vantry
