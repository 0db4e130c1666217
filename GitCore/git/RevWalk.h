#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/LibGitObject.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/RevWalkOptions.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace vantry {

class GenerationTopoWalk;
class Repository;

// The consumer of a walker. The walker holds it weakly and knows it by
// object identity.
class RevWalkClient {
 public:
  virtual ~RevWalkClient() = default;
};

// A libgit2 revision walker over one repository, serving one client at a
// time: the consumer that sets the order becomes the client, and a pull
// gives commits only to the current client.
//
// Its operations run one at a time, from any thread: each is a synchronous
// call serialised by the walker's own mutex, so a caller waits for the one
// before it. The walker's own libgit2 calls are not made under the
// repository lock (the handle is the walker's alone), nor are the reads of
// starting points and commits it makes itself, as libgit2's walker makes
// them; creating the walker and looking commits up are, the look-up only
// once the walker's mutex is released, so the two locks are never held in
// both orders.
//
// A topological order (with or without time) of a repository with a
// commit-graph and nothing hidden is found a commit at a time
// (GenerationTopoWalk), in exactly libgit2's order; every other walk is
// libgit2's, which reads the whole history before its first commit. Starts
// are kept until the first pull decides which walk runs.
class RevWalk {
 public:
  // Throws LibGitError when libgit2 cannot create the walker.
  explicit RevWalk(std::shared_ptr<Repository> repository);
  ~RevWalk();
  RevWalk(const RevWalk&) = delete;
  RevWalk& operator=(const RevWalk&) = delete;

  const LibGitObject<git_revwalk>& libgitObject() const { return m_libgitObject; }
  const std::shared_ptr<Repository>& repository() const { return m_repository; }

  std::shared_ptr<RevWalkClient> client() const;
  void setClient(const std::shared_ptr<RevWalkClient>& client);

  // Makes `client` the client, then sets the order (which restarts a walk
  // in progress). Throws LibGitError.
  void setSorting(RevWalkOptions options, const std::shared_ptr<RevWalkClient>& client);
  // Starting points and hidden commits; each throws LibGitError, as
  // libgit2 does for a start that names no commit (a glob skips those).
  void pushHead();
  void pushGlob(const QString& glob);
  void push(const OID& oid);
  void pushReference(const QString& name);
  void hideReference(const QString& name);
  // Leaves out `commit` and its ancestors.
  void hide(const OID& commit);

  // The next commit id; none when the walk is over or `caller` is not the
  // current client (libgit2 is then not called). Throws LibGitError for any
  // other libgit2 failure. The end of a walk resets libgit2's walker: push
  // again before pulling more.
  std::optional<OID> next(const RevWalkClient* caller);
  // next() and the commit looked up under the repository lock. An error of
  // next() gives none; an error of the look-up throws LibGitError.
  std::optional<Commit> nextCommit(const RevWalkClient* caller);

  friend bool operator==(const RevWalk& a, const RevWalk& b) { return a.m_libgitObject == b.m_libgitObject; }

 private:
  std::optional<OID> unlockedNext(const RevWalkClient* caller);
  // The commit a start names; none for a glob's start that names none.
  std::optional<OID> startCommit(const OID& oid, bool fromGlob) const;
  void pushStartReference(const QString& name, bool fromGlob);
  void pushStart(const OID& commit);
  // Hands the kept starts to libgit2, which walks from then on.
  void handOverToLibGit();
  void endWalk();

  mutable std::mutex m_mutex;
  LibGitObject<git_revwalk> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
  std::weak_ptr<RevWalkClient> m_client;
  // libgit2's order, mirrored: its end of a walk resets it to none.
  RevWalkOptions m_sorting;
  // Commits pushed and not yet handed to libgit2, in push order.
  QList<OID> m_starts;
  // libgit2 holds the starts and hidden commits of this walk; it has been
  // given starts; it has given a commit and not yet reached the end.
  bool m_libgitWalks = false;
  bool m_libgitHasStarts = false;
  bool m_libgitWalking = false;
  std::unique_ptr<GenerationTopoWalk> m_generationWalk;
};

}  // namespace vantry
