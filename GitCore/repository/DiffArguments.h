#pragma once

#include "GitCore/git/Commit.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vantry {

class Repository;

// The revisions and paths of a diff request's words, told apart as git's
// diff does. Without a "--", each leading word that names a commit is a
// revision, and the first that does not starts the paths, each of which
// must be in the work tree; a word that is both a revision and a file is
// ambiguous. After "--" every word is a path, and every word before it a
// revision. At most two revisions.
class DiffArguments {
 public:
  // `words` before any "--", `separatedPaths` after it (none without one).
  // Reads the repository and its work tree.
  static DiffArguments interpret(const Repository& repository, const QStringList& words,
                                 const std::optional<QStringList>& separatedPaths);

  // In the words' order; empty when `error` is set.
  std::vector<Commit> revisions;
  QStringList revisionNames;
  QStringList paths;
  // What the words got wrong, worded for the user, naming the word.
  std::optional<QString> error;
};

}  // namespace vantry
