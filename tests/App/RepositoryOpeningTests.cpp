#include "GitKit/historyview/CommitListModel.h"
#include "GitKit/historyview/CommitListViewController.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "app/repository/VantryRepoDocument.h"
#include "app/shell/AppDelegate.h"
#include "handoff/UniversalLink.h"
#include "platform/ui/document/WindowController.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"

#include <gtest/gtest.h>

namespace vantry::app::test {
namespace {

using namespace std::chrono_literals;
using vantry::test::pumpMainFor;
using vantry::test::pumpMainUntil;

// The application's documents and delegate over a repository of three
// commits made by the test.
class RepositoryOpening : public vantry::test::GitRepositoryFixture {
 protected:
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    for (const char* text : {"one\n", "two\n", "three\n"}) {
      write(QStringLiteral("a.txt"), text);
      commitAll(QString::fromUtf8(text).trimmed());
    }
    delegate = std::make_unique<AppDelegate>(*fixture.controller);
    delegate->launch({});
  }
  void TearDown() override {
    const auto open = fixture.controller->documents();
    for (const auto& document : open) document->close();
    pumpMainFor(20ms);
    delegate.reset();
    GitRepositoryFixture::TearDown();
  }

  // What `vantry open` hands the running application.
  void openThroughTheTool(const QString& path) {
    ASSERT_EQ(delegate->handleRequest(HandoffRequest{{path}, std::nullopt}).status, 0);
  }
  std::vector<VantryRepoDocument*> repositoryDocuments() const {
    std::vector<VantryRepoDocument*> found;
    for (const auto& document : fixture.controller->documents())
      if (auto* repository = qobject_cast<VantryRepoDocument*>(document.get())) found.push_back(repository);
    return found;
  }
  static Keel2BaseRepoWindow* windowOf(VantryRepoDocument* document) {
    return qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  }
  static int historyRows(VantryRepoDocument* document) {
    const Keel2BaseRepoWindow* window = windowOf(document);
    const CommitListViewController* list = window ? window->commitListViewController() : nullptr;
    return list && list->model() ? list->model()->rowCount() : -1;
  }

  ControllerFixture fixture;
  std::unique_ptr<AppDelegate> delegate;
};

TEST_F(RepositoryOpening, TheToolOpensTheRepositorysOneWindow) {
  openThroughTheTool(root);
  ASSERT_TRUE(pumpMainUntil([&] { return repositoryDocuments().size() == 1; }));
  VantryRepoDocument* document = repositoryDocuments().front();
  Keel2BaseRepoWindow* window = windowOf(document);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return historyRows(document) == 3; }, 30s));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(fixture.controller->recentDocumentUrls().contains(QUrl::fromLocalFile(root)));

  // Again, once hidden: the same document's window comes back.
  window->hide();
  openThroughTheTool(root);
  ASSERT_TRUE(pumpMainUntil([&] { return window->isVisible(); }));
  EXPECT_EQ(repositoryDocuments(), std::vector<VantryRepoDocument*>{document});
  EXPECT_EQ(document->windowControllers().size(), 1u);
}

TEST_F(RepositoryOpening, TheRepositoryButtonOfAnotherWindowOpensOrBringsItForward) {
  const std::optional<QUrl> link = diffLink(root, QStringLiteral("HEAD~1"), QStringLiteral("HEAD"), {});
  ASSERT_TRUE(link);
  ASSERT_EQ(delegate->handleRequest(HandoffRequest{{}, *link}).status, 0);
  Keel2DiffDocument* diff = nullptr;
  ASSERT_TRUE(pumpMainUntil([&] {
    for (const auto& document : fixture.controller->documents())
      if (auto* found = qobject_cast<Keel2DiffDocument*>(document.get())) diff = found;
    return diff != nullptr;
  }));
  EXPECT_TRUE(repositoryDocuments().empty());

  // The command travels to the document as the toolbar's button sends it.
  ASSERT_TRUE(diff->handles(Keel2BaseDocument::kOpenRepositoryDocumentCommand));
  diff->perform({Keel2BaseDocument::kOpenRepositoryDocumentCommand, {}, {}});
  ASSERT_TRUE(pumpMainUntil([&] { return repositoryDocuments().size() == 1; }));
  VantryRepoDocument* document = repositoryDocuments().front();
  ASSERT_NE(windowOf(document), nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return historyRows(document) == 3; }, 30s));

  windowOf(document)->hide();
  diff->perform({Keel2BaseDocument::kOpenRepositoryDocumentCommand, {}, {}});
  ASSERT_TRUE(pumpMainUntil([&] { return windowOf(document)->isVisible(); }));
  EXPECT_EQ(repositoryDocuments(), std::vector<VantryRepoDocument*>{document});

  // The folder the tool names afterwards is that same repository.
  openThroughTheTool(root);
  pumpMainFor(50ms);
  EXPECT_EQ(repositoryDocuments(), std::vector<VantryRepoDocument*>{document});
}

}  // namespace
}  // namespace vantry::app::test
