/*
 * Gives the document tests their common ground: a log that collects the notifications posted with
 * one object, and a fixture that builds a document on a repository and pumps the main loop until
 * it is open. Reading only starts the opening, so a test that needs the repository goes through
 * openDocument or pumps for itself.
 */
#pragma once

#include "GitCore/git/Repository.h"
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "platform/NotificationCenter.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantry::test {

inline const QString kRepoType = QStringLiteral("com.quendar.vantry.repo");

// Counts the notifications of some names posted with one object.
class NotificationLog {
 public:
  // The callbacks keep `this`, so a log has to stay where it was made while it is subscribed.
  NotificationLog(const QStringList& names, const std::shared_ptr<void>& object) {
    for (const QString& name : names)
      m_subscriptions.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, object.get(),
          [this](const platform::Notification& notification) { received.push_back(notification); }));
  }
  int count(const QString& name) const {
    return int(
        std::count_if(received.begin(), received.end(), [&](const auto& n) { return n.name == name; }));
  }

  std::vector<platform::Notification> received;

 private:
  std::vector<platform::Subscription> m_subscriptions;
};

// A repository with one commit, a document that read it, and scripted
// alerts.
class RepositoryDocumentTest : public ::testing::Test {
 protected:
  std::shared_ptr<RepositoryDocument> makeDocument(const QUrl& url) {
    auto document = std::make_shared<RepositoryDocument>();
    document->setFileUrl(url);
    document->setFileType(kRepoType);
    document->read(url, kRepoType);
    return document;
  }
  std::shared_ptr<RepositoryDocument> openDocument(GitRepo& repository) {
    std::shared_ptr<RepositoryDocument> document = makeDocument(repository.url());
    // EXPECT, because ASSERT cannot be used in a function that returns a value; after a timeout
    // the document comes back unopened.
    EXPECT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
    return document;
  }
  // Whether the document's history list comes to hold `rows` rows.
  static bool listsRows(const RepositoryDocument& document, int rows) {
    // The list is null until the opening has set it up, so that is tested first.
    return pumpMainUntil([&] { return document.commitList() && document.commitList()->count() == rows; });
  }
  // Needs an opened document and the id of a commit in its repository: nothing is checked before
  // the dereferences.
  Commit commit(const RepositoryDocument& document, const QString& sha) {
    return *document.repositoryController()->repository()->commit(*OID::fromRawValue(sha));
  }

  ScriptedAlerts alerts;
};

}  // namespace vantry::test
