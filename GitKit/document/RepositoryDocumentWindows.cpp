/*
 * Answers the document's questions about its windows and measures how many diff lines fit. Most
 * lookups go through the document's virtual repositoryWindow(), so a derived document can name
 * another window than the first controller's. The line count is measured on the main thread and
 * kept in an atomic, from which other threads read it.
 */
#include "GitKit/document/RepositoryDocumentWindows.h"

#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/document/WindowController.h"
#include "themes/FontManager.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace vantry {

void RepositoryDocumentWindows::add(std::unique_ptr<RepositoryWindowController> controller) {
  // The plain pointer is taken first because the move empties `controller`; the document owns the
  // object afterwards.
  RepositoryWindowController* added = controller.get();
  m_document.addWindowController(std::move(controller));
  added->documentDidChange();
}

RepositoryWindow* RepositoryDocumentWindows::firstRepositoryWindow() const {
  const std::vector<platform::ui::WindowController*> controllers = m_document.windowControllers();
  if (controllers.empty()) return nullptr;
  // The cast gives null when the first window is of another kind; later controllers are not
  // searched.
  return qobject_cast<RepositoryWindow*>(controllers.front()->window());
}

bool RepositoryDocumentWindows::isShowingSheet() const {
  const RepositoryWindow* window = m_document.repositoryWindow();
  return window && window->attachedSheet();
}

int RepositoryDocumentWindows::maxVisibleLineCount() const {
  if (!platform::DispatchQueue::isMainThread()) return m_maxVisibleLineCount;
  const RepositoryWindow* window = m_document.repositoryWindow();
  if (!window) return kDefaultMaxVisibleLineCount;
  const QFontMetricsF metrics(FontManager::font());
  const double lineHeight = metrics.ascent() + metrics.descent() + 2;
  // With a line height of 16, a content height of 900 gives 800 / 16 = 50 lines; 1500 gives 87.5,
  // rounded up to 88 and then capped at 70.
  const int value = int(std::ceil((window->contentHeight() - 100) / lineHeight));
  const int count = std::min(value, kDefaultMaxVisibleLineCount);
  m_maxVisibleLineCount = count;
  return count;
}

void RepositoryDocumentWindows::updateWatchingForOcclusionLater() {
  // The queued call holds the document weakly, so it does not prolong its life, and looks the
  // window up only when it runs.
  const std::weak_ptr<platform::ui::Document> weak = m_document.weak_from_this();
  platform::DispatchQueue::main().async([weak] {
    const auto self = std::static_pointer_cast<RepositoryDocument>(weak.lock());
    if (!self) return;
    RepositoryWindow* window = self->repositoryWindow();
    if (auto* controller =
            window ? qobject_cast<RepositoryWindowController*>(platform::ui::WindowController::of(window))
                   : nullptr)
      controller->updateWatchingForOcclusion();
  });
}

}  // namespace vantry
