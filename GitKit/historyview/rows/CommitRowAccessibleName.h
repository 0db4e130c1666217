#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vantry {

class Commit;
class RepositoryController;

// What a screen reader says for a history row: the subject, then the
// author, the date as the row shows it and the row's reference chips, so
// that one row is told from another as a sighted user tells them.
class CommitRowAccessibleName {
 public:
  static QString of(const Commit& commit, const QStringList& references, const QDateTime& now);
  // With the chips `controller`'s repository puts on the row; none without
  // a controller.
  static QString of(const Commit& commit, const RepositoryController* controller, const QDateTime& now);
};

}  // namespace vantry
