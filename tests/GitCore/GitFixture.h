#pragma once

#include <git2.h>

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace vantry::test {

// A git repository made by a test in its own temporary folder with the git
// command. The test main has already isolated HOME and the system
// configuration. Every git run gets the next of a strictly increasing series
// of author and committer dates, so commit times order as the calls do.
class GitRepo {
 public:
  // Makes a repository with a working tree whose first branch is "main";
  // with `init` false only the empty folder exists.
  explicit GitRepo(bool init = true);

  const QString& path() const { return m_path; }
  QUrl url() const { return QUrl::fromLocalFile(m_path); }
  QString filePath(const QString& relativePath) const { return m_path + QLatin1Char('/') + relativePath; }

  // Runs git with `arguments` in the repository folder (or `workingFolder`)
  // and answers its standard output, trimmed. A non-zero exit is a test
  // failure unless `exitCode` receives it.
  QString git(const QStringList& arguments, int* exitCode = nullptr,
              const QString& workingFolder = QString());

  // Writes a file (making its folders) with `contents` as UTF-8.
  void writeFile(const QString& relativePath, const QString& contents);
  void writeBytes(const QString& relativePath, const QByteArray& contents);

  // Writes `relativePath`, stages everything and commits it; answers the
  // new commit's id.
  QString commitFile(const QString& relativePath, const QString& contents, const QString& message);
  // Stages everything and commits it (allowing an empty commit).
  QString commitAll(const QString& message);

  QString head() { return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}); }

  // Sets a variable for the git runs from now on. A test sets it here rather
  // than in this process's environment: adding or changing one there can
  // crash or mislead readers on other threads.
  void setVariable(const QString& name, const QString& value) { m_variables.insert(name, value); }
  // git's own bytes of the object of `type` ("tree", "blob"...) at `revision`.
  QByteArray storedBytes(const char* type, const QString& revision) const;

 private:
  QTemporaryDir m_folder;
  QString m_path;
  QProcessEnvironment m_variables;
  static int s_tick;
};

// The id of a hexadecimal object name.
git_oid rawId(const QString& hex);

// A repository with a.txt committed and a submodule "sub" (a repository of
// its own with x.txt), the submodule committed too.
struct RepositoryWithSubmodule {
  RepositoryWithSubmodule();
  GitRepo inner;
  GitRepo repo;
};

// f.txt changed from a common base on main and, `commits` times, on a new
// `branch`, which is left checked out: replaying one onto the other stops at
// a conflict.
void makeDivergedBranches(GitRepo& repo, const QString& branch, int commits);

// Collects the messages the log writes while it lives, private arguments
// shown, with nothing written to stderr.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<QString> messages();
  // The messages that begin with "libgit error: ".
  std::vector<QString> libgitErrors();
  // The messages logged at error level.
  std::vector<QString> errors();
  void clear();

 private:
  std::mutex m_mutex;
  std::vector<QString> m_messages;
  std::vector<QString> m_errors;
};

}  // namespace vantry::test
