#pragma once

#include "GitCore/repository/ReferenceManager.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "tests/GitKit/FakeAvatarScope.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

namespace vantry::test {

// A repository whose commits show what the commit views tell apart: a root
// commit with a one-line message, a merge of two parents, a commit whose
// author wrote it long before committing it and whose message has blank
// lines around a long body, one written by someone other than its
// committer, one touching many files in folders, and a tag at HEAD. The
// document has read it.
class CommitInspectorTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    commitAsAuthor();
    root = repo.commitFile(S("a.txt"), S("one\n"), S("Root"));
    repo.git({S("checkout"), S("-q"), S("-b"), S("topic")});
    topic = repo.commitFile(S("b.txt"), S("topic\n"), S("Topic work"));
    repo.git({S("checkout"), S("-q"), S("main")});
    repo.commitFile(S("a.txt"), S("two\n"), S("Main work"));
    repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("Merge branch 'topic'"), S("topic")});
    merge = repo.head();
    repo.writeFile(S("c.txt"), S("c\n"));
    repo.git({S("add"), S("c.txt")});
    repo.git({S("commit"), S("-q"), S("--date=@1600000000 +0000"), S("-m"), longMessage()});
    longCommit = repo.head();
    restoreCommitter();
    repo.writeFile(S("d.txt"), S("d\n"));
    repo.git({S("add"), S("d.txt")});
    repo.git({S("commit"), S("-q"), S("--author=Ada Other <ada@example.com>"), S("-m"),
              S("Someone else's work\n\n  \n\t\n")});
    otherAuthor = repo.head();
    commitAsAuthor();
    for (int i = 0; i < kManyFiles; ++i)
      repo.writeFile(S("src/part%1/file%2.txt").arg(i % 3).arg(i), S("%1\n").arg(i));
    many = repo.commitAll(S("Touch many files\n\nEvery part gets its files."));
    repo.git({S("tag"), S("v1")});
    restoreCommitter();
    document = openDocument(repo);
    ASSERT_TRUE(pumpMainUntil([&] {
      const auto references = document->repositoryController()->referenceManager();
      return references && references->tags(oid(many)).size() == 1;
    }));
  }

  // The test environment names a committer other than the author; commits
  // made after this are made by one person.
  void commitAsAuthor() {
    repo.setVariable(S("GIT_COMMITTER_NAME"), S("Test Author"));
    repo.setVariable(S("GIT_COMMITTER_EMAIL"), S("author@example.com"));
  }
  void restoreCommitter() {
    repo.setVariable(S("GIT_COMMITTER_NAME"), S("Test Committer"));
    repo.setVariable(S("GIT_COMMITTER_EMAIL"), S("committer@example.com"));
  }

  static constexpr int kManyFiles = 30;

  static QString longMessage() {
    QString message = S("\n\nA subject that goes on and on about what changed\n\nFirst paragraph.\n\n");
    for (int i = 1; i <= 40; ++i) message += S("Line %1 of a long explanation.\n").arg(i);
    return message + S("\n\n");
  }

  RepositoryWindow* attachWindow() {
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    auto* window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
    return window;
  }

  static OID oid(const QString& sha) { return *OID::fromRawValue(sha); }
  Changeset changeset(const QString& sha) { return Changeset::forCommit(commit(*document, sha)); }

  FakeAvatarScope avatars;
  GitRepo repo;
  QString root, topic, merge, longCommit, otherAuthor, many;
  std::shared_ptr<RepositoryDocument> document;
};

}  // namespace vantry::test
