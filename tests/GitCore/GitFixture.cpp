/*
 * Builds throwaway git repositories by running the git command, and records what the log writes.
 * Changes to a repository go through GitRepo::git, which gives each child its folder, dates and
 * editor variables; the commit helpers and the ready-made histories at the end are built on it.
 * LogCapture switches the log's shared settings in its constructor and puts fixed values back in
 * its destructor, so two captures must not overlap. Its lists are guarded by a mutex because log
 * entries can arrive from other threads.
 */
#include "tests/GitCore/GitFixture.h"

#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace vantry::test {

// Shared by all repositories, so dates keep rising across two of them in one test, such as a
// submodule and its parent.
int GitRepo::s_tick = 0;

GitRepo::GitRepo(bool init) : m_folder(QDir::tempPath() + QStringLiteral("/vantry-git-XXXXXX")) {
  // Symbolic links resolved, so that paths libgit2 answers compare equal.
  m_path = QFileInfo(m_folder.path()).canonicalFilePath();
  if (init) {
    // Naming the branch keeps the result independent of any init.defaultBranch setting.
    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    // git refuses to commit without an identity; this one lives in the repository's own
    // configuration, so no global one is needed.
    git({QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Test User")});
    git({QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("user@example.com")});
    git({QStringLiteral("config"), QStringLiteral("commit.gpgsign"), QStringLiteral("false")});
  }
}

// Hands back standard output as it came, without the trimming and UTF-8 decoding of git(), so
// trailing newlines and arbitrary bytes of the object survive. Variables set with setVariable do
// not reach this run.
QByteArray GitRepo::storedBytes(const char* type, const QString& revision) const {
  QProcess git;
  git.setWorkingDirectory(m_path);
  git.start(QStringLiteral("git"), {QStringLiteral("cat-file"), QString::fromLatin1(type), revision});
  git.waitForFinished(-1);
  return git.readAllStandardOutput();
}

// The length is passed along, so an abbreviated name is accepted too: the digits given fill the
// front of the id and the rest is zero.
git_oid rawId(const QString& hex) {
  git_oid id;
  const QByteArray bytes = hex.toLatin1();
  git_oid_fromstrn(&id, bytes.constData(), size_t(bytes.size()));
  return id;
}

QString GitRepo::git(const QStringList& arguments, int* exitCode, const QString& workingFolder) {
  QProcess process;
  process.setWorkingDirectory(workingFolder.isEmpty() ? m_path : workingFolder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The "@" makes git read the number as seconds since the epoch. The first run gets 1700000060,
  // the second 1700000120. commitAll uses three runs (add, commit, rev-parse), so back-to-back
  // commits lie 180 seconds apart.
  const QString date = QStringLiteral("@%1 +0000").arg(1700000000 + 60 * ++s_tick);
  environment.insert(QStringLiteral("GIT_AUTHOR_DATE"), date);
  environment.insert(QStringLiteral("GIT_COMMITTER_DATE"), date);
  // Rebases and merges must never wait for an editor.
  environment.insert(QStringLiteral("GIT_EDITOR"), QStringLiteral("true"));
  environment.insert(QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("true"));
  // Inserted last, so a variable the test sets wins over the dates and editors above.
  environment.insert(m_variables);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral("git"), arguments);
  process.waitForFinished(60000);
  // A child ended by a signal has no exit code of its own; -1 makes it count as a failure.
  const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  if (exitCode) {
    *exitCode = code;
  } else if (code != 0) {
    // A non-fatal failure, because the fatal ASSERT macros only work in functions returning void;
    // the caller therefore carries on with whatever output there was.
    ADD_FAILURE() << "git " << arguments.join(QLatin1Char(' ')).toStdString() << " failed with " << code
                  << ": " << process.readAllStandardError().toStdString();
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void GitRepo::writeBytes(const QString& relativePath, const QByteArray& contents) {
  const QString path = filePath(relativePath);
  // QFile does not create missing parent folders.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(contents);
}

void GitRepo::writeFile(const QString& relativePath, const QString& contents) {
  writeBytes(relativePath, contents.toUtf8());
}

QString GitRepo::commitFile(const QString& relativePath, const QString& contents, const QString& message) {
  writeFile(relativePath, contents);
  return commitAll(message);
}

QString GitRepo::commitAll(const QString& message) {
  // With -A deletions and untracked files are staged as well, so the commit holds the whole state
  // of the working tree.
  git({QStringLiteral("add"), QStringLiteral("-A")});
  git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
       message});
  return head();
}

LogCapture::LogCapture() {
  platform::Log::setStderrEnabled(false);
  platform::Log::setPrivateShown(true);
  // The observer keeps a pointer to this object, which is why the class cannot be copied and the
  // destructor has to remove it.
  platform::Log::setObserver([this](const platform::LogEntry& entry) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(entry.message);
    // An error lands in both lists, so messages() stays the complete sequence.
    if (entry.level == platform::LogLevel::error) m_errors.push_back(entry.message);
  });
}

LogCapture::~LogCapture() {
  platform::Log::setObserver(nullptr);
  platform::Log::setPrivateShown(false);
  platform::Log::setStderrEnabled(true);
}

std::vector<QString> LogCapture::messages() {
  std::lock_guard lock(m_mutex);
  return m_messages;
}

std::vector<QString> LogCapture::libgitErrors() {
  std::vector<QString> errors;
  // messages() takes the lock and answers a copy. Locking here as well would deadlock, since the
  // mutex is not recursive.
  for (const QString& message : messages()) {
    if (message.startsWith(QLatin1String("libgit error: "))) errors.push_back(message);
  }
  return errors;
}

std::vector<QString> LogCapture::errors() {
  std::lock_guard lock(m_mutex);
  return m_errors;
}

void LogCapture::clear() {
  std::lock_guard lock(m_mutex);
  m_errors.clear();
  m_messages.clear();
}

void makeDivergedBranches(GitRepo& repo, const QString& branch, int commits) {
  repo.commitFile(QStringLiteral("f.txt"), QStringLiteral("base\n"), QStringLiteral("base"));
  // Created but not checked out, so the next commit moves main alone and the branch stays at the
  // base.
  repo.git({QStringLiteral("branch"), branch});
  repo.commitFile(QStringLiteral("f.txt"), QStringLiteral("main\n"), QStringLiteral("on main"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), branch});
  for (int i = 1; i <= commits; ++i) {
    // For branch "topic" and two commits, f.txt reads "topic 1" and then "topic 2", each also
    // being the commit message.
    const QString text = QStringLiteral("%1 %2").arg(branch).arg(i);
    repo.commitFile(QStringLiteral("f.txt"), text + QLatin1Char('\n'), text);
  }
}

RepositoryWithSubmodule::RepositoryWithSubmodule() {
  // The inner repository needs a commit before it is added, as the submodule is cloned from it and
  // checked out.
  inner.commitFile(QStringLiteral("x.txt"), QStringLiteral("x\n"), QStringLiteral("inner"));
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  // git blocks the file protocol for submodule clones by default; the setting is given for this
  // one command only.
  repo.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
            QStringLiteral("add"), QStringLiteral("-q"), inner.path(), QStringLiteral("sub")});
  repo.commitAll(QStringLiteral("add submodule"));
}

}  // namespace vantry::test
