/*
 * Builds the options of one tool run with paths that no longer depend on the current directory.
 * The constructor normalises the repository and the side paths once, so the session key, the
 * entries and later processes all work from the same absolute values.
 */
#include "handoff/DifftoolOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace vantry {

namespace {
// Only the user's own home is expanded: "~/src" becomes the home path plus "/src", while
// "~name/src" is left alone.
QString expandTilde(const QString& path) {
  if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
    return QDir::homePath() + path.mid(1);
  }
  return path;
}

QString describe(const std::optional<QString>& value) {
  return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("nil");
}

QString describe(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

QString normalizeDifftoolPath(const QString& path) {
  if (path.startsWith(QLatin1String("file:/"))) {
    const QUrl url(path, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile()) return url.toLocalFile();
    // Text that is not a valid URL, such as "file:/a%zz", is taken as a plain path after the five
    // characters of "file:". The rest starts with a slash, so this recurses only once.
    return normalizeDifftoolPath(path.mid(5));
  }
  if (!path.startsWith(QLatin1Char('/'))) return QDir::current().absoluteFilePath(path);
  return path;
}

// The repository is part of the session key, so different spellings of one folder, such as "." and
// its full path, must end up as the same text.
QString normalizeRepositoryPath(const std::optional<QString>& repo) {
  const QString standardized =
      QDir::cleanPath(QDir::current().absoluteFilePath(expandTilde(repo.value_or(QStringLiteral(".")))));
  // Empty when the folder does not exist; the cleaned absolute path is then kept.
  const QString resolved = QFileInfo(standardized).canonicalFilePath();
  return resolved.isEmpty() ? standardized : resolved;
}

// Relative paths are resolved against the current directory at this moment. setLocal and setRemote
// store their argument without this normalisation.
DifftoolOptions::DifftoolOptions(const std::optional<QString>& repo, std::optional<int32_t> pid,
                                 std::optional<QString> revspecA, std::optional<QString> revspecB,
                                 const QString& local, const QString& remote, const QString& merged,
                                 bool useMergeBase, bool unstaged, bool staged, bool isMerge)
    : m_repo(normalizeRepositoryPath(repo)),
      m_pid(pid),
      m_revspecA(std::move(revspecA)),
      m_revspecB(std::move(revspecB)),
      m_local(normalizeDifftoolPath(local)),
      m_remote(normalizeDifftoolPath(remote)),
      m_merged(normalizeDifftoolPath(merged)),
      m_useMergeBase(useMergeBase),
      m_unstaged(unstaged),
      m_staged(staged),
      m_isMerge(isMerge) {}

// Text for people to read: quotes inside values are not escaped here, unlike in the text used for
// the session key.
QString DifftoolOptions::description() const {
  const QString pidText = m_pid ? QString::number(*m_pid) : QStringLiteral("nil");
  const QStringList fields = {QStringLiteral("repo: \"") + m_repo + QLatin1Char('"'),
                              QStringLiteral("pid: ") + pidText,
                              QStringLiteral("revspecA: ") + describe(m_revspecA),
                              QStringLiteral("revspecB: ") + describe(m_revspecB),
                              QStringLiteral("local: \"") + m_local + QLatin1Char('"'),
                              QStringLiteral("remote: \"") + m_remote + QLatin1Char('"'),
                              QStringLiteral("merged: \"") + m_merged + QLatin1Char('"'),
                              QStringLiteral("useMergeBase: ") + describe(m_useMergeBase),
                              QStringLiteral("unstaged: ") + describe(m_unstaged),
                              QStringLiteral("staged: ") + describe(m_staged),
                              QStringLiteral("isMerge: ") + describe(m_isMerge)};
  return QStringLiteral("DifftoolOptions(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Compares the side paths and flags too, so options that are unequal can still belong to the same
// session.
bool DifftoolOptions::operator==(const DifftoolOptions& other) const {
  return m_repo == other.m_repo && m_pid == other.m_pid && m_revspecA == other.m_revspecA &&
         m_revspecB == other.m_revspecB && m_local == other.m_local && m_remote == other.m_remote &&
         m_merged == other.m_merged && m_useMergeBase == other.m_useMergeBase &&
         m_unstaged == other.m_unstaged && m_staged == other.m_staged && m_isMerge == other.m_isMerge;
}

}  // namespace vantry
