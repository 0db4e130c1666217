#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vantry::test {

struct ProcessResult {
  int exitCode = -1;
  bool crashed = false;
  QByteArray output;
  QByteArray errorOutput;
};

// Runs `program` in `folder` with `environment`, standard input closed, and
// waits for it (up to two minutes). With `ownProcessGroup` the child leads
// a process group of its own, as a command started from a shell does.
ProcessResult runProcess(const QString& program, const QStringList& arguments, const QString& folder,
                         const QProcessEnvironment& environment, bool ownProcessGroup = false);

// A private runtime folder for one test (the hand-off socket and the
// session folders live there), the environment that points the tool at the
// receiver, and the receiver's clean-up.
class HandoffSandbox {
 public:
  HandoffSandbox();
  ~HandoffSandbox();

  QProcessEnvironment& environment() { return m_environment; }
  QString logPath() const { return m_log; }
  // The requests the receiver got, one encoded request a line.
  QList<QByteArray> receivedRequests() const;

  ProcessResult runTool(const QStringList& arguments, const QString& folder);
  // `git` with `arguments`, in `folder`.
  ProcessResult git(const QStringList& arguments, const QString& folder, bool ownProcessGroup = false);

  void stopReceiver();

 private:
  QTemporaryDir m_runtime;
  QString m_log;
  QByteArray m_previousRuntime;
  QProcessEnvironment m_environment;
};

// A repository in a temporary folder with an initial commit.
QString makeRepository(HandoffSandbox& sandbox, const QString& parent);
void writeFile(const QString& path, const QByteArray& contents);
QByteArray readFile(const QString& path);

}  // namespace vantry::test
