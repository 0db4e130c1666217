#pragma once

#include "bench/BenchInputs.h"

#include <QProcess>
#include <QTemporaryDir>

namespace vantry::bench {

// A repository whose merge left one file conflicted, git's three versions of
// it beside it, and an application of its own listening (offscreen, a home
// and runtime folder of its own), as git's mergetool finds them. `steps` is
// what the merge window does once it has painted (MergeWindowScript's
// steps); empty leaves the window open.
class MergetoolSession {
 public:
  MergetoolSession(const MergeVersions& versions, const QString& fileName, const QString& steps);
  ~MergetoolSession();
  MergetoolSession(const MergetoolSession&) = delete;
  MergetoolSession& operator=(const MergetoolSession&) = delete;

  bool isReady() const { return m_ready; }
  qint64 applicationPid() const { return m_application.processId(); }

  // git's three versions, and the conflicted file.
  QString basePath() const;
  QString localPath() const;
  QString remotePath() const;
  QString mergedPath() const;
  // The environment the application runs in, for a peer run the same way.
  const QProcessEnvironment& environment() const { return m_environment; }

  // One request, as git makes it; the tool's exit code (253: not resolved).
  int runTool() const;
  // The same, not waited for: the tool process is `tool`'s.
  void startTool(QProcess& tool) const;

 private:
  void git(const QStringList& arguments) const;
  void commit(const QString& message) const;
  bool waitForListening() const;

  const QString m_fileName;
  QTemporaryDir m_runtime;
  QTemporaryDir m_home;
  QTemporaryDir m_repository{QStringLiteral("/dev/shm/vantry-bench-mergetool-XXXXXX")};
  QTemporaryDir m_scratch;
  QProcessEnvironment m_environment;
  QProcess m_application;
  bool m_ready = false;
};

}  // namespace vantry::bench
