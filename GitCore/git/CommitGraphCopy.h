#pragma once

#include "GitCore/git/OID.h"

#include <git2.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class CommitGraphFile;

// A private copy of a repository's commit-graph in the form libgit2 reads:
// git writes chunks (the corrected commit dates among them) that make
// libgit2 refuse the whole file, and may split the graph into a chain of
// layers. The copy holds one layer with the OID fan-out, OID list, commit
// data (whose generation words keep git's topological levels) and extra
// edges only. It lives under the user's cache folder, keyed by the objects
// folder and the state of the source files, and is rebuilt when they
// change; nothing is ever written into the repository. A source or a copy
// that fails any check is ignored.
//
// A repository without a graph of git's gets one of its own from its first
// whole walk (CommitGraphBuilder), kept in the same folder and keyed by the
// objects folder's packs and alternates: a repack or a fetch that brings a
// pack makes it stale, and a commit added loose is simply newer than it.
class CommitGraphCopy {
 public:
  // The merged graph of the objects folder's commit-graph (the single file,
  // else the chain of layers); none when it has none or any part of it
  // fails a check.
  static std::optional<QByteArray> build(const QString& objectsFolder);

  // The file the copy for the objects folder's current graph is kept in;
  // none when the folder has no graph.
  static std::optional<QString> copyPath(const QString& objectsFolder);

  // Makes or reuses the copy for the repository's graph (without one, takes
  // the copy a walk kept, if any), hands it to the repository's object
  // database and answers the checked copy, from which parents and root
  // trees can be read without reading commit objects (a commit it lacks is
  // simply newer than the graph). Null, and the object database is left as
  // it was, when the repository has no usable graph or libgit2 refuses the
  // copy. Runs under the caller's hold of the repository.
  static std::shared_ptr<const CommitGraphFile> install(git_repository* repository);

  // The file a walk's own graph is kept in for the objects folder's current
  // packs; none when the folder cannot be read.
  static std::optional<QString> walkedCopyPath(const QString& objectsFolder);

  // A graph for a walk from `starts` over a repository without a graph of
  // git's: the checked copy kept for the objects folder's current state,
  // else one made now by reading every commit the starts reach, which is
  // then kept on another thread. Null when none can be made (see
  // CommitGraphBuilder). The repository is only read, without its lock.
  static std::shared_ptr<const CommitGraphFile> forWalk(git_repository* repository, const QList<OID>& starts);

  // The file a topological walk of the repository keeps which of its starts
  // no other start reaches (GenerationTopoWalkStarts), beside the copies;
  // none when the repository's folder is not known.
  static std::optional<QString> walkStartsPath(git_repository* repository);

  // Waits until every copy forWalk() set out to keep is written, or has
  // failed to be.
  static void waitUntilKept();
};

}  // namespace vantry
