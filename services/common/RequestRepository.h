#pragma once

#include <QString>

#include <exception>
#include <memory>

namespace vantry {

class Repository;

// How a service request reaches the repository it names by path.
struct RequestRepository {
  // The process-wide cached repository at `repositoryPath` (never created),
  // its commit-graph left unread; with `asDirectory` the path is taken as a
  // folder. Throws what opening throws (LibGitError); null when there is no
  // repository there.
  static std::shared_ptr<Repository> open(const QString& repositoryPath, bool asDirectory);

  // The text a failure is logged with.
  static QString describe(const std::exception& error);
};

}  // namespace vantry
