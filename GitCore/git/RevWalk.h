#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitObject.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/RevWalkOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

class CommitGraphFile;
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
// them, nor is the making of libgit2's walker, which has a mutex of its own;
// looking commits up is, only while the walker's mutex is not held, so the
// two locks are never held in both orders. libgit2's walker is made by the
// first operation, so that making a RevWalk never fails.
//
// A topological order (with or without time) of a repository with a
// commit-graph and nothing hidden is found a commit at a time
// (GenerationTopoWalk), in exactly libgit2's order; so is that order of a
// shallow clone, whose roots end the walk as if they had no parents. Which
// of its starts no other start reaches is remembered for the repository
// (GenerationTopoWalkStarts), so that a walk from the same starts again
// gives its first commit without first reading down to the oldest. Such a
// walk of a repository without a commit-graph reads a graph of its own
// first (CommitGraphCopy::forWalk), unless the repository was opened not to
// read one. Every other walk is libgit2's, which reads the whole history
// before its first commit. Starts are kept until the first pull decides
// which walk runs.
class RevWalk {
 public:
  explicit RevWalk(std::shared_ptr<Repository> repository);
  ~RevWalk();
  RevWalk(const RevWalk&) = delete;
  RevWalk& operator=(const RevWalk&) = delete;

  // Makes libgit2's walker when none is made yet, without waiting for the
  // repository lock. Throws LibGitError when libgit2 cannot make it, as
  // every operation below then does.
  const LibGitObject<git_revwalk>& libgitObject() const;
  const std::shared_ptr<Repository>& repository() const { return m_repository; }

  std::shared_ptr<RevWalkClient> client() const;
  void setClient(const std::shared_ptr<RevWalkClient>& client);

  // Makes `client` the client, then sets the order (which restarts a walk
  // in progress). Throws LibGitError.
  void setSorting(RevWalkOptions options, const std::shared_ptr<RevWalkClient>& client);
  // Starting points and hidden commits; each throws LibGitError, as
  // libgit2 does for a start that names no commit (a glob skips those), the
  // error naming the reference when its object cannot be read. A glob
  // pushes every reference it can and then throws the first failure.
  void pushHead();
  void pushGlob(const QString& glob);
  // pushGlob() of each in turn, in the same order, reading the references
  // once for all that name a folder ("refs/heads/*").
  void pushGlobs(const QStringList& globs);
  void push(const OID& oid);
  // push() for a start that may name a tree or a blob (a tag of one), which
  // is skipped as a glob skips it: false, nothing pushed and nothing logged.
  bool pushIfCommit(const OID& oid);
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
  // The graph the walk in progress reads, the repository's or its own; null
  // when libgit2 walks, and before the first pull. A commit the walk gives
  // that it lacks is newer than it.
  std::shared_ptr<const CommitGraphFile> walkGraph() const;

  // Each walker has a libgit2 walker of its own.
  friend bool operator==(const RevWalk& a, const RevWalk& b) { return &a == &b; }

 private:
  std::optional<OID> unlockedNext(const RevWalkClient* caller);
  // The commit a start names; none for a glob's start that names none.
  std::optional<OID> startCommit(const OID& oid, bool fromGlob) const;
  void pushStartReference(const QString& name, bool fromGlob);
  // Pushes the commit a glob's reference names, or the one its packed tag
  // was peeled to, when the commit-graph holds it: no object is read. False,
  // and nothing pushed, otherwise.
  bool pushStartInGraph(const git_reference& reference);
  // Pushes each of `references` as a glob's, keeping the first failure.
  void pushGlobReferences(const std::vector<const git_reference*>& references,
                          std::optional<LibGitError>& failure);
  void pushStart(const OID& commit);
  // Hands the kept starts to libgit2, which walks from then on.
  void handOverToLibGit();
  void endWalk();

  mutable std::mutex m_mutex;
  // Guards the making of libgit2's walker only.
  mutable std::mutex m_makingMutex;
  mutable std::atomic<bool> m_libgitObjectMade = false;
  mutable LibGitObject<git_revwalk> m_libgitObject;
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
  // What libgit2 was handed, for a walk that takes over when libgit2 fails
  // before its first commit.
  QList<OID> m_handedStarts;
  bool m_libgitHides = false;
  std::unique_ptr<GenerationTopoWalk> m_generationWalk;
  std::shared_ptr<const CommitGraphFile> m_walkGraph;
};

}  // namespace vantry
