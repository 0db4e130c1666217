#pragma once

#include "handoff/DiffToolSession.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantry {

// The options of one git difftool run of the tool. The initialiser makes
// the repository and the three paths absolute (see normalizeDifftoolPath).
class DifftoolOptions : public DiffToolSession {
 public:
  DifftoolOptions(const std::optional<QString>& repo, std::optional<int32_t> pid,
                  std::optional<QString> revspecA, std::optional<QString> revspecB, const QString& local,
                  const QString& remote, const QString& merged, bool useMergeBase, bool unstaged, bool staged,
                  bool isMerge);

  const QString& repo() const override { return m_repo; }
  std::optional<int32_t> pid() const override { return m_pid; }
  const std::optional<QString>& revspecA() const override { return m_revspecA; }
  const std::optional<QString>& revspecB() const override { return m_revspecB; }

  const QString& local() const { return m_local; }
  void setLocal(const QString& local) { m_local = local; }
  const QString& remote() const { return m_remote; }
  void setRemote(const QString& remote) { m_remote = remote; }
  const QString& merged() const { return m_merged; }
  bool useMergeBase() const { return m_useMergeBase; }
  bool unstaged() const { return m_unstaged; }
  bool staged() const { return m_staged; }
  bool isMerge() const { return m_isMerge; }

  // "DifftoolOptions(repo: ..., pid: ..., ...)", every field with its value.
  QString description() const;

  bool operator==(const DifftoolOptions& other) const;

 private:
  QString m_repo;
  std::optional<int32_t> m_pid;
  std::optional<QString> m_revspecA;
  std::optional<QString> m_revspecB;
  QString m_local;
  QString m_remote;
  QString m_merged;
  bool m_useMergeBase;
  bool m_unstaged;
  bool m_staged;
  bool m_isMerge;
};

// A side path as git passes it, made absolute: a "file:" URL gives its
// decoded path, a relative path is taken against the current directory, an
// absolute path ("/dev/null" included) stays as it is.
QString normalizeDifftoolPath(const QString& path);

// The repository path of a session: "." when absent, tilde expanded,
// standardised, absolute against the current directory, links resolved.
QString normalizeRepositoryPath(const std::optional<QString>& repo);

}  // namespace vantry
