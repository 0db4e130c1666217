#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace vantry {

// One usage signal of the repository window: an action and its text
// properties (a count as its decimal digits). Whoever owns the sink carries
// it to the analytics client.
struct RepositoryUsageSignal {
  QString action;
  QHash<QString, QString> properties;

  friend bool operator==(const RepositoryUsageSignal& a, const RepositoryUsageSignal& b) = default;
};

using RepositoryUsageSink = std::function<void(const RepositoryUsageSignal&)>;

namespace repositoryUsage {
inline const QString kSelectOneCommit = QStringLiteral("selectOneCommit");
inline const QString kSelectTwoCommits = QStringLiteral("selectTwoCommits");
inline const QString kSelectedConflictedFile = QStringLiteral("selectedConflictedFile");
inline const QString kChoseOneSideOfConflictedFile = QStringLiteral("choseOneSideOfConflictedFile");
inline const QString kChoseBothSidesOfConflictedFile = QStringLiteral("choseBothSidesOfConflictedFile");
inline const QString kResolveWithSide = QStringLiteral("resolveWithSide");
inline const QString kResolvedAllFiles = QStringLiteral("resolvedAllFiles");
inline const QString kSelectReference = QStringLiteral("selectReference");
inline const QString kShowCommitList = QStringLiteral("showCommitList");

inline const QString kFileExtension = QStringLiteral("fileExtension");
inline const QString kNumberOfConflictedFiles = QStringLiteral("numberOfConflictedFiles");
}  // namespace repositoryUsage

}  // namespace vantry
