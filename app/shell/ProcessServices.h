#pragma once

#include "GitKit/difftext/HighlightClient.h"
#include "Utilities/BookmarkManager.h"
#include "app/documents/DocumentController.h"

namespace platform {
class UserDefaults;
}

namespace vantry::app {

// The application's process-wide services, made and owned by main() and
// installed as the ones their `shared()` answers: the highlighting
// service's client, the bookmarks of the folders the user picked and the
// document controller. They end in the reverse order, documents first (their
// windows still cancel highlighting and read bookmarks as they go), each
// with its queue, before the application object does. Main thread.
class ProcessServices {
 public:
  explicit ProcessServices(platform::UserDefaults& defaults);
  ProcessServices(const ProcessServices&) = delete;
  ProcessServices& operator=(const ProcessServices&) = delete;

  DocumentController& documents() { return m_documents; }

 private:
  HighlightClient m_highlighting;
  HighlightClient::Installation m_highlightingInstalled{m_highlighting};
  BookmarkManager m_bookmarks;
  BookmarkManager::Installation m_bookmarksInstalled{m_bookmarks};
  DocumentController m_documents;
  DocumentController::Installation m_documentsInstalled{m_documents};
};

}  // namespace vantry::app
