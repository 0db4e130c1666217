#pragma once

#include <git2.h>

#include <QByteArray>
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
class CommitGraphCopy {
 public:
  // The merged graph of the objects folder's commit-graph (the single file,
  // else the chain of layers); none when it has none or any part of it
  // fails a check.
  static std::optional<QByteArray> build(const QString& objectsFolder);

  // The file the copy for the objects folder's current graph is kept in;
  // none when the folder has no graph.
  static std::optional<QString> copyPath(const QString& objectsFolder);

  // Makes or reuses the copy for the repository's graph, hands it to the
  // repository's object database and answers the checked copy, from which
  // parents and root trees can be read without reading commit objects (a
  // commit it lacks is simply newer than the graph). Null, and the object
  // database is left as it was, when the repository has no usable graph or
  // libgit2 refuses the copy. Runs under the caller's hold of the repository.
  static std::shared_ptr<const CommitGraphFile> install(git_repository* repository);
};

}  // namespace vantry
