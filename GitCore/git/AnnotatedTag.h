#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/LibGitObject.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

// A tag object of its own, held by the reference of an annotated tag.
// Equal and hashed by its name.
class AnnotatedTag final : public GitObject<git_tag> {
 public:
  AnnotatedTag(LibGitHandle<git_tag> handle, std::shared_ptr<Repository> repository);

  // git_tag_name; needs no lock (a looked-up tag object never changes).
  QString name() const override;
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  // The tag object peeled to its commit under the lock; throws when it names
  // something that leads to no commit (a tree, a blob).
  std::optional<Commit> peeledCommit() const override;
  const LibGitObject<git_tag>& libgitObject() const override { return m_libgitObject; }
  OID oid() const override { return gitObjectId(m_libgitObject.object()); }

  friend bool operator==(const AnnotatedTag& a, const AnnotatedTag& b) { return a.name() == b.name(); }

 private:
  LibGitObject<git_tag> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
};

inline size_t qHash(const AnnotatedTag& tag, size_t seed = 0) { return qHash(tag.name(), seed); }

}  // namespace vantry
