/*
 * Checks that the process-wide services are replaced while a ProcessServices object lives and
 * restored when it ends. The test notes the addresses of the shared objects, builds the services
 * in an inner scope, hands them a document and compares again after the scope.
 */
#include "app/shell/ProcessServices.h"
#include "platform/UserDefaults.h"
#include "platform/ui/document/Document.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using vantry::BookmarkManager;
using vantry::HighlightClient;
using vantry::app::ProcessServices;

namespace {

class HeldDocument : public platform::ui::Document {
 public:
  // Keeps a reference to the caller's flag, so the flag must outlive the document; the test
  // declares it outside the inner scope.
  explicit HeldDocument(bool& destroyed) : m_destroyed(destroyed) {}
  ~HeldDocument() override { m_destroyed = true; }

 private:
  bool& m_destroyed;
};

}  // namespace

// While main() holds them, the application's services are the ones every
// part of the process reaches; once they end, with the documents they held,
// the ones installed before are back.
TEST(ProcessServices, AreTheSharedOnesWhileTheyLiveAndEndWithTheirDocuments) {
  platform::ui::DocumentController* const documentsBefore = &platform::ui::DocumentController::shared();
  BookmarkManager* const bookmarksBefore = &BookmarkManager::shared();
  HighlightClient* const highlightingBefore = &HighlightClient::shared();
  bool documentDestroyed = false;
  {
    // Declared in order of dependence: destruction runs backwards, so the services end before the
    // defaults they were given, and the folder goes last.
    QTemporaryDir folder;
    platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
    ProcessServices services(defaults);
    EXPECT_EQ(&platform::ui::DocumentController::shared(), &services.documents());
    EXPECT_NE(&BookmarkManager::shared(), bookmarksBefore);
    EXPECT_NE(&HighlightClient::shared(), highlightingBefore);
    // The test keeps no pointer of its own, so the flag can turn true only once the services have
    // let go of the document.
    services.documents().addDocument(std::make_shared<HeldDocument>(documentDestroyed));
  }
  EXPECT_TRUE(documentDestroyed);
  EXPECT_EQ(&platform::ui::DocumentController::shared(), documentsBefore);
  EXPECT_EQ(&BookmarkManager::shared(), bookmarksBefore);
  EXPECT_EQ(&HighlightClient::shared(), highlightingBefore);
}
