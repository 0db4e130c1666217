#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"

#include <QHashFunctions>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace vantry {

class Reference;
class Repository;

// A local or remote-tracking branch named by its branch name ("main",
// "origin/main"). It holds no libgit2 handle: every operation looks the
// reference up again, so a Branch stays a valid value after its reference
// moved or vanished. Equal and hashed by name() alone.
class Branch final : public GitObjectProtocol {
 public:
  Branch(std::shared_ptr<Repository> repository, QString name, bool isRemote);

  static const QString& localPrefix();   // "refs/heads/"
  static const QString& remotePrefix();  // "refs/remotes/"

  // The branch name. This is also the name the object protocol shows;
  // shortName() is the display label.
  QString name() const override { return m_name; }
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  std::optional<Commit> peeledCommit() const override { return commit(); }

  bool isRemote() const { return m_isRemote; }
  bool isLocal() const { return !m_isRemote; }
  QString fullName() const { return (m_isRemote ? remotePrefix() : localPrefix()) + m_name; }

  // A local name unchanged; for a remote-tracking name the text after its
  // first "/" (empty when there is none).
  QString shortName() const { return nameWithoutRemote(m_name, m_isRemote); }
  static QString nameWithoutRemote(const QString& name, bool isRemote);

  // None when the reference is missing (the lookup logged why).
  std::optional<Reference> reference() const;
  // The remote of a remote-tracking branch; none (logged) when libgit2
  // cannot tell, e.g. when that remote is no longer configured.
  std::optional<QString> remoteName() const;
  // The tracked branch; none without a configured upstream (noted at debug
  // level only), or when libgit2 fails (logged).
  std::optional<Branch> upstream() const;
  // Commits ahead of and behind the upstream; none without upstream or
  // reference. Throws LibGitError when libgit2 cannot count.
  std::optional<std::pair<size_t, size_t>> aheadBehind() const;
  bool isHead() const;
  // None without reference; throws when the reference cannot be peeled.
  std::optional<Commit> commit() const;

  friend bool operator==(const Branch& a, const Branch& b) { return a.m_name == b.m_name; }

 private:
  std::shared_ptr<Repository> m_repository;
  QString m_name;
  bool m_isRemote;
};

inline size_t qHash(const Branch& branch, size_t seed = 0) { return qHash(branch.name(), seed); }

}  // namespace vantry

template <>
struct std::hash<vantry::Branch> {
  size_t operator()(const vantry::Branch& branch) const noexcept { return qHash(branch.name()); }
};
